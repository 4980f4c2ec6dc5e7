namespace VuzadEngine.Playables
{
    // A playable of a playable graph: the graph node and the version it had when the handle was made.
    public partial struct PlayableHandle
    {
#pragma warning disable 0649
        internal System.IntPtr m_Handle;
        internal uint m_Version;
#pragma warning restore 0649
    }
}
