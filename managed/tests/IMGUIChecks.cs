using System;
using VuzadEngine;

namespace ScriptingTests
{
    // What the GUI behaviours of the checks saw, one entry per OnGUI call: "<name>:<event type>".
    public static class GUILog
    {
        public static string Text = "";

        public static void Add(string entry)
        {
            Text += (Text.Length == 0 ? "" : " ") + entry;
        }

        public static string Take()
        {
            string text = Text;
            Text = "";
            return text;
        }
    }

    // A behaviour without automatic layout that uses every MouseDown when told to.
    public class GUIUser : MonoBehaviour
    {
        public static bool s_UseMouseDown;

        void Awake()
        {
            useGUILayout = false;
        }

        void OnGUI()
        {
            Event e = Event.current;
            GUILog.Add(name + ":" + e.type);
            if (s_UseMouseDown && e.type == EventType.MouseDown)
                e.Use();
        }
    }

    // A behaviour with automatic layout: its controls ask for IDs, keyboard-focusable ones when
    // told to.
    public class GUILayoutUser : MonoBehaviour
    {
        public static bool s_Focusable = true;

        void OnGUI()
        {
            GUILog.Add(name + ":" + Event.current.type);
            FocusType focus = s_Focusable ? FocusType.Keyboard : FocusType.Passive;
            GUIUtility.GetControlID(1, focus);
            GUIUtility.GetControlID(2, focus);
        }
    }

    // Reports what the GUI state reads inside a pass.
    public class GUIProbe : MonoBehaviour
    {
        void Awake()
        {
            useGUILayout = false;
        }

        void OnGUI()
        {
            Event e = Event.current;
            if (e.type == EventType.MouseDown || e.rawType == EventType.MouseDown)
            {
                string seen = e.type + " " + e.rawType + " " + e.mousePosition.x + "," + e.mousePosition.y;
                e.Use();
                seen += " id " + GUIUtility.GetControlID(5, FocusType.Passive);
                GUILog.Add(seen);
            }
            else if (e.type == EventType.Repaint)
            {
                Rect visible = GUIClip.visibleRect;
                GUILog.Add("depth " + GUIUtility.guiDepth + " ppp " + GUIUtility.pixelsPerPoint + " visible " + visible.x + "," + visible.y + "," + visible.width + "," +
                           visible.height + " mouse " + e.mousePosition.x + "," + e.mousePosition.y);
            }
        }
    }

    // Managed callers of the GUI's script calls outside a pass.
    public static class IMGUIChecks
    {
        static string Describe(Exception e)
        {
            ArgumentNullException missing = e as ArgumentNullException;
            return e.GetType().Name + (missing != null ? " " + missing.ParamName : "");
        }

        // "1" sets, anything else clears: the first behaviour's use of MouseDown, then whether the
        // layout behaviour's controls take keyboard focus.
        public static void Configure(string useMouseDown, string focusable)
        {
            GUIUser.s_UseMouseDown = useMouseDown == "1";
            GUILayoutUser.s_Focusable = focusable == "1";
        }

        public static Event MakeEvent()
        {
            return new Event();
        }

        public static string TypeOf(Event e)
        {
            return e.type + " " + e.rawType;
        }

        public static string Use(Event e)
        {
            e.Use();
            return e.rawType.ToString();
        }

        public static string Compare(Event a, Event b)
        {
            return a.Equals(b) + " " + a.GetHashCode();
        }

        public static string PopNull()
        {
            try
            {
                return Event.PopEvent(null).ToString();
            }
            catch (Exception e)
            {
                return Describe(e);
            }
        }

        public static string Depth()
        {
            return GUIUtility.guiDepth.ToString();
        }

        public static string StyleNames()
        {
            VuzadEngine.GUIStyle style = new VuzadEngine.GUIStyle();
            string fresh = "[" + style.name + "]";
            style.name = "box";
            string named = "[" + style.name + "]";
            style.name = null;
            return fresh + named + "[" + style.name + "]";
        }

        public static string MissingStyle()
        {
            VuzadEngine.GUIStyle style = new VuzadEngine.GUIStyle();
            IntPtr native = style.m_Ptr;
            style.m_Ptr = IntPtr.Zero;
            try
            {
                return style.name;
            }
            catch (Exception e)
            {
                return Describe(e);
            }
            finally
            {
                style.m_Ptr = native;
            }
        }

        public static string DefaultSkin()
        {
            object skin = GUIUtility.Internal_GetDefaultSkin(0);
            return skin == null ? "null" : skin.GetType().Name;
        }
    }
}
