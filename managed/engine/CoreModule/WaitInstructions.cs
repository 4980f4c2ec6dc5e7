using System.Collections;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Resumes the yielding coroutine at the end of the frame, after rendering.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // Resumes the yielding coroutine in the next fixed-update pass.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    // Resumes the yielding coroutine once that many seconds of game time have passed, not before
    // the next frame. The engine reads the seconds directly: they stay the first and only field.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    // A yield object whose waiting managed code decides: the engine steps it like a nested
    // enumerator, once per frame, while keepWaiting is true.
    public abstract class CustomYieldInstruction : IEnumerator
    {
        public abstract bool keepWaiting { get; }

        public object Current
        {
            get { return null; }
        }

        public bool MoveNext()
        {
            return keepWaiting;
        }

        public void Reset()
        {
        }
    }

    // Waits that many seconds of real time, whatever the time scale. The end time is armed on the
    // first step and cleared when the wait is over, so the same object waits in full again.
    public class WaitForSecondsRealtime : CustomYieldInstruction
    {
        public float waitTime { get; set; }

        float m_WaitUntilTime = -1;

        public WaitForSecondsRealtime(float time)
        {
            waitTime = time;
        }

        public override bool keepWaiting
        {
            get
            {
                if (m_WaitUntilTime < 0)
                    m_WaitUntilTime = Time.realtimeSinceStartup + waitTime;
                bool waiting = Time.realtimeSinceStartup < m_WaitUntilTime;
                if (!waiting)
                    m_WaitUntilTime = -1;
                return waiting;
            }
        }
    }
}
