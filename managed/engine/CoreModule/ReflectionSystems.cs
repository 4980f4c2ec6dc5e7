using System;

namespace VuzadEngine.Experimental.Rendering
{
    // What updates the realtime reflection probes when the engine asks.
    public interface IRuntimeReflectionSystem : IDisposable
    {
        bool TickRealtimeProbes();
    }

    // The engine's own update of the realtime reflection probes.
    public partial class BuiltinRuntimeReflectionSystem : IRuntimeReflectionSystem
    {
        public bool TickRealtimeProbes()
        {
            return BuiltinUpdate();
        }

        public void Dispose()
        {
            Dispose(true);
        }

        protected virtual void Dispose(bool disposing)
        {
        }

        // Called by the engine for its default system.
        static BuiltinRuntimeReflectionSystem Internal_BuiltinRuntimeReflectionSystem_New()
        {
            return new BuiltinRuntimeReflectionSystem();
        }
    }

    // Holds the current reflection system; the engine ticks it through this wrapper.
    public class ScriptableRuntimeReflectionSystemWrapper
    {
        public IRuntimeReflectionSystem implementation { get; set; }

        // Called by the engine: false without a system.
        void Internal_ScriptableRuntimeReflectionSystemWrapper_TickRealtimeProbes(out bool result)
        {
            result = implementation != null && implementation.TickRealtimeProbes();
        }
    }

    // The process-wide wrapper of the reflection system.
    public static partial class ScriptableRuntimeReflectionSystemSettings
    {
        static readonly ScriptableRuntimeReflectionSystemWrapper instance = new ScriptableRuntimeReflectionSystemWrapper();

        // Called by the engine. A replaced system is disposed once; setting the current one again
        // disposes nothing.
        static void set_Internal_ScriptableRuntimeReflectionSystemSettings_system(IRuntimeReflectionSystem value)
        {
            if (instance.implementation != value && instance.implementation != null)
                instance.implementation.Dispose();
            instance.implementation = value;
        }

        // Called by the engine.
        static ScriptableRuntimeReflectionSystemWrapper get_Internal_ScriptableRuntimeReflectionSystemSettings_instance()
        {
            return instance;
        }
    }
}

namespace VuzadEngine.Experimental.Playables
{
    using VuzadEngine.Playables;

    // Playables of the experimental rendering nodes; each compares by its handle.
    public struct CameraPlayable : IEquatable<CameraPlayable>
    {
        internal PlayableHandle m_Handle;

        internal CameraPlayable(PlayableHandle handle) { m_Handle = handle; }
        public bool Equals(CameraPlayable other) { return m_Handle == other.m_Handle; }
    }

    public struct MaterialEffectPlayable : IEquatable<MaterialEffectPlayable>
    {
        internal PlayableHandle m_Handle;

        internal MaterialEffectPlayable(PlayableHandle handle) { m_Handle = handle; }
        public bool Equals(MaterialEffectPlayable other) { return m_Handle == other.m_Handle; }
    }

    public struct TextureMixerPlayable : IEquatable<TextureMixerPlayable>
    {
        internal PlayableHandle m_Handle;

        internal TextureMixerPlayable(PlayableHandle handle) { m_Handle = handle; }
        public bool Equals(TextureMixerPlayable other) { return m_Handle == other.m_Handle; }
    }
}

namespace VuzadEngine.Experimental.LowLevel
{
    // The update function of a player-loop node.
    public delegate void PlayerLoopUpdateFunction();
}
