using System;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // The sprites of a selectable's sprite swap per state; the normal state shows the image's own.
    [Serializable]
    public struct SpriteState : IEquatable<SpriteState>
    {
        [SerializeField]
        Sprite m_HighlightedSprite;
        [SerializeField]
        Sprite m_PressedSprite;
        [FormerlySerializedAs("m_HighlightedSprite")]
        [SerializeField]
        Sprite m_SelectedSprite;
        [SerializeField]
        Sprite m_DisabledSprite;

        public Sprite highlightedSprite { get { return m_HighlightedSprite; } set { m_HighlightedSprite = value; } }
        public Sprite pressedSprite { get { return m_PressedSprite; } set { m_PressedSprite = value; } }
        public Sprite selectedSprite { get { return m_SelectedSprite; } set { m_SelectedSprite = value; } }
        public Sprite disabledSprite { get { return m_DisabledSprite; } set { m_DisabledSprite = value; } }

        // Sprites compare as engine objects, so a destroyed one equals none.
        public bool Equals(SpriteState other)
        {
            return highlightedSprite == other.highlightedSprite && pressedSprite == other.pressedSprite && selectedSprite == other.selectedSprite &&
                   disabledSprite == other.disabledSprite;
        }
    }
}
