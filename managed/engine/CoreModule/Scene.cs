namespace VuzadEngine.SceneManagement
{
    // A loaded scene, named by the scene manager's handle. Scenes with the same handle are equal.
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

        public override bool Equals(object other)
        {
            return other is Scene && ((Scene)other).m_Handle == m_Handle;
        }

        public override int GetHashCode()
        {
            return m_Handle;
        }
    }
}
