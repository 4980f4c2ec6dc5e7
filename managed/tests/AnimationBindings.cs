using VuzadEngine;
using VuzadEngine.Animations;

namespace ScriptingTests
{
    public enum AnimatedMode
    {
        Idle,
        Walk,
    }

    [System.Serializable]
    public struct AnimatedPoint
    {
        public float x;
        public float y;
    }

    // The fields the animation binding cache binds on a script, and those it leaves alone.
    public class AnimatedFieldsScript : MonoBehaviour
    {
        public float speed;
        public int count;
        public bool flag;
        public AnimatedMode mode;
        public AnimatedPoint point;
        [NotKeyable] public AnimatedPoint locked;
        [NotKeyable] public float hidden;
        public Transform target;
        public MonoBehaviour otherScript;
    }

    // A plain managed object whose fields an animated-property evaluator drives.
    public class AnimatedProperties
    {
        public float weight;
        public bool visible;
        public AnimatedPoint point;
        public int count;
    }

    // Fixed layouts for dotted field paths: the pair's second float lies 4 bytes into the struct
    // (the runtime reports 20, the boxed header counted), the class's pair 8 bytes after the
    // object header (24).
    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
    public struct PlacedPair
    {
        [System.Runtime.InteropServices.FieldOffset(0)] public float first;
        [System.Runtime.InteropServices.FieldOffset(4)] public float b;
    }

    public class PlacedReference
    {
        public float weight;
    }

    [System.Runtime.InteropServices.StructLayout(System.Runtime.InteropServices.LayoutKind.Explicit)]
    public class PlacedFields
    {
        [System.Runtime.InteropServices.FieldOffset(0)] public int count;
        [System.Runtime.InteropServices.FieldOffset(4)] public bool flag;
        [System.Runtime.InteropServices.FieldOffset(8)] public PlacedPair a;
        [System.Runtime.InteropServices.FieldOffset(16)] public double precise;
        [System.Runtime.InteropServices.FieldOffset(24)] public PlacedReference other;

        bool PairIsTwoAndAHalfOnly() { return a.b == 2.5f && a.first == 0.0f; }
        bool PreciseIsAQuarter() { return precise == 0.25; }
    }

    // Playable behaviours and scriptable objects: the fields of their own classes and of the
    // script bases between, never those of the engine's classes.
    public class FieldBehaviourBase : VuzadEngine.Playables.PlayableBehaviour
    {
        public float baseWeight;
    }

    public class FieldBehaviour : FieldBehaviourBase
    {
        public float weight;
    }

    public class FieldAsset : ScriptableObject
    {
        public float weight;
    }

    public class PlainStateBehaviour : StateMachineBehaviour
    {
    }

    [SharedBetweenAnimators]
    public class SharedStateBehaviour : StateMachineBehaviour
    {
    }
}

namespace ScriptingTests
{
    // Records the state machine messages it receives.
    public class RecordingStateBehaviour : StateMachineBehaviour
    {
        static int s_Enters;
        static int s_LastFullPath;
        static int s_LastLayer;
        static int s_MachineEntersWithPlayable;

        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            ++s_Enters;
            s_LastLayer = layerIndex;
        }

        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash, AnimatorControllerPlayable controller)
        {
            if (controller.GetHandle().IsValid())
                ++s_MachineEntersWithPlayable;
            s_LastFullPath = stateMachinePathHash;
        }

        static int Enters() { return s_Enters; }
        static int LastFullPath() { return s_LastFullPath; }
        static int LastLayer() { return s_LastLayer; }
        static int MachineEntersWithPlayable() { return s_MachineEntersWithPlayable; }
    }
}
