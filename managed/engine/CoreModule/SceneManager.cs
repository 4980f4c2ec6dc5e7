using VuzadEngine.Events;

namespace VuzadEngine.SceneManagement
{
    // Single replaces the loaded scenes; Additive adds the new one.
    public enum LoadSceneMode
    {
        Single = 0,
        Additive = 1,
    }

    // How a scene load is made: the load mode and the local physics mode (0: none).
    public struct LoadSceneParameters
    {
        internal LoadSceneMode m_LoadSceneMode;
        internal int m_LocalPhysicsMode;

        public LoadSceneParameters(LoadSceneMode mode)
        {
            m_LoadSceneMode = mode;
            m_LocalPhysicsMode = 0;
        }
    }

    // The loaded scenes and scene loads by name. The engine tells the listener slots when a scene
    // was loaded, unloaded or made active; nothing here adds listeners to them.
    public partial class SceneManager
    {
        internal static VuzadEventCallback<Scene, LoadSceneMode> sceneLoaded;
        internal static VuzadEventCallback<Scene> sceneUnloaded;
        internal static VuzadEventCallback<Scene, Scene> activeSceneChanged;

        public static Scene GetActiveScene()
        {
            Scene scene;
            GetActiveScene_Injected(out scene);
            return scene;
        }

        public static Scene GetSceneAt(int index)
        {
            Scene scene;
            GetSceneAt_Injected(index, out scene);
            return scene;
        }

        public static Scene LoadScene(string sceneName)
        {
            return LoadScene(sceneName, new LoadSceneParameters(LoadSceneMode.Single));
        }

        public static Scene LoadScene(string sceneName, LoadSceneMode mode)
        {
            return LoadScene(sceneName, new LoadSceneParameters(mode));
        }

        // Queued like an asynchronous load that the next frame completes. The scene queued last is
        // the last in the list; a refused load leaves the last scene already loaded there.
        public static Scene LoadScene(string sceneName, LoadSceneParameters parameters)
        {
            LoadSceneAsyncNameIndexInternal_Injected(sceneName, -1, ref parameters, true);
            return GetSceneAt(sceneCount - 1);
        }

        // Null when the engine refused the load.
        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneMode mode)
        {
            return LoadSceneAsync(sceneName, new LoadSceneParameters(mode));
        }

        public static AsyncOperation LoadSceneAsync(string sceneName, LoadSceneParameters parameters)
        {
            return LoadSceneAsyncNameIndexInternal_Injected(sceneName, -1, ref parameters, false);
        }

        // The engine calls these by name: each calls its slot's listeners in order, when there are any.
        static void Internal_SceneLoaded(Scene scene, LoadSceneMode mode)
        {
            VuzadEventCallback<Scene, LoadSceneMode> listeners = sceneLoaded;
            if (listeners != null)
                listeners(scene, mode);
        }

        static void Internal_SceneUnloaded(Scene scene)
        {
            VuzadEventCallback<Scene> listeners = sceneUnloaded;
            if (listeners != null)
                listeners(scene);
        }

        static void Internal_ActiveSceneChanged(Scene previous, Scene active)
        {
            VuzadEventCallback<Scene, Scene> listeners = activeSceneChanged;
            if (listeners != null)
                listeners(previous, active);
        }
    }
}
