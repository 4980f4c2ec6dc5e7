using System;
using System.Collections;
using System.Runtime.CompilerServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Keeps its coroutine waiting for the given number of steps.
    public class WaitSteps : CustomYieldInstruction
    {
        int m_Left;

        public WaitSteps(int steps) { m_Left = steps; }

        public override bool keepWaiting
        {
            get { return --m_Left > 0; }
        }
    }

    // Coroutines of every yield kind; each step writes to the life log.
    public class CoroutineScript : MonoBehaviour
    {
        // The coroutine the waiters wait for.
        public static Coroutine s_Target;
        Coroutine m_Last;
        IEnumerator m_Routine;
        static bool s_Throw = true;

        // Starts the coroutine method of the name and logs whether it still runs.
        public void Begin(string name)
        {
            m_Last = StartCoroutine(name);
            LifeLog.Add(name + (m_Last == null ? " done" : " running"));
        }

        public void BeginWith(string name, object value)
        {
            m_Last = StartCoroutine(name, value);
            LifeLog.Add(name + (m_Last == null ? " done" : " running"));
        }

        public void BeginTarget()
        {
            s_Target = StartCoroutine(Target());
        }

        public void BeginRoutine()
        {
            m_Routine = Loop();
            StartCoroutine(m_Routine);
        }

        public void StopLast() { StopCoroutine(m_Last); }
        public void StopRoutine() { StopCoroutine(m_Routine); }
        public void StopByName(string name) { StopCoroutine(name); }
        public void StopAll() { StopAllCoroutines(); }

        // As a save that starts over: every coroutine stopped, then the starter started.
        public void RestartWithStarter()
        {
            StopAllCoroutines();
            StartCoroutine(StartsInnerAndEnds());
        }

        IEnumerator YieldNull() { LifeLog.Add("null 1"); yield return null; LifeLog.Add("null 2"); }
        IEnumerator YieldZeroSeconds() { LifeLog.Add("zero 1"); yield return new WaitForSeconds(0.0f); LifeLog.Add("zero 2"); }
        IEnumerator YieldHalfSecond() { LifeLog.Add("half 1"); yield return new WaitForSeconds(0.5f); LifeLog.Add("half 2"); }
        IEnumerator YieldNaN() { yield return new WaitForSeconds(float.NaN); LifeLog.Add("nan 2"); }
        IEnumerator YieldFixed() { LifeLog.Add("fixed 1"); yield return new WaitForFixedUpdate(); LifeLog.Add("fixed 2"); }
        IEnumerator YieldEndOfFrame() { LifeLog.Add("end 1"); yield return new WaitForEndOfFrame(); LifeLog.Add("end 2"); }
        IEnumerator YieldOther() { LifeLog.Add("other 1"); yield return "text"; LifeLog.Add("other 2"); }
        IEnumerator YieldCustom() { LifeLog.Add("custom 1"); yield return new WaitSteps(3); LifeLog.Add("custom 2"); }
        IEnumerator YieldOperation(AsyncOperation operation) { LifeLog.Add("operation 1"); yield return operation; LifeLog.Add("operation 2"); }
        IEnumerator OperationThenInner(AsyncOperation operation)
        {
            yield return operation;
            LifeLog.Add("operation done");
            yield return Inner();
            LifeLog.Add("after inner");
        }

        IEnumerator Immediate() { LifeLog.Add("immediate"); yield break; }

        IEnumerator Throwing()
        {
            LifeLog.Add("throwing");
            if (s_Throw)
                throw new InvalidOperationException("step failed");
            yield break;
        }

        IEnumerator Outermost()
        {
            LifeLog.Add("outermost 1");
            yield return Outer();
            LifeLog.Add("outermost 2");
        }

        IEnumerator Outer()
        {
            LifeLog.Add("outer 1");
            yield return Inner();
            LifeLog.Add("outer 2");
        }

        IEnumerator Inner()
        {
            LifeLog.Add("inner 1");
            yield return null;
            LifeLog.Add("inner 2");
        }

        // Starts Inner from within its own step, then ends in that step: in its first step, or
        // in the step it resumes in a frame later.
        IEnumerator StartsInnerAndEnds()
        {
            LifeLog.Add("starter");
            StartCoroutine(Inner());
            yield break;
        }

        IEnumerator WaitsThenStartsInnerAndEnds()
        {
            yield return null;
            LifeLog.Add("starter");
            StartCoroutine(Inner());
        }

        IEnumerator Target()
        {
            LifeLog.Add("target 1");
            yield return null;
            LifeLog.Add("target 2");
        }

        IEnumerator Waiter()
        {
            LifeLog.Add("waiter 1");
            yield return s_Target;
            LifeLog.Add("waiter 2");
        }

        IEnumerator Loop()
        {
            while (true)
            {
                LifeLog.Add("loop");
                yield return null;
            }
        }

        // Completes the operation the test left pending, if any.
        void OnDisable() { FinishPending(); }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void FinishPending();

        // Start itself may be a coroutine.
        IEnumerator Start()
        {
            LifeLog.Add("Start 1");
            yield return null;
            LifeLog.Add("Start 2");
        }
    }
}
