using System;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // The colours of a selectable's colour tint per state, their multiplier and the fade time.
    [Serializable]
    public struct ColorBlock : IEquatable<ColorBlock>
    {
        [FormerlySerializedAs("normalColor")]
        [SerializeField]
        Color m_NormalColor;
        [FormerlySerializedAs("highlightedColor")]
        [SerializeField]
        Color m_HighlightedColor;
        [FormerlySerializedAs("pressedColor")]
        [SerializeField]
        Color m_PressedColor;
        [FormerlySerializedAs("m_HighlightedColor")]
        [SerializeField]
        Color m_SelectedColor;
        [FormerlySerializedAs("disabledColor")]
        [SerializeField]
        Color m_DisabledColor;
        [SerializeField]
        float m_ColorMultiplier;
        [FormerlySerializedAs("fadeDuration")]
        [SerializeField]
        float m_FadeDuration;

        public Color normalColor { get { return m_NormalColor; } set { m_NormalColor = value; } }
        public Color highlightedColor { get { return m_HighlightedColor; } set { m_HighlightedColor = value; } }
        public Color pressedColor { get { return m_PressedColor; } set { m_PressedColor = value; } }
        public Color selectedColor { get { return m_SelectedColor; } set { m_SelectedColor = value; } }
        public Color disabledColor { get { return m_DisabledColor; } set { m_DisabledColor = value; } }
        public float colorMultiplier { get { return m_ColorMultiplier; } set { m_ColorMultiplier = value; } }
        public float fadeDuration { get { return m_FadeDuration; } set { m_FadeDuration = value; } }

        static readonly ColorBlock s_DefaultColorBlock = new ColorBlock {
            m_NormalColor = new Color32(255, 255, 255, 255),
            m_HighlightedColor = new Color32(245, 245, 245, 255),
            m_PressedColor = new Color32(200, 200, 200, 255),
            m_SelectedColor = new Color32(245, 245, 245, 255),
            m_DisabledColor = new Color32(200, 200, 200, 128),
            m_ColorMultiplier = 1.0f,
            m_FadeDuration = 0.1f,
        };

        public static ColorBlock defaultColorBlock
        {
            get { return s_DefaultColorBlock; }
        }

        public override bool Equals(object obj)
        {
            return obj is ColorBlock && Equals((ColorBlock)obj);
        }

        // Colours compare with the engine's colour equality, the two numbers exactly.
        public bool Equals(ColorBlock other)
        {
            return normalColor == other.normalColor && highlightedColor == other.highlightedColor && pressedColor == other.pressedColor &&
                   selectedColor == other.selectedColor && disabledColor == other.disabledColor && colorMultiplier == other.colorMultiplier &&
                   fadeDuration == other.fadeDuration;
        }

        public static bool operator ==(ColorBlock point1, ColorBlock point2)
        {
            return point1.Equals(point2);
        }

        public static bool operator !=(ColorBlock point1, ColorBlock point2)
        {
            return !point1.Equals(point2);
        }

        public override int GetHashCode()
        {
            return base.GetHashCode();
        }
    }
}
