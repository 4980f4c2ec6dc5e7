using System;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // A button at (10, 10, 50, 20) whose id is keyboard-focusable, so that Tab gives it keyboard
    // control (among the behaviours with layout); each input event logs "<type> <clicked> <type
    // after>".
    public class GUIButtonProbe : MonoBehaviour
    {
        static readonly VuzadEngine.GUIStyle s_Style = new VuzadEngine.GUIStyle();

        void OnGUI()
        {
            Event e = Event.current;
            EventType before = e.type;
            int id = GUIUtility.GetControlID(1, FocusType.Keyboard);
            bool clicked = GUI.Button(new Rect(10, 10, 50, 20), id, new GUIContent("b"), s_Style);
            if (before != EventType.Repaint && before != EventType.Layout)
                GUILog.Add(before + " " + clicked + " " + e.type);
        }
    }

    // Laid out: three labels on the Layout event, one on the others (fewer calls raise nothing); on
    // a MouseDown it uses the event and asks for a rectangle on the Used event.
    public class GUILayoutProbe : MonoBehaviour
    {
        void OnGUI()
        {
            Event e = Event.current;
            int count = e.type == EventType.Layout ? 3 : 1;
            for (int i = 0; i < count; ++i)
                GUILayout.Label("line");
            if (e.type == EventType.MouseDown)
            {
                e.Use();
                int cursor = GUILayoutUtility.current.topLevel.cursor;
                Rect used = GUILayoutUtility.GetRect(new GUIContent("x"), VuzadEngine.GUIStyle.none);
                GUILog.Add(e.type + " " + IMGUIManagedChecks.Text(used) + " cursor " + cursor + "->" + GUILayoutUtility.current.topLevel.cursor);
            }
            else if (e.type == EventType.Repaint)
            {
                GUILog.Add("repaint ok");
            }
        }
    }

    // The managed GUI's rules on plain objects: exit requests, hooks, skins and styles, texture
    // rectangles and materials, and the layout groups' measuring and placing.
    public static class IMGUIManagedChecks
    {
        public static string Text(Rect r)
        {
            return r.x + "," + r.y + "," + r.width + "," + r.height;
        }

        public static GUISkin NewSkin()
        {
            return ScriptableObject.CreateInstance<GUISkin>();
        }

        // Exit request answers for: an exit wrapped twice in reflective-call errors, a reflective-call
        // error without an inner exception, a derived exit class, and no exception.
        public static string ExitRequests()
        {
            Exception[] cases = {
                new TargetInvocationException(new TargetInvocationException(new ExitGUIException())),
                new TargetInvocationException(null),
                new DerivedExit(),
                null,
            };
            string answers = "";
            foreach (Exception exception in cases)
                answers += (answers.Length == 0 ? "" : " ") + GUIUtility.IsExitRequest(exception);
            return answers;
        }

        sealed class DerivedExit : ExitGUIException
        {
        }

        public static string HooksWithoutCallables()
        {
            return GUIUtility.ProcessEvent(1, IntPtr.Zero) + " " + GUIUtility.EndContainerGUIFromException(new Exception());
        }

        // What the native default-skin lookup hands out, and what GetDefaultSkin makes of it.
        public static string DefaultSkinClass()
        {
            VuzadEngine.Object handed = GUIUtility.Internal_GetDefaultSkin(0);
            GUISkin skin = GUIUtility.GetDefaultSkin();
            return (handed == null ? "null" : handed.GetType().Name) + " " + (skin == null ? "null" : skin.GetType().Name);
        }

        static void SetCurrentEvent(Event e)
        {
            typeof(Event).GetField("s_Current", BindingFlags.NonPublic | BindingFlags.Static).SetValue(null, e);
        }

        // EndGUI of the given layout type on the (Layout) event, the tree of instance 77 holding
        // one entry 40 x 20 current, for a pass of the instance (one without a cache yet): "<entry
        // rect> text <temporary text> entries <entries of the cache selected afterwards>".
        public static string EndOnLayout(string layoutType, string instance, Event layoutEvent)
        {
            Event previous = Event.current;
            SetCurrentEvent(layoutEvent);
            try
            {
                GUIUtility.s_OriginalID = int.Parse(instance);
                GUILayoutUtility.LayoutCache cache = GUILayoutUtility.SelectIDList(77, false);
                GUILayoutEntry entry = new GUILayoutEntry(40, 40, 20, 20, VuzadEngine.GUIStyle.none);
                cache.topLevel.entries.Clear();
                cache.topLevel.Add(entry);
                GUILayoutUtility.SelectIDList(78, false);
                GUILayoutUtility.current.topLevel = cache.topLevel;
                GUIContent temporary = GUIContent.TempContent("kept");
                GUIUtility.EndGUI(int.Parse(layoutType));
                return Text(entry.rect) + " text " + (temporary.text ?? "null") + " entries " + GUILayoutUtility.current.topLevel.entries.Count;
            }
            finally
            {
                SetCurrentEvent(previous);
            }
        }

        // The case-blind lookup, a custom style named like a slot key (table and slot), the later
        // of two equal custom names, and the unknown name.
        public static string SkinLookups()
        {
            GUISkin skin = NewSkin();
            VuzadEngine.GUIStyle custom = new VuzadEngine.GUIStyle();
            custom.name = "Label";
            VuzadEngine.GUIStyle first = new VuzadEngine.GUIStyle();
            first.name = "Pad";
            VuzadEngine.GUIStyle second = new VuzadEngine.GUIStyle();
            second.name = "pad";
            skin.customStyles = new VuzadEngine.GUIStyle[] {custom, first, second};
            return (skin.FindStyle("BUTTON") == skin.button) + " " + (skin.FindStyle("label") == custom) + " " + (skin.label != custom) + " " +
                   (skin.FindStyle("PAD") == second) + " " + (skin.FindStyle("none such") == null);
        }

        // The normal state read twice, and what a finaliser leaves of an owned and of a borrowed
        // state's native pointer.
        public static string StateWrappers()
        {
            VuzadEngine.GUIStyle style = new VuzadEngine.GUIStyle();
            bool same = ReferenceEquals(style.normal, style.normal);
            MethodInfo finalize = typeof(GUIStyleState).GetMethod("Finalize", BindingFlags.NonPublic | BindingFlags.Instance);
            GUIStyleState owned = new GUIStyleState();
            GUIStyleState borrowed = style.normal;
            IntPtr borrowedNative = borrowed.m_Ptr;
            finalize.Invoke(owned, null);
            finalize.Invoke(borrowed, null);
            return same + " owned " + (owned.m_Ptr == IntPtr.Zero ? "freed" : "kept") + " borrowed " +
                   (borrowed.m_Ptr == borrowedNative && borrowedNative != IntPtr.Zero ? "kept" : "freed");
        }

        // Screen and source rectangles of a 100 x 100 rectangle at (5, 7) for the scale mode and
        // image aspect.
        public static string TextureRects(string scaleMode, string aspect)
        {
            Rect screen, source;
            GUI.ComputeTextureRects(new Rect(5, 7, 100, 100), (ScaleMode)int.Parse(scaleMode), float.Parse(aspect, System.Globalization.CultureInfo.InvariantCulture),
                                    out screen, out source);
            return Text(screen) + " " + Text(source);
        }

        // The material kind for the alpha-blend flag and the last border width and corner radius.
        public static string TextureMaterial(string alphaBlend, string borderW, string radiusW)
        {
            System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
            return GUI.SelectTextureMaterial(alphaBlend == "1", new Vector4(0, 0, 0, float.Parse(borderW, invariant)),
                                             new Vector4(0, 0, 0, float.Parse(radiusW, invariant)))
                .ToString();
        }

        static GUILayoutEntry Fixed(float width)
        {
            return new GUILayoutEntry(width, width, 10, 10, VuzadEngine.GUIStyle.none);
        }

        // A row of the widths ("40,50,60"; "40-70" a minimum of 40 and a maximum of 70; a trailing
        // '+' stretches; "40/3:6" gives the entry a style with left margin 3 and right margin 6),
        // measured.
        static GUILayoutGroup MeasuredRow(string widths)
        {
            System.Globalization.CultureInfo invariant = System.Globalization.CultureInfo.InvariantCulture;
            GUILayoutGroup row = new GUILayoutGroup();
            row.isVertical = false;
            foreach (string w in widths.Split(','))
            {
                string[] parts = w.TrimEnd('+').Split('/');
                string[] bounds = parts[0].Split('-');
                GUILayoutEntry entry = Fixed(float.Parse(bounds[0], invariant));
                if (bounds.Length > 1)
                    entry.maxWidth = float.Parse(bounds[1], invariant);
                if (parts.Length > 1)
                {
                    string[] margins = parts[1].Split(':');
                    VuzadEngine.GUIStyle style = new VuzadEngine.GUIStyle();
                    style.margin.left = int.Parse(margins[0], invariant);
                    style.margin.right = int.Parse(margins[1], invariant);
                    entry.style = style;
                }
                entry.stretchWidth = w.EndsWith("+") ? 1 : 0;
                row.Add(entry);
            }
            row.CalcWidth();
            return row;
        }

        // The row placed in the width: each entry's "x,width".
        public static string Row(string widths, string width)
        {
            GUILayoutGroup row = MeasuredRow(widths);
            row.SetHorizontal(0, float.Parse(width, System.Globalization.CultureInfo.InvariantCulture));
            string placed = "";
            foreach (GUILayoutEntry entry in row.entries)
                placed += (placed.Length == 0 ? "" : " ") + entry.rect.x + "," + entry.rect.width;
            return placed;
        }

        // The row's measured width: "<min>,<max> margins <left>,<right>".
        public static string RowWidth(string widths)
        {
            GUILayoutGroup row = MeasuredRow(widths);
            return row.minWidth + "," + row.maxWidth + " margins " + row.marginLeft + "," + row.marginRight;
        }

        // An empty group of a style with padding (3, 5, 7, 11): "<min>,<max> width <min>,<max> height".
        public static string EmptyGroup()
        {
            VuzadEngine.GUIStyle padded = new VuzadEngine.GUIStyle();
            padded.padding.left = 3;
            padded.padding.right = 5;
            padded.padding.top = 7;
            padded.padding.bottom = 11;
            GUILayoutGroup group = new GUILayoutGroup();
            group.style = padded;
            group.CalcWidth();
            group.CalcHeight();
            return group.minWidth + "," + group.maxWidth + " " + group.minHeight + "," + group.maxHeight;
        }

        // A maximum-width option below an earlier minimum-width option: "<min>,<max>".
        public static string MaxBelowMin()
        {
            GUILayoutEntry entry = new GUILayoutEntry(0, 0, 0, 0, VuzadEngine.GUIStyle.none,
                                                      new GUILayoutOption[] {
                                                          new GUILayoutOption(GUILayoutOption.Type.minWidth, 80f),
                                                          new GUILayoutOption(GUILayoutOption.Type.maxWidth, 30f),
                                                      });
            return entry.minWidth + "," + entry.maxWidth;
        }
    }
}

namespace ScriptingTests
{
    // 200 buttons in a column through the automatic layout (Layout, then the event itself).
    public class GUILayoutButtons : VuzadEngine.MonoBehaviour
    {
        void OnGUI()
        {
            for (int i = 0; i < 200; ++i)
                VuzadEngine.GUILayout.Button("Button");
        }
    }

    // The same 200 buttons at fixed rectangles, without layout.
    public class GUIFixedButtons : VuzadEngine.MonoBehaviour
    {
        static readonly VuzadEngine.GUIContent s_Content = new VuzadEngine.GUIContent("Button");

        void Awake()
        {
            useGUILayout = false;
        }

        void OnGUI()
        {
            VuzadEngine.GUIStyle style = VuzadEngine.GUI.skin.button;
            for (int i = 0; i < 200; ++i)
                VuzadEngine.GUI.Button(new VuzadEngine.Rect(0, i * 20, 100, 20), s_Content, style);
        }
    }
}
