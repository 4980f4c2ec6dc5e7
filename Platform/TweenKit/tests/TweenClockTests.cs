using System;
using System.Collections.Generic;
using System.Linq;
using VuzadTesting;

namespace VuzadTweenKit.Tests
{
    static class TweenClockTests
    {
        // A plain value a tween moves, with a record of what was done to it.
        sealed class Target
        {
            public float Value;
            public bool Alive = true;
            public readonly List<string> Log = new List<string>();

            public ValueTween<float> To(float end, float duration)
            {
                var tween = new ValueTween<float>(() => Alive, () => {
                    if (!Alive)
                        throw new NullReferenceException();
                    return Value;
                }, v => Value = v, Mixes.Float, end, duration);
                TweenClock.Add(tween);
                return tween;
            }
        }

        static void Fresh(bool safeMode = true)
        {
            TweenClock.Clear();
            Tweens.Init(false, safeMode, 0);
            TweenClock.ReportException = error => { throw new CheckFailed("unexpected callback exception: " + error); };
        }

        static void Near(float expected, float actual, string what)
        {
            Check.True(Math.Abs(expected - actual) < 1e-4f, string.Format("{0}: expected {1}, got {2}", what, expected, actual));
        }

        [Test]
        static void EasesAtTheirPoints()
        {
            var cases = new[] {
                new {Ease = Ease.OutBack, T = 0f, Value = 0f},
                new {Ease = Ease.OutBack, T = 0.5f, Value = 1.0877f},
                new {Ease = Ease.OutBack, T = 1f, Value = 1f},
                new {Ease = Ease.OutQuad, T = 0.5f, Value = 0.75f},
                new {Ease = Ease.OutQuad, T = 1f, Value = 1f},
            };
            foreach (var row in cases)
                Check.True(Math.Abs(row.Value - Tween.Evaluate(row.Ease, row.T)) < 5e-5f, row.Ease + " at " + row.T + ": " + Tween.Evaluate(row.Ease, row.T));
            Check.Throws<ArgumentOutOfRangeException>(() => new Target().To(1, 1).SetEase((Ease)5), "an ease the kit lacks");
        }

        // The start value is read at the first step, not when the tween is made; out-back passes
        // beyond the end on the way and ends on it exactly; the completion runs once.
        [Test]
        static void ATweenStartsAtItsFirstStepAndEndsExactlyOnce()
        {
            Fresh();
            var target = new Target {Value = 0};
            int completions = 0;
            target.To(5f, 0.5f).SetEase(Ease.OutBack).OnComplete(() => ++completions);
            target.Value = 1f;
            var seen = new List<float>();
            for (int i = 0; i < 7; ++i)
            {
                TweenClock.Step(0.1f);
                seen.Add(target.Value);
            }
            Near(1f + 4f * Tween.Evaluate(Ease.OutBack, 0.2f), seen[0], "after 0.1 s of 0.5");
            Near(1f + 4f * Tween.Evaluate(Ease.OutBack, 0.6f), seen[2], "after 0.3 s");
            Check.True(seen.Take(5).Max() > 5f, "passes beyond the end: " + string.Join(" ", seen));
            Check.Equal(5f, seen[4], "the end value at 0.5 s");
            Check.Equal(5f, seen[6], "stays at the end");
            Check.Equal(1, completions, "completions");
            Check.Equal(0, TweenClock.Count, "finished tweens leave the clock");

            // The default ease, and a tween of no duration ending at its first step.
            var plain = new Target();
            plain.To(2f, 1f);
            TweenClock.Step(0.5f);
            Near(2f * 0.75f, plain.Value, "OutQuad at half time");
            var instant = new Target();
            bool done = false;
            instant.To(3f, 0f).OnComplete(() => done = true);
            TweenClock.Step(0.016f);
            Check.True(instant.Value == 3f && done, "a tween of no duration");
        }

