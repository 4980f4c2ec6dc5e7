using System;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // Used as bits: left and right searches need Horizontal, up and down searches Vertical;
    // Explicit has neither, so an explicit control never searches.
    [Flags]
    public enum NavigationMode
    {
        None = 0,
        Horizontal = 1,
        Vertical = 2,
        Automatic = 3,
        Explicit = 4,
    }

    // How move events leave a control: explicit neighbours or a search in the move's direction.
    [Serializable]
    public struct Navigation : IEquatable<Navigation>
    {
        [FormerlySerializedAs("mode")]
        [SerializeField]
        NavigationMode m_Mode;
        [FormerlySerializedAs("selectOnUp")]
        [SerializeField]
        Selectable m_SelectOnUp;
        [FormerlySerializedAs("selectOnDown")]
        [SerializeField]
        Selectable m_SelectOnDown;
        [FormerlySerializedAs("selectOnLeft")]
        [SerializeField]
        Selectable m_SelectOnLeft;
        [FormerlySerializedAs("selectOnRight")]
        [SerializeField]
        Selectable m_SelectOnRight;

        public NavigationMode mode { get { return m_Mode; } set { m_Mode = value; } }
        public Selectable selectOnUp { get { return m_SelectOnUp; } set { m_SelectOnUp = value; } }
        public Selectable selectOnDown { get { return m_SelectOnDown; } set { m_SelectOnDown = value; } }
        public Selectable selectOnLeft { get { return m_SelectOnLeft; } set { m_SelectOnLeft = value; } }
        public Selectable selectOnRight { get { return m_SelectOnRight; } set { m_SelectOnRight = value; } }

        public static Navigation Default
        {
            get { return new Navigation { m_Mode = NavigationMode.Automatic }; }
        }

        // Neighbours compare as engine objects, so two missing or destroyed ones are equal.
        public bool Equals(Navigation other)
        {
            return mode == other.mode && selectOnUp == other.selectOnUp && selectOnDown == other.selectOnDown && selectOnLeft == other.selectOnLeft &&
                   selectOnRight == other.selectOnRight;
        }
    }
}
