namespace VuzadEngine.SceneManagement
{
    // A loaded scene, named by the scene manager's handle.
    public partial struct Scene
    {
        int m_Handle;

        internal Scene(int handle)
        {
            m_Handle = handle;
        }

        public int handle
        {
            get { return m_Handle; }
        }

        // Null when no loaded scene has the handle.
        public string name
        {
            get { return GetNameInternal(m_Handle); }
        }
    }
}
