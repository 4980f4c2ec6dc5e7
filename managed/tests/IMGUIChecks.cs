using System;
using System.Collections.Generic;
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

    // A behaviour whose OnGUI declares display 1 only.
    public class GUIDisplayOneUser : MonoBehaviour
    {
        void Awake()
        {
            useGUILayout = false;
        }

        [GUITarget(1)]
        void OnGUI()
        {
            GUILog.Add(name + ":" + Event.current.type);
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

        // What a call on each object raises while its native record is missing, one
        // "<member> <exception> <parameter>" entry per call, separated by ";".
        public static string MissingNatives()
        {
            Event e = new Event();
            GUIStyleState state = new GUIStyleState();
            VuzadEngine.GUIStyle style = new VuzadEngine.GUIStyle();
            IntPtr eventNative = e.m_Ptr, stateNative = state.m_Ptr, styleNative = style.m_Ptr;
            e.m_Ptr = IntPtr.Zero;
            state.m_Ptr = IntPtr.Zero;
            style.m_Ptr = IntPtr.Zero;
            KeyValuePair<string, Action>[] calls = {
                new KeyValuePair<string, Action>("Event.type", () => e.type.ToString()),
                new KeyValuePair<string, Action>("Event.rawType", () => e.rawType.ToString()),
                new KeyValuePair<string, Action>("Event.mousePosition", () => e.mousePosition.ToString()),
                new KeyValuePair<string, Action>("Event.Use", () => e.Use()),
                new KeyValuePair<string, Action>("GUIStyleState.textColor", () => state.textColor = Color.red),
                new KeyValuePair<string, Action>("GUIStyle.name", () => style.name.ToString()),
                new KeyValuePair<string, Action>("GUIStyle.fixedWidth", () => style.fixedWidth.ToString()),
                new KeyValuePair<string, Action>("GUIStyle.GetState", () => style.GetState(0)),
            };
            string raised = "";
            try
            {
                foreach (KeyValuePair<string, Action> call in calls)
                {
                    string outcome = "nothing";
                    try
                    {
                        call.Value();
                    }
                    catch (Exception exception)
                    {
                        outcome = Describe(exception);
                    }
                    raised += (raised.Length == 0 ? "" : ";") + call.Key + " " + outcome;
                }
            }
            finally
            {
                e.m_Ptr = eventNative;
                state.m_Ptr = stateNative;
                style.m_Ptr = styleNative;
            }
            return raised;
        }

        // The capture after each step: taken by 5, released; "<holds 5> <holds 0>" per step.
        public static string MouseCapture()
        {
            string seen = GUI.HasMouseControl(5) + " " + GUI.HasMouseControl(0);
            GUI.GrabMouseControl(5);
            seen += ";" + GUI.HasMouseControl(5) + " " + GUI.HasMouseControl(0);
            GUI.ReleaseMouseControl();
            return seen + ";" + GUI.HasMouseControl(5) + " " + GUI.HasMouseControl(0);
        }

        public static string DefaultSkin()
        {
            object skin = GUIUtility.Internal_GetDefaultSkin(0);
            return skin == null ? "null" : skin.GetType().Name;
        }
    }
}
