using System;

namespace VuzadEngine.Playables
{
    // A playable of a playable graph: the graph node and the version it had when the handle was made.
    public partial struct PlayableHandle : IEquatable<PlayableHandle>
    {
#pragma warning disable 0649
        internal IntPtr m_Handle;
        internal uint m_Version;
#pragma warning restore 0649

        static readonly PlayableHandle m_Null = new PlayableHandle();

        public static PlayableHandle Null
        {
            get { return m_Null; }
        }

        // Whether the handle names a live playable of its graph.
        public bool IsValid()
        {
            return IsValid_Injected(ref this);
        }

        // Whether the playable is exactly of type T (no base types).
        public bool IsPlayableOfType<T>()
        {
            return GetPlayableType_Injected(ref this) == typeof(T);
        }

        public static bool operator ==(PlayableHandle x, PlayableHandle y)
        {
            return x.m_Handle == y.m_Handle && x.m_Version == y.m_Version;
        }

        public static bool operator !=(PlayableHandle x, PlayableHandle y)
        {
            return !(x == y);
        }

        public bool Equals(PlayableHandle other)
        {
            return this == other;
        }

        public override bool Equals(object other)
        {
            return other is PlayableHandle && this == (PlayableHandle)other;
        }

        public override int GetHashCode()
        {
            return m_Handle.GetHashCode() ^ m_Version.GetHashCode();
        }
    }
}
