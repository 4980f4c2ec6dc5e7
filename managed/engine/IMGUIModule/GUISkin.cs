using System;
using System.Collections;
using System.Collections.Generic;

namespace VuzadEngine
{
    // Settings a skin carries for text editing; nothing in the GUI reads them here.
    [Serializable]
    public sealed class GUISettings
    {
#pragma warning disable 0414
        [SerializeField] bool m_DoubleClickSelectsWord = true;
        [SerializeField] bool m_TripleClickSelectsLine = true;
        [SerializeField] Color m_CursorColor = Color.white;
        [SerializeField] float m_CursorFlashSpeed = -1;
        [SerializeField] Color m_SelectionColor = new Color(0.5f, 0.5f, 1f, 1f);
#pragma warning restore 0414
    }

    // A font, twenty styles in fixed roles and any number of custom styles, found by name with
    // letter case ignored. The default skin is a built-in resource.
    public sealed class GUISkin : ScriptableObject
    {
        // The fixed keys of the twenty slots, in slot order.
        static readonly string[] s_SlotKeys = {
            "box", "button", "toggle", "label", "textfield", "textarea", "window", "horizontalslider", "horizontalsliderthumb", "verticalslider",
            "verticalsliderthumb", "horizontalscrollbar", "horizontalscrollbarthumb", "horizontalscrollbarleftbutton", "horizontalscrollbarrightbutton",
            "verticalscrollbar", "verticalscrollbarthumb", "verticalscrollbarupbutton", "verticalscrollbardownbutton", "scrollview",
        };
        // The order the table is built in: slot 7 before slots 5 and 6.
        static readonly int[] s_BuildOrder = {0, 1, 2, 3, 6, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19};

        [SerializeField] Font m_Font;
        [SerializeField] GUIStyle m_box;
        [SerializeField] GUIStyle m_button;
        [SerializeField] GUIStyle m_toggle;
        [SerializeField] GUIStyle m_label;
        [SerializeField] GUIStyle m_textField;
        [SerializeField] GUIStyle m_textArea;
        [SerializeField] GUIStyle m_window;
        [SerializeField] GUIStyle m_horizontalSlider;
        [SerializeField] GUIStyle m_horizontalSliderThumb;
        [SerializeField] GUIStyle m_verticalSlider;
        [SerializeField] GUIStyle m_verticalSliderThumb;
        [SerializeField] GUIStyle m_horizontalScrollbar;
        [SerializeField] GUIStyle m_horizontalScrollbarThumb;
        [SerializeField] GUIStyle m_horizontalScrollbarLeftButton;
        [SerializeField] GUIStyle m_horizontalScrollbarRightButton;
        [SerializeField] GUIStyle m_verticalScrollbar;
        [SerializeField] GUIStyle m_verticalScrollbarThumb;
        [SerializeField] GUIStyle m_verticalScrollbarUpButton;
        [SerializeField] GUIStyle m_verticalScrollbarDownButton;
        [SerializeField] GUIStyle m_ScrollView;
        [SerializeField] internal GUIStyle[] m_CustomStyles;
        [SerializeField] GUISettings m_Settings = new GUISettings();

        Dictionary<string, GUIStyle> m_Styles;

        static GUIStyle s_ErrorStyle;
        internal static GUISkin current;

        public delegate void SkinChangedDelegate();
        internal static SkinChangedDelegate m_SkinChanged;

        public GUISkin()
        {
            m_CustomStyles = new GUIStyle[1];
        }

        void OnEnable()
        {
            Apply();
        }

        public Font font
        {
            get { return m_Font; }
            set
            {
                m_Font = value;
                if (current == this)
                    GUIStyle.SetDefaultFont(m_Font);
                Apply();
            }
        }

