using System;
using System.Collections;
using System.Text;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.Events;
using VuzadEngine.UI;

namespace ScriptingTests
{
    public interface ITestEventHandler : IEventSystemHandler
    {
        void OnTestEvent(BaseEventData data);
    }

    // A handler that records its game object's name (or only counts, for the allocation check).
    public class TestEventHandler : MonoBehaviour, ITestEventHandler
    {
        public static StringBuilder s_Log = new StringBuilder();
        public static bool s_CountOnly;
        public static int s_Calls;

        public void OnTestEvent(BaseEventData data)
        {
            s_Calls++;
            if (!s_CountOnly)
                s_Log.Append(gameObject.name).Append(';');
        }
    }

    public class RaisingEventHandler : MonoBehaviour, ITestEventHandler
    {
        public void OnTestEvent(BaseEventData data)
        {
            throw new InvalidOperationException("handler raised");
        }
    }

    public static class ExecutionChecks
    {
        static readonly EventFunction<ITestEventHandler> s_Function = (handler, data) => handler.OnTestEvent(data);
        static readonly BaseEventData s_Data = new BaseEventData(null);

        static string Name(GameObject go)
        {
            return go == null ? "null" : go.name;
        }

        static string Take()
        {
            string text = TestEventHandler.s_Log.ToString();
            TestEventHandler.s_Log.Length = 0;
            return text;
        }

        public static string Execute(GameObject target)
        {
            bool handled = ExecuteEvents.Execute(target, s_Data, s_Function);
            return handled + " " + Take();
        }

        public static string ExecuteHierarchy(GameObject root)
        {
            GameObject handler = ExecuteEvents.ExecuteHierarchy(root, s_Data, s_Function);
            return Name(handler) + " " + Take();
        }

        public static string GetEventHandler(GameObject root)
        {
            return Name(ExecuteEvents.GetEventHandler<ITestEventHandler>(root)) + " " + Name(ExecuteEvents.GetEventHandler<ITestEventHandler>(null)) + " " +
                   Take();
        }

        public static int ExecuteAllocations(GameObject target)
        {
            TestEventHandler.s_CountOnly = true;
            try
            {
                for (int i = 0; i < 10; i++)
                    ExecuteEvents.Execute(target, s_Data, s_Function);
                TestEventHandler.s_Calls = 0;
                long before = GC.GetAllocatedBytesForCurrentThread();
                for (int i = 0; i < 10000; i++)
                    ExecuteEvents.Execute(target, s_Data, s_Function);
                long allocated = GC.GetAllocatedBytesForCurrentThread() - before;
                return TestEventHandler.s_Calls == 20000 ? (int)Math.Min(allocated, int.MaxValue) : -TestEventHandler.s_Calls;
            }
            finally
            {
                TestEventHandler.s_CountOnly = false;
            }
        }
    }

    // A tween value that records the progress values it is given.
    public struct RecordingTween : ITweenValue
    {
        public StringBuilder m_Log;
        public float m_Duration;
        public bool m_IgnoreTimeScale;

        public void TweenValue(float floatPercentage)
        {
            if (m_Log != null)
                m_Log.Append(floatPercentage).Append(';');
        }

        public bool ignoreTimeScale { get { return m_IgnoreTimeScale; } }
        public float duration { get { return m_Duration; } }
        public bool ValidTarget() { return m_Log != null; }
    }

    public class TweenHost : MonoBehaviour
    {
        static readonly StringBuilder s_Log = new StringBuilder();
        TweenRunner<RecordingTween> m_Runner = new TweenRunner<RecordingTween>();

        public static string Take()
        {
            string text = s_Log.ToString();
            s_Log.Length = 0;
            return text;
        }

        // duration and ignore-time-scale of the tween; the runner's host is set unless told not to.
        public void Play(float duration, bool ignoreTimeScale, bool withHost)
        {
            if (withHost)
                m_Runner.Init(this);
            RecordingTween tween = new RecordingTween { m_Log = s_Log, m_Duration = duration, m_IgnoreTimeScale = ignoreTimeScale };
            m_Runner.StartTween(tween);
            tween.m_Duration = 100.0f;
        }

        public void Stop()
        {
            m_Runner.StopTween();
        }
    }
}
