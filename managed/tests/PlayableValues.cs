using System;
using VuzadEngine;
using VuzadEngine.Playables;

namespace ScriptingTests
{
    // An asset that overrides nothing but the creation of its playable.
    public class PlainPlayableAsset : PlayableAsset
    {
        public override Playable CreatePlayable(PlayableGraph graph, GameObject owner)
        {
            return new Playable(ModuleFaces.Handle(64, 3));
        }
    }

    // A behaviour that overrides no callback.
    public class PlainPlayableBehaviour : PlayableBehaviour
    {
        public int m_Mark;
    }

    // Managed callers of the core module's playable values; each answers text.
    public static class PlayableValues
    {
        static PlayableHandle Handle(long pointer, uint version)
        {
            return ModuleFaces.Handle(pointer, version);
        }

        static PlayableOutputHandle OutputHandle(long pointer, uint version)
        {
            PlayableOutputHandle handle = new PlayableOutputHandle();
            handle.m_Handle = new IntPtr(pointer);
            handle.m_Version = version;
            return handle;
        }

        // "<same node, other version: == Equals boxed-Equals> <same fields: == Equals boxed> <boxed output handle>
        //  <output handles: other version, same> <null playable equals null, equals a live one>
        //  <outputs: null equals null, other version>"
        public static string Equality()
        {
            PlayableHandle first = Handle(16, 2), later = Handle(16, 4), same = Handle(16, 2);
            return (first == later) + " " + first.Equals(later) + " " + first.Equals((object)later) + " " +
                   (first == same) + " " + first.Equals(same) + " " + first.Equals((object)same) + " " +
                   first.Equals((object)OutputHandle(16, 2)) + " " +
                   (OutputHandle(8, 1) == OutputHandle(8, 3)) + " " + OutputHandle(8, 1).Equals((object)OutputHandle(8, 1)) + " " +
                   Playable.Null.Equals(new Playable(PlayableHandle.Null)) + " " + Playable.Null.Equals(new Playable(first)) + " " +
                   PlayableOutput.Null.Equals(new PlayableOutput(PlayableOutputHandle.Null)) + " " +
                   new PlayableOutput(OutputHandle(8, 1)).Equals(new PlayableOutput(OutputHandle(8, 3)));
        }

        // "<duration> <outputs count> <None is the same empty array>"
        public static string AssetDefaults()
        {
            PlainPlayableAsset asset = ScriptableObject.CreateInstance<PlainPlayableAsset>();
            int outputs = 0;
            foreach (PlayableBinding binding in asset.outputs)
                ++outputs;
            return double.IsPositiveInfinity(asset.duration) + " " + outputs + " " + (PlayableBinding.None.Length == 0) + " " +
                   double.IsPositiveInfinity(PlayableBinding.DefaultDuration);
        }

        public static PlayableAsset NewAsset()
        {
            return ScriptableObject.CreateInstance<PlainPlayableAsset>();
        }

        // "<callbacks ran> <clone is a distinct copy with the same fields>"
        public static string BehaviourDefaults()
        {
            PlainPlayableBehaviour behaviour = new PlainPlayableBehaviour();
            behaviour.m_Mark = 7;
            Playable playable = Playable.Null;
            FrameData info = new FrameData();
            behaviour.OnGraphStart(playable);
            behaviour.OnGraphStop(playable);
            behaviour.OnPlayableCreate(playable);
            behaviour.OnPlayableDestroy(playable);
            behaviour.OnBehaviourPlay(playable, info);
            behaviour.OnBehaviourPause(playable, info);
            behaviour.PrepareFrame(playable, info);
            behaviour.ProcessFrame(playable, info, null);
            PlainPlayableBehaviour clone = (PlainPlayableBehaviour)behaviour.Clone();
            return "ok " + (clone != behaviour && clone.m_Mark == 7);
        }
    }
}
