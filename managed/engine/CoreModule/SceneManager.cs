namespace VuzadEngine.SceneManagement
{
    public partial class SceneManager
    {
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
    }

    // How a scene load is made: the load mode (1 adds the scene) and the physics mode.
    public struct LoadSceneParameters
    {
        internal int m_LoadSceneMode;
        internal int m_LocalPhysicsMode;
    }
}