        // Elements at 0 run in the first step; Join after a callback starts with the callback;
        // Append waits for the end; a following tween on the same value starts from where the
        // first left it, even when one step spans both.
        [Test]
        static void SequencesPlaceAndRunTheirElementsInTimeOrder()
        {
            Fresh();
            var log = new List<string>();
            var a = new Target();
            var b = new Target();
            Sequence sequence = new Sequence();
            sequence.AppendCallback(() => log.Add("first callback, a=" + a.Value));
            sequence.Join(a.To(4f, 0.5f));
            sequence.Append(a.To(10f, 0.5f));
            sequence.Join(b.To(1f, 0.25f));
            sequence.AppendCallback(() => log.Add("last callback, a=" + a.Value + " b=" + b.Value));
            sequence.OnComplete(() => log.Add("sequence done"));
            Check.Equal(1f, sequence.Duration, "duration");
            TweenClock.Step(0.1f);
            Check.True(log.Count == 0 && a.Value == 0f, "nothing runs before the sequence plays");
            Check.Equal(0, TweenClock.Count, "elements are the sequence's, not the clock's");

            sequence.Play();
            TweenClock.Step(0.1f);
            Check.Sequence(new[] {"first callback, a=0"}, log, "the first step");
            Near(4f * Tween.Evaluate(Ease.OutQuad, 0.2f), a.Value, "the joined tween began with the callback");
            Check.Equal(0f, b.Value, "the appended part waits");
            // 0.1 to 0.7: the first tween ends at 4 and the second starts there, 0.2 s in.
            TweenClock.Step(0.6f);
            Near(4f + 6f * Tween.Evaluate(Ease.OutQuad, 0.4f), a.Value, "the following tween from the first one's end");
            Near(Tween.Evaluate(Ease.OutQuad, 0.8f), b.Value, "joined at the second tween's start");
            TweenClock.Step(0.3f);
            Check.Sequence(new[] {"first callback, a=0", "last callback, a=10 b=1", "sequence done"}, log, "the end");
            TweenClock.Step(0.3f);
            Check.Equal(3, log.Count, "nothing runs twice");
        }

        // Two tweens on one value both run, each from the value it read at its first step; the
        // one started later writes last.
        [Test]
        static void ConcurrentTweensOnOneTargetBothRun()
        {
            Fresh();
            var target = new Target();
            target.To(10f, 1f);
            target.To(-10f, 0.5f);
            TweenClock.Step(0.25f);
            float start = 10f * Tween.Evaluate(Ease.OutQuad, 0.25f);
            Near(start + (-10f - start) * Tween.Evaluate(Ease.OutQuad, 0.5f), target.Value, "the later one writes last");
            TweenClock.Step(0.25f);
            Check.Equal(-10f, target.Value, "the shorter one ended");
            TweenClock.Step(0.25f);
            Near(10f * Tween.Evaluate(Ease.OutQuad, 0.75f), target.Value, "the longer one still runs, from the start it read");
        }

        // Safe mode drops a tween whose target is gone, without completing it, even inside a
        // sequence, which runs on; without safe mode the fault surfaces.
        [Test]
        static void SafeModeDropsTweensOfDestroyedTargets()
        {
            Fresh();
            var gone = new Target {Alive = false};
            var kept = new Target();
            bool completed = false;
            gone.To(1f, 0.2f).OnComplete(() => completed = true);
            var sequence = new Sequence();
            sequence.Append(new Target {Alive = false}.To(1f, 0.2f));
            sequence.Append(kept.To(2f, 0.2f));
            sequence.Play();
            for (int i = 0; i < 5; ++i)
                TweenClock.Step(0.1f);
            Check.True(!completed && gone.Value == 0f, "the dropped tween did nothing");
            Check.Equal(2f, kept.Value, "the sequence ran on");
            Check.Equal(0, TweenClock.Count, "all left the clock");

            Fresh(false);
            new Target {Alive = false}.To(1f, 0.2f);
            Check.Throws<NullReferenceException>(() => TweenClock.Step(0.1f), "without safe mode");
        }

        // A failing callback is reported and the step goes on with the other tweens.
        [Test]
        static void ACallbackThatThrowsIsReportedAndTheStepGoesOn()
        {
            Fresh();
            var reported = new List<string>();
            TweenClock.ReportException = error => reported.Add(error.Message);
            var first = new Target();
            var second = new Target();
            first.To(1f, 0.1f).OnComplete(() => { throw new InvalidOperationException("callback failed"); });
            second.To(1f, 0.1f);
            TweenClock.Step(0.2f);
            Check.Sequence(new[] {"callback failed"}, reported, "reported");
            Check.Equal(1f, second.Value, "the other tween stepped");
        }

        // A sequence that plays takes nothing more; a tween that runs or belongs to a sequence is
        // not placed again; playing twice steps once per step.
        [Test]
        static void PlacementRulesAndPlayingTwice()
        {
            Fresh();
            var target = new Target();
            var sequence = new Sequence();
            ValueTween<float> placed = target.To(1f, 1f);
            sequence.Append(placed);
            var other = new Sequence();
            other.Append(placed);
            Check.Equal(0f, other.Duration, "a tween of another sequence");
            ValueTween<float> running = new Target().To(1f, 1f);
            TweenClock.Step(0.1f);
            other.Append(running);
            Check.Equal(0f, other.Duration, "a tween that runs");

            sequence.Play();
            sequence.Play();
            sequence.Append(new Target().To(1f, 1f));
            sequence.AppendCallback(() => { });
            Check.Equal(1f, sequence.Duration, "a playing sequence takes nothing more");
            TweenClock.Step(0.5f);
            Near(Tween.Evaluate(Ease.OutQuad, 0.5f), target.Value, "one step per step");
        }
    }
}
