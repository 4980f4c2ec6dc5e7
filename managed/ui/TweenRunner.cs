using System;
using System.Collections;
using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // What the runner needs of a tween value: its target, its progress step, its duration and
    // whether it runs on unscaled time.
    public interface ITweenValue
    {
        void TweenValue(float floatPercentage);
        bool ignoreTimeScale { get; }
        float duration { get; }
        bool ValidTarget();
    }

    // Plays one tween at a time as a coroutine of a host behaviour, frame by frame, until the
    // tween's duration has passed.
    public class TweenRunner<T> where T : struct, ITweenValue
    {
        const string kNoHostMessage = "The tween has no coroutine host: call Init with a behaviour before starting a tween.";

        MonoBehaviour m_CoroutineContainer;
        IEnumerator m_Tween;

        public void Init(MonoBehaviour coroutineContainer)
        {
            m_CoroutineContainer = coroutineContainer;
        }

        public void StartTween(T info)
        {
            if (m_CoroutineContainer == null)
            {
                Debug.LogWarning(kNoHostMessage);
                return;
            }
            StopTween();
            if (!m_CoroutineContainer.gameObject.activeInHierarchy)
            {
                info.TweenValue(1.0f);
                return;
            }
            m_Tween = Start(info);
            m_CoroutineContainer.StartCoroutine(m_Tween);
        }

        // A stopped tween keeps the last value it applied.
        public void StopTween()
        {
            if (m_Tween == null)
                return;
            m_CoroutineContainer.StopCoroutine(m_Tween);
            m_Tween = null;
        }

        static IEnumerator Start(T tweenInfo)
        {
            return new Routine(0) { m_TweenInfo = tweenInfo };
        }

        // One played tween; holds its own copy of the tween value.
        sealed class Routine : IEnumerator<object>
        {
            int m_State;
            object m_Current;
            internal T m_TweenInfo;
            float m_ElapsedTime;

            public Routine(int state)
            {
                m_State = state;
            }

            // The frame time is added before the progress is applied, so the first value is one
            // frame's worth; the step that reaches the duration applies 1.0, the next one applies
            // 1.0 again and ends.
            public bool MoveNext()
            {
                switch (m_State)
                {
                case 0:
                    m_State = -1;
                    if (!m_TweenInfo.ValidTarget())
                        return false;
                    m_ElapsedTime = 0.0f;
                    break;
                case 1:
                    m_State = -1;
                    break;
                default:
                    return false;
                }
                if (!(m_ElapsedTime < m_TweenInfo.duration))
                {
                    m_TweenInfo.TweenValue(1.0f);
                    return false;
                }
                m_ElapsedTime += m_TweenInfo.ignoreTimeScale ? Time.unscaledDeltaTime : Time.deltaTime;
                m_TweenInfo.TweenValue(Clamp01(m_ElapsedTime / m_TweenInfo.duration));
                m_Current = null;
                m_State = 1;
                return true;
            }

            static float Clamp01(float value)
            {
                if (value < 0.0f)
                    return 0.0f;
                return value > 1.0f ? 1.0f : value;
            }

            public object Current
            {
                get { return m_Current; }
            }

            object IEnumerator.Current
            {
                get { return m_Current; }
            }

            public void Reset()
            {
                throw new NotSupportedException();
            }

            public void Dispose()
            {
            }
        }
    }
}
