// A stand-in of the immediate-mode GUI module's assembly, built under its file name for the
// scripting tests: the classes and methods its class table and proxies name. The target-attribute
// query throws, so that the engine's answer to a failing call can be checked.
using System;

namespace VuzadEngine
{
    public class Event
    {
        public static void Internal_MakeMasterEventCurrent(int displayIndex)
        {
        }
    }

    public class GUI
    {
        public static void CallWindowDelegate(object function, int id, int instanceID, object skin, int forceRect, float width, float height, object style)
        {
        }
    }

    public class GUIContent
    {
        public string m_Text = "";
        public Texture m_Image;
        public string m_Tooltip = "";
    }

    public class GUISkin
    {
    }

    public class GUIStyle
    {
    }

    public class GUITargetAttribute : Attribute
    {
        public static int GetGUITargetAttrValue(Type type, string methodName)
        {
            throw new InvalidOperationException("GUI target of " + methodName);
        }
    }

    public class GUIUtility
    {
        public static void EndContainerGUIFromException(Exception exception)
        {
        }

        public static bool EndGUIFromException(Exception exception)
        {
            return true;
        }

        public static bool ProcessEvent(int instanceID, IntPtr nativeEventPtr)
        {
            return false;
        }

        public static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
        }

        public static void EndGUI(int layoutType)
        {
        }

        public static void MarkGUIChanged()
        {
        }

        public static void RemoveCapture()
        {
        }

        public static void TakeCapture()
        {
        }
    }
}
