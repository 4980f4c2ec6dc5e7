using System;
using System.Collections.Generic;
using VuzadEngine;

namespace VuzadTweenKit
{
    // The running tweens and sequences, each with the time since its first step. Each step moves
    // them all by the frame's time, in the order they began to play; what starts during a step
    // (from a callback) takes its first step with the next one.
    static class TweenClock
    {
        sealed class Entry
        {
            public Tween Tween;
            public float Time;
        }

        static readonly List<Entry> s_Entries = new List<Entry>();
        static readonly List<Entry> s_Stepping = new List<Entry>();

        // Where the exceptions of callbacks are reported (the engine log); the step goes on.
        internal static Action<Exception> ReportException = Debug.LogException;

        internal static int Count
        {
            get { return s_Entries.Count; }
        }

        internal static void Add(Tween tween)
        {
            tween.Playing = true;
            s_Entries.Add(new Entry {Tween = tween});
        }

        internal static void Step(float deltaTime)
        {
            s_Stepping.Clear();
            s_Stepping.AddRange(s_Entries);
            foreach (Entry entry in s_Stepping)
            {
                // A tween placed in a sequence before its first step is the sequence's to run.
                if (entry.Tween.InSequence && !entry.Tween.Started)
                {
                    s_Entries.Remove(entry);
                    continue;
                }
                entry.Time += deltaTime;
                if (entry.Tween.StepTo(entry.Time))
                    s_Entries.Remove(entry);
            }
            s_Stepping.Clear();
        }

        internal static void Clear()
        {
            s_Entries.Clear();
        }

        internal static void Run(Action callback)
        {
            if (callback == null)
                return;
            try
            {
                callback();
            }
            catch (Exception error)
            {
                ReportException(error);
            }
        }
    }
}