        public GUIStyle box { get { return m_box; } set { m_box = value; Apply(); } }
        public GUIStyle button { get { return m_button; } set { m_button = value; Apply(); } }
        public GUIStyle toggle { get { return m_toggle; } set { m_toggle = value; Apply(); } }
        public GUIStyle label { get { return m_label; } set { m_label = value; Apply(); } }
        public GUIStyle textField { get { return m_textField; } set { m_textField = value; Apply(); } }
        public GUIStyle textArea { get { return m_textArea; } set { m_textArea = value; Apply(); } }
        public GUIStyle window { get { return m_window; } set { m_window = value; Apply(); } }
        public GUIStyle horizontalSlider { get { return m_horizontalSlider; } set { m_horizontalSlider = value; Apply(); } }
        public GUIStyle horizontalSliderThumb { get { return m_horizontalSliderThumb; } set { m_horizontalSliderThumb = value; Apply(); } }
        public GUIStyle verticalSlider { get { return m_verticalSlider; } set { m_verticalSlider = value; Apply(); } }
        public GUIStyle verticalSliderThumb { get { return m_verticalSliderThumb; } set { m_verticalSliderThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbar { get { return m_horizontalScrollbar; } set { m_horizontalScrollbar = value; Apply(); } }
        public GUIStyle horizontalScrollbarThumb { get { return m_horizontalScrollbarThumb; } set { m_horizontalScrollbarThumb = value; Apply(); } }
        public GUIStyle horizontalScrollbarLeftButton { get { return m_horizontalScrollbarLeftButton; } set { m_horizontalScrollbarLeftButton = value; Apply(); } }
        public GUIStyle horizontalScrollbarRightButton { get { return m_horizontalScrollbarRightButton; } set { m_horizontalScrollbarRightButton = value; Apply(); } }
        public GUIStyle verticalScrollbar { get { return m_verticalScrollbar; } set { m_verticalScrollbar = value; Apply(); } }
        public GUIStyle verticalScrollbarThumb { get { return m_verticalScrollbarThumb; } set { m_verticalScrollbarThumb = value; Apply(); } }
        public GUIStyle verticalScrollbarUpButton { get { return m_verticalScrollbarUpButton; } set { m_verticalScrollbarUpButton = value; Apply(); } }
        public GUIStyle verticalScrollbarDownButton { get { return m_verticalScrollbarDownButton; } set { m_verticalScrollbarDownButton = value; Apply(); } }
        public GUIStyle scrollView { get { return m_ScrollView; } set { m_ScrollView = value; Apply(); } }

        public GUIStyle[] customStyles { get { return m_CustomStyles; } set { m_CustomStyles = value; Apply(); } }

        public GUISettings settings { get { return m_Settings; } }

        internal static GUIStyle errorStyle
        {
            get
            {
                if (s_ErrorStyle == null)
                {
                    s_ErrorStyle = new GUIStyle();
                    s_ErrorStyle.name = "StyleNotFoundError";
                }
                return s_ErrorStyle;
            }
        }

        internal void Apply()
        {
            if (m_CustomStyles == null)
                Debug.Log("The skin's custom styles are missing: its table holds its twenty styles only");
            BuildStyleCache();
        }

        GUIStyle GetSlot(int slot)
        {
            switch (slot)
            {
                case 0: return m_box;
                case 1: return m_button;
                case 2: return m_toggle;
                case 3: return m_label;
                case 4: return m_textField;
                case 5: return m_textArea;
                case 6: return m_window;
                case 7: return m_horizontalSlider;
                case 8: return m_horizontalSliderThumb;
                case 9: return m_verticalSlider;
                case 10: return m_verticalSliderThumb;
                case 11: return m_horizontalScrollbar;
                case 12: return m_horizontalScrollbarThumb;
                case 13: return m_horizontalScrollbarLeftButton;
                case 14: return m_horizontalScrollbarRightButton;
                case 15: return m_verticalScrollbar;
                case 16: return m_verticalScrollbarThumb;
                case 17: return m_verticalScrollbarUpButton;
                case 18: return m_verticalScrollbarDownButton;
                default: return m_ScrollView;
            }
        }

        void SetSlot(int slot, GUIStyle style)
        {
            switch (slot)
            {
                case 0: m_box = style; break;
                case 1: m_button = style; break;
                case 2: m_toggle = style; break;
                case 3: m_label = style; break;
                case 4: m_textField = style; break;
                case 5: m_textArea = style; break;
                case 6: m_window = style; break;
                case 7: m_horizontalSlider = style; break;
                case 8: m_horizontalSliderThumb = style; break;
                case 9: m_verticalSlider = style; break;
                case 10: m_verticalSliderThumb = style; break;
                case 11: m_horizontalScrollbar = style; break;
                case 12: m_horizontalScrollbarThumb = style; break;
                case 13: m_horizontalScrollbarLeftButton = style; break;
                case 14: m_horizontalScrollbarRightButton = style; break;
                case 15: m_verticalScrollbar = style; break;
                case 16: m_verticalScrollbarThumb = style; break;
                case 17: m_verticalScrollbarUpButton = style; break;
                case 18: m_verticalScrollbarDownButton = style; break;
                default: m_ScrollView = style; break;
            }
        }

        // Every empty slot gets a style; the slots go in under their keys (their styles renamed
        // so), then the custom styles under their own names, a later one replacing an equal name.
        void BuildStyleCache()
        {
            foreach (int slot in s_BuildOrder)
                if (GetSlot(slot) == null)
                    SetSlot(slot, new GUIStyle());
            m_Styles = new Dictionary<string, GUIStyle>(StringComparer.OrdinalIgnoreCase);
            foreach (int slot in s_BuildOrder)
            {
                GUIStyle style = GetSlot(slot);
                m_Styles[s_SlotKeys[slot]] = style;
                style.name = s_SlotKeys[slot];
            }
            if (m_CustomStyles != null)
                foreach (GUIStyle style in m_CustomStyles)
                    if (style != null)
                        m_Styles[style.name] = style;
            errorStyle.stretchHeight = true;
            errorStyle.normal.textColor = Color.red;
        }

        public GUIStyle FindStyle(string styleName)
        {
            if (m_Styles == null)
                BuildStyleCache();
            GUIStyle style;
            return m_Styles.TryGetValue(styleName, out style) ? style : null;
        }

        public GUIStyle GetStyle(string styleName)
        {
            GUIStyle style = FindStyle(styleName);
            if (style != null)
                return style;
            Debug.LogWarning("Unable to find style '" + styleName + "' in skin '" + name + "' " +
                             (Event.current != null ? Event.current.type.ToString() : "<called outside OnGUI>"));
            return errorStyle;
        }

        internal void MakeCurrent()
        {
            current = this;
            GUIStyle.SetDefaultFont(font);
            if (m_SkinChanged != null)
                m_SkinChanged();
        }

        public IEnumerator GetEnumerator()
        {
            if (m_Styles == null)
                BuildStyleCache();
            return m_Styles.Values.GetEnumerator();
        }

        internal static void ClearSkinRoots()
        {
            current = null;
            s_ErrorStyle = null;
        }
    }
}
