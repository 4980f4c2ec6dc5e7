using System.Collections;
using System.Text;
using VuzadEngine;
using VuzadEngine.Animations;

namespace ScriptingTests
{
    // What the animation event functions and the state machine behaviours were called with, in
    // order, one entry per call separated by blanks; TakeLog answers and empties it.
    public static class AnimationCallLog
    {
        static readonly StringBuilder s_Log = new StringBuilder();
        static int s_LastThread;

        public static void Add(string entry)
        {
            if (s_Log.Length > 0)
                s_Log.Append(' ');
            s_Log.Append(entry);
            s_LastThread = System.Threading.Thread.CurrentThread.ManagedThreadId;
        }

        static string TakeLog()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }

        // The managed thread of the last call, and of the caller asking.
        static int LastThread() { return s_LastThread; }
        static int CurrentThread() { return System.Threading.Thread.CurrentThread.ManagedThreadId; }
    }

    // Animation event functions of every parameter kind, each logging "<label>.<function>:<value>".
    public class AnimationEventReceiver : MonoBehaviour
    {
        protected virtual string Label { get { return "first"; } }

        void Log(string function, object value)
        {
            AnimationCallLog.Add(Label + "." + function + ":" + value);
        }

        void NoArgument() { Log("NoArgument", ""); }
        void TakesFloat(float value) { Log("TakesFloat", value.ToString(System.Globalization.CultureInfo.InvariantCulture)); }
        void TakesInt(int value) { Log("TakesInt", value); }
        void TakesString(string value) { Log("TakesString", value); }
        void TakesEnum(AnimatedMode mode) { Log("TakesEnum", (int)mode); }
        void TakesObject(Object value) { Log("TakesObject", value == null ? "null" : value.name); }
        void TakesTransform(Transform value) { Log("TakesTransform", value == null ? "null" : value.name); }
        void TakesTwo(int a, int b) { Log("TakesTwo", a + b); }
        void TakesVector(Vector3 value) { Log("TakesVector", value.x); }

        // "<source> <string> <float> <int> <options> <object> <state path> <clip id> <weight>".
        void TakesEvent(AnimationEvent e)
        {
            Log("TakesEvent",
                e.m_Source + "|" + e.stringParameter + "|" + e.floatParameter + "|" + e.intParameter + "|" + e.m_MessageOptions + "|" +
                    (e.objectReferenceParameter == null ? "null" : e.objectReferenceParameter.name) + "|" + e.animatorStateInfo.m_FullPath + "|" +
                    e.animatorClipInfo.m_ClipInstanceID + "|" + e.animatorClipInfo.weight + "|" + e.functionName + "|" + e.isFiredByAnimator);
        }

        void DestroysAtOnce(Object value)
        {
            Object.DestroyImmediate(value);
            Log("DestroysAtOnce", value == null ? "gone" : "kept");
        }

        void Throws()
        {
            Log("Throws", "");
            throw new System.InvalidOperationException("event function failed");
        }

        IEnumerator Routine()
        {
            Log("Routine", "started");
            yield return null;
            Log("Routine", "resumed");
        }
    }

    // A second receiver of the same functions.
    public class SecondAnimationEventReceiver : AnimationEventReceiver
    {
        protected override string Label { get { return "second"; } }
    }

    // State machine behaviours logging "<label>.<message>:<layer or path>[:<playable valid>]".
    public class LoggingStateBehaviour : StateMachineBehaviour
    {
        protected virtual string Label { get { return "logging"; } }

        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            AnimationCallLog.Add(Label + ".enter:" + layerIndex + ":" + (stateInfo.m_FullPath == 0 ? "nopath" : "path") + ":" +
                                 (animator == null ? "noanimator" : animator.name));
        }

        public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex, AnimatorControllerPlayable controller)
        {
            AnimationCallLog.Add(Label + ".exit:" + layerIndex + ":" + controller.GetHandle().IsValid());
        }

        public override void OnStateMachineEnter(Animator animator, int stateMachinePathHash)
        {
            AnimationCallLog.Add(Label + ".machineEnter:" + stateMachinePathHash);
        }

        public override void OnStateMachineExit(Animator animator, int stateMachinePathHash, AnimatorControllerPlayable controller)
        {
            AnimationCallLog.Add(Label + ".machineExit:" + stateMachinePathHash + ":" + controller.GetHandle().IsValid());
        }
    }

    public class SecondLoggingStateBehaviour : LoggingStateBehaviour
    {
        protected override string Label { get { return "second"; } }
    }

    // Logs "updating.<message>:<layer>:<state path>" for the enter, update and exit messages.
    public class UpdatingStateBehaviour : StateMachineBehaviour
    {
        void Log(string message, AnimatorStateInfo stateInfo, int layerIndex)
        {
            AnimationCallLog.Add("updating." + message + ":" + layerIndex + ":" + stateInfo.m_FullPath);
        }

        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Log("enter", stateInfo, layerIndex); }
        public override void OnStateUpdate(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Log("update", stateInfo, layerIndex); }
        public override void OnStateExit(Animator animator, AnimatorStateInfo stateInfo, int layerIndex) { Log("exit", stateInfo, layerIndex); }
    }

    // Takes the controller away from its Animator when its state is entered.
    public class UnbindingStateBehaviour : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            AnimationCallLog.Add("unbinding.enter");
            animator.runtimeAnimatorController = null;
        }
    }

    public class ThrowingStateBehaviour : StateMachineBehaviour
    {
        public override void OnStateEnter(Animator animator, AnimatorStateInfo stateInfo, int layerIndex)
        {
            AnimationCallLog.Add("throwing.enter");
            throw new System.InvalidOperationException("behaviour failed");
        }
    }

    // Message methods the slots must not take: the parameters of the known forms do not match.
    public class MismatchedStateBehaviour : StateMachineBehaviour
    {
        public void OnStateEnter(Animator animator, int layerIndex, int other) { AnimationCallLog.Add("mismatched.enter"); }
        public void OnStateMachineEnter(Animator animator, string name) { AnimationCallLog.Add("mismatched.machineEnter"); }
        // Another parameter count is taken as it is.
        public void OnStateUpdate() { AnimationCallLog.Add("mismatched.update"); }
    }
}
