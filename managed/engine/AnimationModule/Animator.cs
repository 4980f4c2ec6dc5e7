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

    // The record of an animation event the engine fires on its receiver.
    public sealed class AnimationEvent
    {
        internal float m_Time;
        internal string m_FunctionName;
        internal string m_StringParameter;
        internal Object m_ObjectReferenceParameter;
        internal float m_FloatParameter;
        internal int m_IntParameter;
        internal int m_MessageOptions;

        public AnimationEvent()
        {
            m_Time = 0.0f;
            m_FunctionName = "";
            m_StringParameter = "";
            m_ObjectReferenceParameter = null;
            m_FloatParameter = 0.0f;
            m_IntParameter = 0;
            m_MessageOptions = 0;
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
