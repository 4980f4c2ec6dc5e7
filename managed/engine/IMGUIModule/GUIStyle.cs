using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Where a style places a content's image against its text.
    public enum ImagePosition
    {
        ImageLeft = 0,
        ImageAbove = 1,
        ImageOnly = 2,
        TextOnly = 3,
    }

    // A text, an image and a tooltip that a control shows; the native side reads its fields by
    // name. Three shared temporaries serve controls given a bare text or image within one pass.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIContent
    {
        [SerializeField] string m_Text = "";
        [SerializeField] Texture m_Image;
        [SerializeField] string m_Tooltip = "";

        static readonly GUIContent s_Text = new GUIContent();
        static readonly GUIContent s_Image = new GUIContent();
        static readonly GUIContent s_TextImage = new GUIContent();

        public static GUIContent none = new GUIContent("");

        public GUIContent()
        {
        }

        public GUIContent(string text) : this(text, null, "")
        {
        }

        public GUIContent(string text, Texture image, string tooltip)
        {
            m_Text = text;
            m_Image = image;
            m_Tooltip = tooltip;
        }

        public GUIContent(GUIContent src)
        {
            m_Text = src.m_Text;
            m_Image = src.m_Image;
            m_Tooltip = src.m_Tooltip;
        }

        public string text { get { return m_Text; } set { m_Text = value; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value; } }

        // The shared text-only content holding the text; valid until the caller's next use.
        internal static GUIContent TempContent(string t)
        {
            s_Text.m_Text = t;
            s_Text.m_Tooltip = "";
            return s_Text;
        }

        // At the end of every pass, so that the temporaries keep no text or texture alive.
        internal static void ClearTempContents()
        {
            s_Text.m_Text = null;
            s_Text.m_Tooltip = "";
            s_Image.m_Image = null;
            s_Image.m_Tooltip = "";
            s_TextImage.m_Text = null;
            s_TextImage.m_Image = null;
        }
    }

    // The look of one interaction state of a style over its native record: owned when made
    // standalone, borrowed from its style otherwise (the style then outlives the wrapper).
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class GUIStyleState
    {
        internal IntPtr m_Ptr;
        readonly GUIStyle m_SourceStyle;

        public GUIStyleState()
        {
            m_Ptr = Init();
        }

        internal GUIStyleState(GUIStyle sourceStyle, IntPtr source)
        {
            m_SourceStyle = sourceStyle;
            m_Ptr = source;
        }

        internal static GUIStyleState WrapStyleState(GUIStyle style, IntPtr source)
        {
            return new GUIStyleState(style, source);
        }

        ~GUIStyleState()
        {
            if (m_SourceStyle == null && m_Ptr != IntPtr.Zero)
            {
                Cleanup();
                m_Ptr = IntPtr.Zero;
            }
        }

        public Color textColor
        {
            set { set_textColor_Injected(ref value); }
        }
    }

    // A style over its native record, which it owns; its normal state and its margin and padding
    // wrappers are made once and kept.
    [StructLayout(LayoutKind.Sequential)]
    public partial class GUIStyle
    {
        internal IntPtr m_Ptr;
        GUIStyleState m_Normal;
        RectOffset m_Margin;
        RectOffset m_Padding;

        static GUIStyle s_None;

        public GUIStyle()
        {
            m_Ptr = Internal_Create(this);
        }

        ~GUIStyle()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Internal_Destroy(m_Ptr);
                m_Ptr = IntPtr.Zero;
            }
        }

        // The shared nameless style of controls and groups that draw nothing of their own.
        public static GUIStyle none
        {
            get
            {
                if (s_None == null)
                    s_None = new GUIStyle();
                return s_None;
            }
        }

        public GUIStyleState normal
        {
            get
            {
                if (m_Normal == null)
                    m_Normal = GUIStyleState.WrapStyleState(this, GetStyleStatePtr(0));
                return m_Normal;
            }
        }

        public RectOffset margin
        {
            get
            {
                if (m_Margin == null)
                    m_Margin = new RectOffset(this, GetRectOffsetPtr(1));
                return m_Margin;
            }
        }

        public RectOffset padding
        {
            get
            {
                if (m_Padding == null)
                    m_Padding = new RectOffset(this, GetRectOffsetPtr(2));
                return m_Padding;
            }
        }

        // State 0 to 7: normal, hover, active, focused, then the four "on" states.
        public GUIStyleState GetState(int index)
        {
            return new GUIStyleState(this, GetStyleStatePtr(index));
        }

        // Offset 0 to 3: border, margin, padding, overflow.
        public RectOffset GetRectOffset(int index)
        {
            return new RectOffset(this, GetRectOffsetPtr(index));
        }

        public void Draw(Rect position, GUIContent content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            Internal_Draw_Injected(ref position, content, isHover, isActive, on, hasKeyboardFocus);
        }

        public void Draw(Rect position, GUIContent content, int controlID)
        {
            Draw(position, content, controlID, false, false, false, false);
        }

        public void Draw(Rect position, GUIContent content, int controlID, bool on, bool hover)
        {
            Draw(position, content, controlID, hover, false, on, GUIUtility.keyboardControl == controlID);
        }

        // Without an id the flags as given; with one the native side reads hover, active and
        // focus from the id.
        void Draw(Rect position, GUIContent content, int controlID, bool isHover, bool isActive, bool on, bool hasKeyboardFocus)
        {
            if (controlID == -1)
                Internal_Draw_Injected(ref position, content, isHover, isActive, on, hasKeyboardFocus);
            else
                Internal_Draw2_Injected(ref position, content, controlID, on);
        }

        public Vector2 CalcSizeWithConstraints(GUIContent content, Vector2 constraints)
        {
            Vector2 size;
            Internal_CalcSizeWithConstraints_Injected(content, ref constraints, out size);
            return size;
        }

        public float CalcHeight(GUIContent content, float width)
        {
            return Internal_CalcHeight(content, width);
        }

        public void CalcMinMaxWidth(GUIContent content, out float minWidth, out float maxWidth)
        {
            Vector2 widths;
            Internal_CalcMinMaxWidth_Injected(content, out widths);
            minWidth = widths.x;
            maxWidth = widths.y;
        }

        internal static void SetMouseTooltip(string tooltip, Rect screenRect)
        {
            SetMouseTooltip_Injected(tooltip, ref screenRect);
        }

        void InternalOnAfterDeserialize()
        {
        }

        public override string ToString()
        {
            return VuzadString.Format("GUIStyle '{0}'", name);
        }
    }

    // The visible part of the innermost GUI clip.
    public sealed partial class GUIClip
    {
        public static Rect visibleRect
        {
            get
            {
                Rect rect;
                get_visibleRect_Injected(out rect);
                return rect;
            }
        }
    }
}
