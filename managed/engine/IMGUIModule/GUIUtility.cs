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
    public class ExitGUIException : Exception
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
    // buffer and default skin, and the managed side of each GUI pass that the native module opens
    // and closes: BeginGUI before the OnGUI call, EndGUI after a normal return, EndGUIFromException
    // after an exception.
    public partial class GUIUtility
    {
        internal static int s_SkinMode;
        internal static int s_OriginalID;
        static bool s_Exiting;

        // Registration points; nothing in the engine registers one, so the hooks do nothing and the
        // two queries answer false.
        internal static Action takeCapture;
        internal static Action releaseCapture;
        internal static Func<int, IntPtr, bool> processEvent;
        internal static Func<Exception, bool> endContainerGUIFromException;
        internal static Action guiChanged;

        public static int GetControlID(int hint, FocusType focusType, Rect rect)
        {
            return GetControlID_Injected(hint, focusType, ref rect);
        }

        public static int GetControlID(int hint, FocusType focusType)
        {
            return GetControlID(hint, focusType, new Rect(0, 0, 0, 0));
        }

        public static int keyboardControl
        {
            get { return Internal_GetKeyboardControl(); }
        }

        internal static bool guiIsExiting
        {
            get { return s_Exiting; }
            set { s_Exiting = value; }
        }

        // The default skin of the pass's skin mode, or null when the native side hands out an
        // object that is not exactly a skin.
        internal static GUISkin GetDefaultSkin()
        {
            Object skin = Internal_GetDefaultSkin(s_SkinMode);
            return skin != null && skin.GetType() == typeof(GUISkin) ? (GUISkin)skin : null;
        }

        // Controls, the skin accessors, GetRect and DrawTexture work inside a GUI pass only.
        internal static void CheckInsideGUI()
        {
            if (guiDepth < 1)
                throw new ArgumentException("You can only call GUI functions from inside OnGUI.");
        }

        internal static void BeginGUI(int skinMode, int instanceID, int useGUILayout)
        {
            s_SkinMode = skinMode;
            s_OriginalID = instanceID;
            ResetGlobalState();
            if (useGUILayout != 0)
                GUILayoutUtility.Begin(instanceID);
        }

        // The skin back to the default of the new skin mode, no exit pending, nothing changed and
        // no scroll view open.
        static void ResetGlobalState()
        {
            GUI.skin = null;
            s_Exiting = false;
            GUI.changed = false;
            GUI.scrollViewStates.Clear();
        }

        // Lays out what the Layout event recorded (1 the behaviour's groups, 2 the full screen),
        // selects the pass's own layout cache again and clears the temporary contents; the native
        // exit runs whatever these raise.
        internal static void EndGUI(int layoutType)
        {
            try
            {
                if (Event.current.type == EventType.Layout)
                {
                    if (layoutType == 1)
                        GUILayoutUtility.Layout();
                    else if (layoutType == 2)
                        GUILayoutUtility.LayoutFullScreen();
                }
                GUILayoutUtility.SelectIDList(s_OriginalID, false);
                GUIContent.ClearTempContents();
            }
            finally
            {
                Internal_ExitGUI();
            }
        }

        // True when the exception was an exit request, which the native side then leaves unreported.
        internal static bool EndGUIFromException(Exception exception)
        {
            Internal_ExitGUI();
            return ShouldRethrowException(exception);
        }

        internal static bool EndContainerGUIFromException(Exception exception)
        {
            return endContainerGUIFromException != null && endContainerGUIFromException(exception);
        }

        internal static bool ProcessEvent(int instanceID, IntPtr nativeEventPtr)
        {
            return processEvent != null && processEvent(instanceID, nativeEventPtr);
        }

        internal static void MarkGUIChanged()
        {
            if (guiChanged != null)
                guiChanged();
        }

        internal static void TakeCapture()
        {
            if (takeCapture != null)
                takeCapture();
        }

        internal static void RemoveCapture()
        {
            if (releaseCapture != null)
                releaseCapture();
        }

        internal static bool ShouldRethrowException(Exception exception)
        {
            return IsExitRequest(exception);
        }

        // Unwraps reflective-call wrappers; only ExitGUIException itself asks to exit.
        internal static bool IsExitRequest(Exception exception)
        {
            if (exception == null)
                return false;
            while (exception.GetType() == typeof(TargetInvocationException) && exception.InnerException != null)
                exception = exception.InnerException;
            return exception.GetType() == typeof(ExitGUIException);
        }
    }
}
