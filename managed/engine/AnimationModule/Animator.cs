using System.Runtime.CompilerServices;

// The test assembly reaches the module's internals: the extern members behind the public faces.
[assembly: InternalsVisibleTo("ScriptingRuntimeTests")]

namespace VuzadEngine
{
    // Parameters and playback of the animator component; the engine's animator answers the calls.
    public partial class Animator : Behaviour
    {
        public void SetBool(string name, bool value)
        {
            SetBoolString(name, value);
        }

        public void SetTrigger(string name)
        {
            SetTriggerString(name);
        }

        public void ResetTrigger(string name)
        {
            ResetTriggerString(name);
        }

        public void Play(string stateName, int layer, float normalizedTime)
        {
            Play(StringToHash(stateName), layer, normalizedTime);
        }

        // Any layer, from the state's current time.
        public void Play(string stateName)
        {
            Play(stateName, -1, float.NegativeInfinity);
        }
    }

    public class RuntimeAnimatorController : Object
    {
        protected RuntimeAnimatorController()
        {
        }
    }

    public class AnimatorOverrideController : RuntimeAnimatorController
    {
        internal delegate void OverrideControllerDirtyCallback();

        internal OverrideControllerDirtyCallback OnOverrideControllerDirty;

        // Called by the engine by name when the controller's overrides changed.
        internal static void OnInvalidateOverrideController(AnimatorOverrideController controller)
        {
            if (controller == null)
                throw new System.NullReferenceException();
            if (controller.OnOverrideControllerDirty != null)
                controller.OnOverrideControllerDirty();
        }
    }

    // The record of an animation event the engine fires on its receiver. The engine fills the
    // fields of the copy it hands to a function that takes the whole event, by name.
    public sealed class AnimationEvent
    {
        internal float m_Time;
        internal string m_FunctionName;
        internal string m_StringParameter;
        internal Object m_ObjectReferenceParameter;
        internal float m_FloatParameter;
        internal int m_IntParameter;
        internal int m_MessageOptions;
        // Who fired the event: 1 a legacy animation state, 2 an Animator, 0 neither.
        internal int m_Source;
        // The legacy state that fired the event; this engine has no legacy animation, so null.
        internal object m_StateSender;
        internal AnimatorStateInfo m_AnimatorStateInfo;
        internal AnimatorClipInfo m_AnimatorClipInfo;

        public AnimationEvent()
        {
            m_Time = 0.0f;
            m_FunctionName = "";
            m_StringParameter = "";
            m_ObjectReferenceParameter = null;
            m_FloatParameter = 0.0f;
            m_IntParameter = 0;
            m_MessageOptions = 0;
            m_Source = 0;
            m_StateSender = null;
        }

        public float time
        {
            get { return m_Time; }
            set { m_Time = value; }
        }

        public string functionName
        {
            get { return m_FunctionName; }
            set { m_FunctionName = value; }
        }

        public string stringParameter
        {
            get { return m_StringParameter; }
            set { m_StringParameter = value; }
        }

        public float floatParameter
        {
            get { return m_FloatParameter; }
            set { m_FloatParameter = value; }
        }

        public int intParameter
        {
            get { return m_IntParameter; }
            set { m_IntParameter = value; }
        }

        public Object objectReferenceParameter
        {
            get { return m_ObjectReferenceParameter; }
            set { m_ObjectReferenceParameter = value; }
        }

        public bool isFiredByAnimator
        {
            get { return m_Source == 2; }
        }

        // The state and the clip that fired the event, when an Animator fired it.
        public AnimatorStateInfo animatorStateInfo
        {
            get { return m_AnimatorStateInfo; }
        }

        public AnimatorClipInfo animatorClipInfo
        {
            get { return m_AnimatorClipInfo; }
        }
    }

    // The clip an Animator played when it fired an event, and the clip's weight.
    public struct AnimatorClipInfo
    {
#pragma warning disable 0649
        internal int m_ClipInstanceID;
        internal float m_Weight;
#pragma warning restore 0649

        public float weight
        {
            get { return m_Weight; }
        }
    }

    // The state of an animator layer that the engine hands to state-machine behaviours.
    public struct AnimatorStateInfo
    {
#pragma warning disable 0649
        internal int m_Name;
        internal int m_Path;
        internal int m_FullPath;
        internal float m_NormalizedTime;
        internal float m_Length;
        internal float m_Speed;
        internal float m_SpeedMultiplier;
        internal int m_Tag;
        internal int m_Loop;
#pragma warning restore 0649
    }
}
