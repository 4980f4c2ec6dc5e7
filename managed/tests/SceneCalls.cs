using System;

namespace ScriptingTests
{
    // Stands in for the managed scene manager's receivers of the engine's scene notifications.
    public static class SceneNotifications
    {
        public struct SceneValue
        {
            public int handle;
        }

        public enum Mode
        {
            Single = 0,
            Additive = 1,
            FirstScene = 2,
        }

        static string s_Log = "";

        static void Internal_SceneLoaded(SceneValue scene, Mode mode) { s_Log += "loaded " + scene.handle + " " + mode + ";"; }
        static void Internal_SceneUnloaded(SceneValue scene) { s_Log += "unloaded " + scene.handle + ";"; }
        static void Internal_ActiveSceneChanged(SceneValue previous, SceneValue next) { s_Log += "active " + previous.handle + " " + next.handle + ";"; }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }

    // Start-up methods of the initialize-on-load tests: each notes its name.
    public static class StartupMethods
    {
        static string s_Log = "";

        static void Engine() { s_Log += "Engine;"; }
        static void First() { s_Log += "First;"; }
        static void Second() { s_Log += "Second;"; }
        static void Throws()
        {
            s_Log += "Throws;";
            throw new InvalidOperationException("start-up failed");
        }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }
}
