namespace ScriptingTests
{
    // Stands in for the managed Application's methods the player calls: the quit query answers
    // what the test set, and every call is logged.
    public static class ApplicationCalls
    {
        static string s_Log = "";

        public static bool s_WantsToQuit = true;

        public static void SetWantsToQuit(bool wants) { s_WantsToQuit = wants; }

        static bool Internal_ApplicationWantsToQuit()
        {
            s_Log += "wantsToQuit;";
            return s_WantsToQuit;
        }

        static void Internal_ApplicationQuit() { s_Log += "quit;"; }
        static void InvokeFocusChanged(bool focused) { s_Log += "focus " + focused + ";"; }
        static void CallLowMemory() { s_Log += "lowMemory;"; }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }
}
