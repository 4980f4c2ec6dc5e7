using System;
using System.Reflection;

namespace VuzadEngine
{
    // How a control takes part in keyboard focus.
    public enum FocusType
    {
        Native = 0,
        Keyboard = 1,
        Passive = 2,
    }

    // Ends a GUI callback early without being reported.
    public sealed class ExitGUIException : Exception
    {
    }

    // The display mask an OnGUI method declares.
    [AttributeUsage(AttributeTargets.Method, AllowMultiple = true)]
    public class GUITargetAttribute : Attribute
    {
        internal int displayMask;

        public GUITargetAttribute(params int[] displays)
        {
            foreach (int display in displays)
                displayMask |= 1 << display;
        }

        // The mask of the first display attribute of the named instance method; -1 without one.
        static int GetGUITargetAttrValue(Type klass, string methodName)
        {
            MethodInfo method = klass.GetMethod(methodName, BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic);
            if (method == null)
                return -1;
            foreach (object attribute in method.GetCustomAttributes(true))
                if (attribute.GetType() == typeof(GUITargetAttribute))
                    return ((GUITargetAttribute)attribute).displayMask;
            return -1;
        }
    }

    // The GUI's control identifiers, keyboard control, depth and pixel density, the system copy
    // buffer, and the managed side of each GUI pass that the native module opens and closes.
    public partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;

        public static int GetControlID(int hint, FocusType focusType, Rect rect)
        {
            return GetControlID_Injected(hint, focusType, ref rect);
        }

        public static int GetControlID(int hint, FocusType focusType)
        {
            return GetControlID(hint, focusType, Rect.zero);
        }

        public static int keyboardControl
        {
            get { return Internal_GetKeyboardControl(); }
        }

        // The test BeginGUI/EndGUI pair: least forms of the pass's managed opening and closing (and
        // of MarkGUIChanged and the capture hooks below) that the managed tests run against until
        // the managed GUI (skins, layout, exit handling) replaces them. BeginGUI keeps the skin mode
        // and the behaviour; EndGUI and the hooks do nothing more.
        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
        }

        internal static void EndGUI(int layoutType)
        {
            Internal_ExitGUI();
        }

        internal static bool EndGUIFromException(Exception exception)
        {
            Internal_ExitGUI();
            return IsExitRequest(exception);
        }

        internal static bool EndContainerGUIFromException(Exception exception)
        {
            return false;
        }

        internal static bool ProcessEvent(int instanceID, IntPtr nativeEventPtr)
        {
            return false;
        }

        internal static void MarkGUIChanged()
        {
        }

        internal static void TakeCapture()
        {
        }

        internal static void RemoveCapture()
        {
        }

        static bool IsExitRequest(Exception exception)
        {
            while (exception is TargetInvocationException && exception.InnerException != null)
                exception = exception.InnerException;
            return exception != null && exception.GetType() == typeof(ExitGUIException);
        }
    }
}
