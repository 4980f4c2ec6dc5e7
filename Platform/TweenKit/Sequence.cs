using System;
using System.Collections.Generic;

namespace VuzadTweenKit
{
    // Tweens and callbacks placed on one time line: appended at its current end, or joined at
    // the start of the element inserted last. A sequence runs once it is played; its elements are
    // brought to its time in the order of their places (insertion order among equal places), so
    // a tween that follows another on the same target starts from the value the first one left.
    public sealed class Sequence : Tween
    {
        sealed class Element
        {
            public float Start;
            public Tween Tween;
            public Action Callback;
            public bool Done;
        }

        readonly List<Element> m_Elements = new List<Element>();
        float m_LastStart;

        internal Sequence()
            : base(0f)
        {
        }

        internal bool Insert(Tween tween, bool join)
        {
            if (!Accepts(tween))
                return false;
            tween.InSequence = true;
            float start = join ? m_LastStart : Duration;
            Place(new Element {Start = start, Tween = tween});
            Duration = Math.Max(Duration, start + tween.Duration);
            return true;
        }

        internal bool InsertCallback(Action callback)
        {
            if (Started || Playing)
            {
                Tweens.Warn("A sequence that already plays takes no more elements.");
                return false;
            }
            Place(new Element {Start = Duration, Callback = callback});
            return true;
        }

        bool Accepts(Tween tween)
        {
            if (Started || Playing)
                Tweens.Warn("A sequence that already plays takes no more elements.");
            else if (tween == this || tween.InSequence || tween.Started)
                Tweens.Warn("A tween that already runs, or belongs to a sequence, cannot be placed in one.");
            else
                return true;
            return false;
        }

        void Place(Element element)
        {
            m_LastStart = element.Start;
            int index = m_Elements.Count;
            while (index > 0 && m_Elements[index - 1].Start > element.Start)
                --index;
            m_Elements.Insert(index, element);
        }

        internal override bool TargetAlive()
        {
            return true;
        }

        internal override void Begin()
        {
        }

        internal override void Advance(float localTime, bool finished)
        {
            foreach (Element element in m_Elements)
            {
                if (element.Done || element.Start > localTime)
                    continue;
                if (element.Tween != null)
                {
                    element.Done = element.Tween.StepTo(localTime - element.Start);
                }
                else
                {
                    element.Done = true;
                    TweenClock.Run(element.Callback);
                }
            }
        }
    }
}
