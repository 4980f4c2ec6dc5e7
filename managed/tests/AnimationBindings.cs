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
