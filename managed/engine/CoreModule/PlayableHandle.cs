using System;

namespace VuzadEngine.Playables
{
    // A playable of a playable graph: the graph node and the version it had when the handle was made.
    // Two handles are equal only when both the node and the version match, so a handle made before
    // the node was destroyed never equals one made after.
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

        // The managed type of the playable's implementation; the engine raises for an invalid handle.
        public Type GetPlayableType()
        {
            return GetPlayableType_Injected(ref this);
        }

        // Whether the playable is exactly of type T (no base types).
        public bool IsPlayableOfType<T>()
        {
            return GetPlayableType() == typeof(T);
        }

        internal static bool CompareVersion(PlayableHandle lhs, PlayableHandle rhs)
        {
            return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
        }

        public static bool operator ==(PlayableHandle x, PlayableHandle y)
        {
            return CompareVersion(x, y);
        }

        public static bool operator !=(PlayableHandle x, PlayableHandle y)
        {
            return !CompareVersion(x, y);
        }

        public bool Equals(PlayableHandle other)
        {
            return CompareVersion(this, other);
        }

        // Only a boxed handle of exactly this type can be equal (an output handle of the same fields is not).
        public override bool Equals(object other)
        {
            return other is PlayableHandle && CompareVersion(this, (PlayableHandle)other);
        }

