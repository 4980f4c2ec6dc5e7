using System;
using System.Collections;

namespace VuzadEngine
{
    // How DrawTexture fits a texture's aspect into its rectangle.
    public enum ScaleMode
    {
        StretchToFill = 0,
        ScaleAndCrop = 1,
        ScaleToFit = 2,
    }

    // The script-facing immediate-mode controls: each call draws on Repaint and handles its input
    // on the mouse and key events for one rectangle. The colour, the changed flag, the materials,
    // the mouse capture and the keyboard control are the native GUI state's.
    public partial class GUI
    {
        static readonly int s_BoxHash = "Box".GetHashCode();
        static readonly int s_ButtonHash = "Button".GetHashCode();
        static GUISkin s_Skin;
        static readonly Stack s_ScrollViewStates = new Stack();

        // Vectors this close to zero count as zero borders and radii.
        const float kZeroVectorSquaredLength = 9.9999994e-11f;
        // The key codes that press a focused button.
        const int kSpaceKey = 32;
        const int kReturnKey = 13;
        const int kKeypadEnterKey = 271;

        public delegate void WindowFunction(int id);

        public static Color color
        {
            get
            {
                Color value;
                get_color_Injected(out value);
                return value;
            }
        }

        internal static Stack scrollViewStates { get { return s_ScrollViewStates; } }

        public static GUISkin skin
        {
            get
            {
                GUIUtility.CheckInsideGUI();
                return s_Skin;
            }
            set
            {
                GUIUtility.CheckInsideGUI();
                ApplySkin(value);
            }
        }

        // A missing or destroyed skin gives the default skin of the pass's skin mode.
        static void ApplySkin(GUISkin newSkin)
        {
            if (newSkin == null)
                newSkin = GUIUtility.GetDefaultSkin();
            s_Skin = newSkin;
            newSkin.MakeCurrent();
        }

        public static void Label(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            DrawLabel(position, content, style);
        }

        static void DrawLabel(Rect position, GUIContent content, GUIStyle style)
        {
            Event e = Event.current;
            if (e.type != EventType.Repaint)
                return;
            style.Draw(position, content, false, false, false, false);
            if (string.IsNullOrEmpty(content.tooltip))
                return;
            Vector2 mouse = e.mousePosition;
            if (Contains(position, mouse) && Contains(GUIClip.visibleRect, mouse))
                GUIStyle.SetMouseTooltip(content.tooltip, position);
        }

        // Half-open: the right and bottom edges are outside.
        internal static bool Contains(Rect rect, Vector2 point)
        {
            return point.x >= rect.x && point.x < rect.x + rect.width && point.y >= rect.y && point.y < rect.y + rect.height;
        }

        public static void Box(Rect position, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            int id = GUIUtility.GetControlID(s_BoxHash, FocusType.Passive);
            if (Event.current.type == EventType.Repaint)
                style.Draw(position, content, id);
        }

        public static bool Button(Rect position, GUIContent content, GUIStyle style)
        {
            int id = GUIUtility.GetControlID(s_ButtonHash, FocusType.Passive, position);
            return Button(position, id, content, style);
        }

        internal static bool Button(Rect position, int id, GUIContent content, GUIStyle style)
        {
            GUIUtility.CheckInsideGUI();
            bool hover = Contains(position, Event.current.mousePosition);
            return HandleButtonEvent(position, id, false, hover, content, style);
        }

