using System;
using VuzadEngine;

namespace VuzadTweenKit
{
    // The easing curves: the default OutQuad, t·(2 - t), and OutBack, which overshoots the end
    // value on the way and settles on it.
    public enum Ease
    {
        OutQuad = 6,
        OutBack = 27,
    }

    // A value moving from the one it has when the tween starts to an end value over a duration.
    // A tween of its own starts with the next step of the kit; one in a sequence when the
    // sequence's time reaches its place.
    public abstract class Tween
    {
        internal const float kOvershoot = 1.70158f;

        Ease m_Ease = Ease.OutQuad;
        Action m_OnComplete;
        bool m_Started;
        bool m_Done;

        internal Tween(float duration)
        {
            Duration = Math.Max(0f, duration);
        }

        public float Duration { get; internal set; }

        // Whether it was placed in a sequence, which then runs it.
        internal bool InSequence { get; set; }
        // Whether it is counted by the kit's clock: a tween of its own, or a played sequence.
        internal bool Playing { get; set; }

        internal bool Started
        {
            get { return m_Started; }
        }

        internal void StoreEase(Ease ease)
        {
            if (ease != Ease.OutQuad && ease != Ease.OutBack)
                throw new ArgumentOutOfRangeException("ease", ease, "The tween kit has the eases OutQuad (6) and OutBack (27).");
            m_Ease = ease;
        }

        internal void StoreOnComplete(Action callback)
        {
            m_OnComplete = callback;
        }

        internal static float Evaluate(Ease ease, float t)
        {
            if (ease == Ease.OutBack)
            {
                float u = t - 1f;
                return u * u * ((kOvershoot + 1f) * u + kOvershoot) + 1f;
            }
            return t * (2f - t);
        }

        // Brings the tween to its own time (seconds since it started); true once it is finished
        // or dropped. The first step reads the start value; the last one applies the end value
        // and runs the completion callback, once. In safe mode a tween whose target is gone is
        // dropped without a word.
        internal bool StepTo(float localTime)
        {
            if (m_Done)
                return true;
            if (Tweens.SafeMode && !TargetAlive())
            {
                m_Done = true;
                return true;
            }
            if (!m_Started)
            {
                m_Started = true;
                Begin();
            }
            bool finished = localTime >= Duration;
            Advance(finished ? Duration : localTime, finished);
            if (!finished)
                return false;
            m_Done = true;
            TweenClock.Run(m_OnComplete);
            return true;
        }

        internal float Eased(float localTime, bool finished)
        {
            return finished || Duration <= 0f ? 1f : Evaluate(m_Ease, localTime / Duration);
        }

        internal abstract bool TargetAlive();
        internal abstract void Begin();
        internal abstract void Advance(float localTime, bool finished);
    }

    // A tween of one value reached through its target's accessors.
    sealed class ValueTween<T> : Tween
    {
        readonly Func<bool> m_Alive;
        readonly Func<T> m_Get;
        readonly Action<T> m_Set;
        readonly Func<T, T, float, T> m_Mix;
        readonly T m_End;
        T m_Start;

        internal ValueTween(Func<bool> alive, Func<T> get, Action<T> set, Func<T, T, float, T> mix, T end, float duration)
            : base(duration)
        {
            m_Alive = alive;
            m_Get = get;
            m_Set = set;
            m_Mix = mix;
            m_End = end;
        }

        internal override bool TargetAlive()
        {
            return m_Alive();
        }

        internal override void Begin()
        {
            m_Start = m_Get();
        }

        internal override void Advance(float localTime, bool finished)
        {
            m_Set(finished ? m_End : m_Mix(m_Start, m_End, Eased(localTime, finished)));
        }
    }

    static class Mixes
    {
        internal static float Float(float a, float b, float t)
        {
            return a + (b - a) * t;
        }

        internal static Vector3 Vector(Vector3 a, Vector3 b, float t)
        {
            return new Vector3(Float(a.x, b.x, t), Float(a.y, b.y, t), Float(a.z, b.z, t));
        }

        internal static Vector3 SnappedVector(Vector3 a, Vector3 b, float t)
        {
            Vector3 v = Vector(a, b, t);
            return new Vector3((float)Math.Round(v.x), (float)Math.Round(v.y), (float)Math.Round(v.z));
        }
    }
}
