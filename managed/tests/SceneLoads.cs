using VuzadEngine;
using VuzadEngine.SceneManagement;

namespace ScriptingTests
{
    // Scene loads and scene values of the managed scene manager, and listeners in its slots that
    // note what the engine tells them.
    public static class SceneLoads
    {
        static string s_Log = "";

        // "scene <handle>" of the load's answer.
        public static string Load(string sceneName) { return "scene " + SceneManager.LoadScene(sceneName).handle; }
        public static string LoadAdditive(string sceneName) { return "scene " + SceneManager.LoadScene(sceneName, LoadSceneMode.Additive).handle; }
        public static string LoadGiven(string sceneName) { return "scene " + SceneManager.LoadScene(sceneName, PhysicsTwoAdditive()).handle; }

        // The application's level load answers nothing: "done" once it returns.
        public static string LoadLevel(string sceneName)
        {
            Application.LoadLevel(sceneName);
            return "done";
        }

        // "operation" or "null".
        public static string LoadAsync(string sceneName) { return Answer(SceneManager.LoadSceneAsync(sceneName, LoadSceneMode.Single)); }
        public static string LoadAsyncGiven(string sceneName) { return Answer(SceneManager.LoadSceneAsync(sceneName, PhysicsTwoAdditive())); }

        static LoadSceneParameters PhysicsTwoAdditive()
        {
            LoadSceneParameters parameters = new LoadSceneParameters(LoadSceneMode.Additive);
            parameters.m_LocalPhysicsMode = 2;
            return parameters;
        }

        static string Answer(AsyncOperation operation) { return operation != null ? "operation" : "null"; }

        // Scenes are equal by handle, never to another type; the hash is the handle.
        public static string Equality()
        {
            Scene three = new Scene(3);
            return three.Equals(new Scene(3)) + " " + three.Equals(new Scene(4)) + " " + three.Equals(3) + " " + three.Equals(null) + " " + three.GetHashCode();
        }

        // Two listeners on the loaded slot, one on each other slot; false empties them.
        public static void Listen(bool listen)
        {
            SceneManager.sceneLoaded = null;
            SceneManager.sceneUnloaded = null;
            SceneManager.activeSceneChanged = null;
            if (!listen)
                return;
            SceneManager.sceneLoaded += (scene, mode) => s_Log += "loaded " + scene.handle + " " + mode + ";";
            SceneManager.sceneLoaded += (scene, mode) => s_Log += "again " + scene.handle + ";";
            SceneManager.sceneUnloaded += scene => s_Log += "unloaded " + scene.handle + ";";
            SceneManager.activeSceneChanged += (previous, active) => s_Log += "active " + previous.handle + " " + active.handle + ";";
        }

        public static string Take()
        {
            string log = s_Log;
            s_Log = "";
            return log;
        }
    }
}
