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

        // The transform Pose reads, handed over by the test.
        static VuzadEngine.Transform s_Watched;

        static void Watch(VuzadEngine.Transform transform) { s_Watched = transform; }

        // Notes the watched transform's local rotation, position and scale.
        static void Pose()
        {
            VuzadEngine.Quaternion r = s_Watched.localRotation;
            VuzadEngine.Vector3 p = s_Watched.localPosition;
            VuzadEngine.Vector3 s = s_Watched.localScale;
            s_Log += string.Format(System.Globalization.CultureInfo.InvariantCulture, "Pose {0} {1} {2} {3} {4} {5} {6} {7} {8} {9};", r.x, r.y,
                                   r.z, r.w, p.x, p.y, p.z, s.x, s.y, s.z);
        }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }
}