        public override int GetHashCode()
        {
            return m_Handle.GetHashCode() ^ m_Version.GetHashCode();
        }
    }

    // A playable output of a playable graph, with the same version rule as playable handles.
    public partial struct PlayableOutputHandle : IEquatable<PlayableOutputHandle>
    {
#pragma warning disable 0649
        internal IntPtr m_Handle;
        internal uint m_Version;
#pragma warning restore 0649

        static readonly PlayableOutputHandle m_Null = new PlayableOutputHandle();

        public static PlayableOutputHandle Null
        {
            get { return m_Null; }
        }

        internal static bool CompareVersion(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
        {
            return lhs.m_Handle == rhs.m_Handle && lhs.m_Version == rhs.m_Version;
        }

        public static bool operator ==(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
        {
            return CompareVersion(lhs, rhs);
        }

        public static bool operator !=(PlayableOutputHandle lhs, PlayableOutputHandle rhs)
        {
            return !CompareVersion(lhs, rhs);
        }

        public bool Equals(PlayableOutputHandle other)
        {
            return CompareVersion(this, other);
        }

        public override bool Equals(object other)
        {
            return other is PlayableOutputHandle && CompareVersion(this, (PlayableOutputHandle)other);
        }

        public override int GetHashCode()
        {
            return m_Handle.GetHashCode() ^ m_Version.GetHashCode();
        }
    }

    // A native playable graph, with the same version rule as playable handles. A new graph is
    // stopped; Play and Stop take effect at the engine's next director step, and Destroy makes
    // every handle to the graph invalid at once.
    public partial struct PlayableGraph
    {
#pragma warning disable 0649
        internal IntPtr m_Handle;
        internal uint m_Version;
#pragma warning restore 0649

        public static PlayableGraph Create()
        {
            return Create(null);
        }

        public static PlayableGraph Create(string name)
        {
            PlayableGraph graph;
            Create_Injected(name, out graph);
            return graph;
        }

        public bool IsValid()
        {
            return IsValid_Injected(ref this);
        }

        public void Play()
        {
            Play_Injected(ref this);
        }

        public void Stop()
        {
            Stop_Injected(ref this);
        }

        public void Destroy()
        {
            Destroy_Injected(ref this);
        }
    }

    // A playable of a graph whose logic is a script behaviour of type T, created with the graph.
    public struct ScriptPlayable<T> where T : PlayableBehaviour, new()
    {
        PlayableHandle m_Handle;
        T m_Behaviour;

        public static ScriptPlayable<T> Create(PlayableGraph graph)
        {
            ScriptPlayable<T> playable = new ScriptPlayable<T>();
            playable.m_Behaviour = new T();
            PlayableGraph.CreateScriptPlayable_Injected(ref graph, playable.m_Behaviour, out playable.m_Handle);
            return playable;
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public T GetBehaviour()
        {
            return m_Behaviour;
        }

        public static implicit operator Playable(ScriptPlayable<T> playable)
        {
            return new Playable(playable.m_Handle);
        }
    }

    // An output of a graph that hands its source playable ProcessFrame in the graph's stage.
    public struct ScriptPlayableOutput
    {
        PlayableOutputHandle m_Handle;

        public static ScriptPlayableOutput Create(PlayableGraph graph, string name)
        {
            ScriptPlayableOutput output = new ScriptPlayableOutput();
            PlayableGraph.CreateScriptOutput_Injected(ref graph, name, out output.m_Handle);
            return output;
        }

        public PlayableOutputHandle GetHandle()
        {
            return m_Handle;
        }

        public void SetSourcePlayable(Playable source)
        {
            PlayableHandle handle = source.GetHandle();
            PlayableOutputHandle.SetSourcePlayable_Injected(ref m_Handle, ref handle);
        }

        public static implicit operator PlayableOutput(ScriptPlayableOutput output)
        {
            return new PlayableOutput(output.m_Handle);
        }
    }

    // A playable: the wrapper of one playable handle.
    public struct Playable : IEquatable<Playable>
    {
        PlayableHandle m_Handle;
        static readonly Playable m_NullPlayable = new Playable(PlayableHandle.Null);

        public static Playable Null
        {
            get { return m_NullPlayable; }
        }

        public Playable(PlayableHandle handle)
        {
            m_Handle = handle;
        }

        public PlayableHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(Playable other)
        {
            return GetHandle() == other.GetHandle();
        }
    }

    // A playable output: the wrapper of one output handle.
    public struct PlayableOutput : IEquatable<PlayableOutput>
    {
        PlayableOutputHandle m_Handle;
        static readonly PlayableOutput m_NullPlayableOutput = new PlayableOutput(PlayableOutputHandle.Null);

        public static PlayableOutput Null
        {
            get { return m_NullPlayableOutput; }
        }

        public PlayableOutput(PlayableOutputHandle handle)
        {
            m_Handle = handle;
        }

        public PlayableOutputHandle GetHandle()
        {
            return m_Handle;
        }

        public bool Equals(PlayableOutput other)
        {
            return GetHandle() == other.GetHandle();
        }
    }

    // One output of a playable asset.
    public struct PlayableBinding
    {
        public delegate PlayableOutput OutputFactory(PlayableGraph graph, string name);

        public static readonly PlayableBinding[] None = new PlayableBinding[0];
        public static readonly double DefaultDuration = double.PositiveInfinity;

#pragma warning disable 0649, 0169
        string m_StreamName;
        Object m_SourceObject;
        Type m_SourceBindingType;
        OutputFactory m_CreateOutputMethod;
#pragma warning restore 0649, 0169

        public Type sourceBindingType
        {
            get { return m_SourceBindingType; }
        }
    }

    // The engine's playable-behaviour callbacks, looked up by these names.
    public interface IPlayableBehaviour
    {
        void OnGraphStart(Playable playable);
        void OnGraphStop(Playable playable);
        void OnPlayableCreate(Playable playable);
        void OnPlayableDestroy(Playable playable);
        void OnBehaviourPlay(Playable playable, FrameData info);
        void OnBehaviourPause(Playable playable, FrameData info);
        void PrepareFrame(Playable playable, FrameData info);
        void ProcessFrame(Playable playable, FrameData info, object playerData);
    }

    // What the graph tells a behaviour about the frame being evaluated, filled by the engine's
    // prepare pass: the delta is the behaviour's own share of the frame.
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Sequential)]
    public struct FrameData
    {
#pragma warning disable 0649, 0169
        ulong m_FrameID;
        double m_DeltaTime;
        float m_Weight;
        float m_EffectiveWeight;
        double m_EffectiveParentDelay;
        float m_EffectiveParentSpeed;
        float m_EffectiveSpeed;
        int m_Flags;
        int m_Reserved;
        PlayableOutputHandle m_Output;
#pragma warning restore 0649, 0169

        public ulong frameId
        {
            get { return m_FrameID; }
        }

        public float deltaTime
        {
            get { return (float)m_DeltaTime; }
        }

        public float weight
        {
            get { return m_Weight; }
        }

        public float effectiveWeight
        {
            get { return m_EffectiveWeight; }
        }

        public float effectiveSpeed
        {
            get { return m_EffectiveSpeed; }
        }
    }

    // Script-defined playable logic: every callback does nothing until a script overrides it.
    public class PlayableBehaviour : IPlayableBehaviour, ICloneable
    {
        public PlayableBehaviour()
        {
        }

        public virtual void OnGraphStart(Playable playable) {}
        public virtual void OnGraphStop(Playable playable) {}
        public virtual void OnPlayableCreate(Playable playable) {}
        public virtual void OnPlayableDestroy(Playable playable) {}
        public virtual void OnBehaviourPlay(Playable playable, FrameData info) {}
        public virtual void OnBehaviourPause(Playable playable, FrameData info) {}
        public virtual void PrepareFrame(Playable playable, FrameData info) {}
        public virtual void ProcessFrame(Playable playable, FrameData info, object playerData) {}

        public virtual object Clone()
        {
            return MemberwiseClone();
        }
    }

    // The base of script-defined assets that create playables.
    public abstract class PlayableAsset : ScriptableObject
    {
        protected PlayableAsset()
        {
        }

        public abstract Playable CreatePlayable(PlayableGraph graph, GameObject owner);

        public virtual double duration
        {
            get { return PlayableBinding.DefaultDuration; }
        }

        public virtual System.Collections.Generic.IEnumerable<PlayableBinding> outputs
        {
            get { return PlayableBinding.None; }
        }

        // The engine's entry: a null or destroyed asset creates the null playable.
        internal static unsafe void Internal_CreatePlayable(PlayableAsset asset, PlayableGraph graph, GameObject go, IntPtr ptr)
        {
            Playable result = asset == null ? Playable.Null : asset.CreatePlayable(graph, go);
            *(Playable*)ptr.ToPointer() = result;
        }

        // The engine's entry: a null asset raises NullReferenceException.
        internal static unsafe void Internal_GetPlayableAssetDuration(PlayableAsset asset, IntPtr ptrToDouble)
        {
            *(double*)ptrToDouble.ToPointer() = asset.duration;
        }
    }
}