        // A click reports the negation of on exactly once: on the mouse-up that ends a capture begun
        // inside the rectangle with the mouse inside again, or on Space, Return or keypad Enter
        // without modifiers while the control has keyboard control.
        static bool HandleButtonEvent(Rect position, int id, bool on, bool hover, GUIContent content, GUIStyle style)
        {
            Event e = Event.current;
            switch (e.type)
            {
                case EventType.MouseDown:
                    if (Contains(position, e.mousePosition))
                    {
                        GrabMouseControl(id);
                        e.Use();
                    }
                    return on;
                case EventType.MouseUp:
                    if (HasMouseControl(id))
                    {
                        ReleaseMouseControl();
                        e.Use();
                        if (Contains(position, e.mousePosition))
                        {
                            changed = true;
                            return !on;
                        }
                    }
                    return on;
                case EventType.MouseDrag:
                    if (HasMouseControl(id))
                        e.Use();
                    return on;
                case EventType.KeyDown:
                    const EventModifiers held = EventModifiers.Shift | EventModifiers.Control | EventModifiers.Alt | EventModifiers.Command;
                    if ((e.modifiers & held) == 0)
                    {
                        int key = (int)e.keyCode;
                        if ((key == kSpaceKey || key == kReturnKey || key == kKeypadEnterKey) && GUIUtility.keyboardControl == id)
                        {
                            e.Use();
                            changed = true;
                            return !on;
                        }
                    }
                    return on;
                case EventType.Repaint:
                    style.Draw(position, content, id, on, hover);
                    return on;
                default:
                    return on;
            }
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, 0, 0);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color, float borderWidth,
                                       float borderRadius)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, Vector4.one * borderWidth, borderRadius);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color, Vector4 borderWidths,
                                       float borderRadius)
        {
            DrawTexture(position, image, scaleMode, alphaBlend, imageAspect, color, borderWidths, Vector4.one * borderRadius);
        }

        public static void DrawTexture(Rect position, Texture image, ScaleMode scaleMode, bool alphaBlend, float imageAspect, Color color, Vector4 borderWidths,
                                       Vector4 borderRadiuses)
        {
            GUIUtility.CheckInsideGUI();
            if (Event.current.type != EventType.Repaint)
                return;
            if (image == null)
            {
                Debug.LogWarning("null texture passed to GUI.DrawTexture");
                return;
            }
            if (imageAspect == 0)
                imageAspect = (float)image.width / image.height;
            Internal_DrawTextureArguments arguments = new Internal_DrawTextureArguments();
            ComputeTextureRects(position, scaleMode, imageAspect, out arguments.screenRect, out arguments.sourceRect);
            arguments.color = color;
            arguments.borderWidths = borderWidths;
            arguments.cornerRadiuses = borderRadiuses;
            arguments.texture = image;
            switch (SelectTextureMaterial(alphaBlend, borderWidths, borderRadiuses))
            {
                case TextureMaterial.RoundedRect: arguments.mat = roundedRectMaterial; break;
                case TextureMaterial.Blend: arguments.mat = blendMaterial; break;
                default: arguments.mat = blitMaterial; break;
            }
            Graphics.Internal_DrawTexture(ref arguments);
        }

        // Rounded rectangles for any border or corner radius; else blending or a plain blit.
        internal enum TextureMaterial
        {
            Blit,
            Blend,
            RoundedRect,
        }

        internal static TextureMaterial SelectTextureMaterial(bool alphaBlend, Vector4 borderWidths, Vector4 borderRadiuses)
        {
            if (borderWidths.sqrMagnitude >= kZeroVectorSquaredLength || borderRadiuses.sqrMagnitude >= kZeroVectorSquaredLength)
                return TextureMaterial.RoundedRect;
            return alphaBlend ? TextureMaterial.Blend : TextureMaterial.Blit;
        }

        // The screen rectangle and the texture-space source rectangle of a scale mode; both empty
        // for a mode of none of the three.
        internal static void ComputeTextureRects(Rect position, ScaleMode scaleMode, float imageAspect, out Rect screenRect, out Rect sourceRect)
        {
            float destAspect = position.width / position.height;
            switch (scaleMode)
            {
                case ScaleMode.StretchToFill:
                    screenRect = position;
                    sourceRect = new Rect(0, 0, 1, 1);
                    return;
                case ScaleMode.ScaleAndCrop:
                    screenRect = position;
                    if (destAspect <= imageAspect)
                    {
                        float s = destAspect / imageAspect;
                        sourceRect = new Rect(0.5f - s * 0.5f, 0, s, 1);
                    }
                    else
                    {
                        float s = imageAspect / destAspect;
                        sourceRect = new Rect(0, (1 - s) * 0.5f, 1, s);
                    }
                    return;
                case ScaleMode.ScaleToFit:
                    if (destAspect <= imageAspect)
                    {
                        float s = destAspect / imageAspect;
                        screenRect = new Rect(position.x, position.y + (1 - s) * position.height * 0.5f, position.width, s * position.height);
                    }
                    else
                    {
                        float s = imageAspect / destAspect;
                        screenRect = new Rect(position.x + (1 - s) * position.width * 0.5f, position.y, s * position.width, position.height);
                    }
                    sourceRect = new Rect(0, 0, 1, 1);
                    return;
                default:
                    screenRect = new Rect(0, 0, 0, 0);
                    sourceRect = new Rect(0, 0, 0, 0);
                    return;
            }
        }

        // Runs a window's contents for the native window code, in the window's own layout cache
        // and with the window's skin.
        internal static void CallWindowDelegate(WindowFunction func, int id, int instanceID, GUISkin _skin, int forceRect, float width, float height, GUIStyle style)
        {
            GUILayoutUtility.SelectIDList(id, true);
            GUISkin previous = skin;
            if (Event.current.type == EventType.Layout)
            {
                if (forceRect != 0)
                    GUILayoutUtility.BeginWindow(id, style, new GUILayoutOption[] {GUILayout.Width(width), GUILayout.Height(height)});
                else
                    GUILayoutUtility.BeginWindow(id, style, null);
            }
            else
            {
                GUILayoutUtility.BeginWindow(id, GUIStyle.none, null);
            }
            skin = _skin;
            func(id);
            if (Event.current.type == EventType.Layout)
                GUILayoutUtility.Layout();
            skin = previous;
        }
    }

    // Control state records kept for later controls; nothing reads them yet.
    internal sealed class ScrollViewState
    {
    }

    internal sealed class SliderState
    {
    }

    public class TextEditor
    {
        public GUIStyle style = GUIStyle.none;
        public GUIContent content = new GUIContent();
        public TouchScreenKeyboard keyboardOnScreen = null;
        public bool multiline;
        public bool hasHorizontalCursorPos;
        public bool isPasswordField;
        public Vector2 scrollOffset = Vector2.zero;
        public int controlID;
        public int cursorIndex;
        public int selectIndex;
        public int lastIndex = -1;
    }
}
