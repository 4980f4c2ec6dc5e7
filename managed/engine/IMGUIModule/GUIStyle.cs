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

    // A text, an image and a tooltip that a control shows.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIContent
    {
        [SerializeField] string m_Text = "";
        [SerializeField] Texture m_Image;
        [SerializeField] string m_Tooltip = "";

        public GUIContent()
        {
        }

        public GUIContent(string text) : this(text, null, "")
        {
        }

        public GUIContent(string text, Texture image, string tooltip)
        {
            m_Text = text ?? "";
            m_Image = image;
            m_Tooltip = tooltip ?? "";
        }

        public string text { get { return m_Text; } set { m_Text = value ?? ""; } }
        public Texture image { get { return m_Image; } set { m_Image = value; } }
        public string tooltip { get { return m_Tooltip; } set { m_Tooltip = value ?? ""; } }
    }

    // The look of one interaction state of a style over its native record: owned when made
    // standalone, borrowed from its style otherwise.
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

    // A style over its native record, which it owns.
    [StructLayout(LayoutKind.Sequential)]
    public partial class GUIStyle
    {
        internal IntPtr m_Ptr;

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

        public void Draw(Rect position, GUIContent content, int controlID, bool on)
        {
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
    }

    // A set of styles: the default skin is a built-in resource.
    public sealed class GUISkin : ScriptableObject
    {
    }

    // The GUI's colour, changed flag, materials and mouse capture.
    public partial class GUI
    {
        public static Color color
        {
            get
            {
                Color value;
                get_color_Injected(out value);
                return value;
            }
        }

        internal static void CallWindowDelegate(object function, int id, int instanceID, GUISkin skin, int forceRect, float width, float height, GUIStyle style)
        {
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

    // The GUI windows' rectangles.
    public partial class GUILayoutUtility
    {
        internal static Rect GetWindowRect(int windowID)
        {
            Rect rect;
            Internal_GetWindowRect_Injected(windowID, out rect);
            return rect;
        }

        internal static void MoveWindow(int windowID, Rect r)
        {
            Internal_MoveWindow_Injected(windowID, ref r);
        }
    }
}
