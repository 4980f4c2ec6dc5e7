using System;
using System.Collections;

namespace VuzadEngine
{
    // The base class of every script component. Its delayed calls and coroutines belong to the
    // native behaviour; the checks here raise before the engine is asked.
    public partial class MonoBehaviour : Behaviour
    {
        // The smallest repeat rate above zero that delayed calls accept (the float nearest to 1e-5).
        const float kMinimumRepeatRate = 0.00001f;

        const string kRepeatRateMessage = "InvokeRepeatedly: the repeat rate must be 0 or greater than 0.00001.";
        const string kMethodNameMessage = "StartCoroutine: the method name must not be null or empty.";
        const string kNullRoutineMessage = "The routine of a coroutine must not be null.";
        const string kNotABehaviourMessage = "Coroutines can only be started and stopped on a MonoBehaviour.";

        public void InvokeDelayed(string methodName, float time)
        {
            InvokeDelayed(this, methodName, time, 0.0f);
        }

        public void InvokeRepeatedly(string methodName, float time, float repeatRate)
        {
            if (!(repeatRate > kMinimumRepeatRate || repeatRate == 0.0f))
                throw new VuzadException(kRepeatRateMessage);
            InvokeDelayed(this, methodName, time, repeatRate);
        }

        // Every pending delayed call of this behaviour.
        public void CancelInvoke()
        {
            Internal_CancelInvokeAll(this);
        }

        // The pending delayed calls of the method; a null name matches the calls made without one.
        public void CancelInvoke(string methodName)
        {
            CancelInvoke(this, methodName);
        }

        public bool IsInvoking()
        {
            return Internal_IsInvokingAll(this);
        }

        public bool IsInvoking(string methodName)
        {
            return IsInvoking(this, methodName);
        }

        public Coroutine StartCoroutine(string methodName)
        {
            return StartCoroutine(methodName, null);
        }

        public Coroutine StartCoroutine(string methodName, object value)
        {
            if (string.IsNullOrEmpty(methodName))
                throw new NullReferenceException(kMethodNameMessage);
            CheckIsBehaviour();
            return StartCoroutineManaged(methodName, value);
        }

        public Coroutine StartCoroutine(IEnumerator routine)
        {
            if (routine == null)
                throw new NullReferenceException(kNullRoutineMessage);
            CheckIsBehaviour();
            return StartCoroutineManaged2(routine);
        }

        public Coroutine StartCoroutine_Auto(IEnumerator routine)
        {
            return StartCoroutine(routine);
        }

        public void StopCoroutine(IEnumerator routine)
        {
            if (routine == null)
                throw new NullReferenceException(kNullRoutineMessage);
            CheckIsBehaviour();
            StopCoroutineFromEnumeratorManaged(routine);
        }

        public void StopCoroutine(Coroutine routine)
        {
            if (routine == null)
                throw new NullReferenceException(kNullRoutineMessage);
            CheckIsBehaviour();
            StopCoroutineManaged(routine);
        }

        // Logs the message through the debug log.
        public static void print(object message)
        {
            Debug.Log(message);
        }

        void CheckIsBehaviour()
        {
            if (!IsObjectMonoBehaviour(this))
                throw new ArgumentException(kNotABehaviourMessage);
        }
    }
}
