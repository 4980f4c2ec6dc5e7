using VuzadEngine;
using VuzadSamples;

namespace VuzadSamplesBench
{
    // The managed half of TweenEngineBench: running value tweens, one per object, each on one of
    // the thirty-two curves in turn; and the peer, a plain loop over the same curves.
    public static class TweenBenchLoops
    {
        static HashtableTweenEngine[] s_Tweens;
        static EasingEvaluator[] s_Curves;
        static int s_Frame;
        // Long enough that no tween ends while the benchmark runs.
        const float kDuration = 1000000.0f;

        public static bool SetUp(int count)
        {
            s_Tweens = new HashtableTweenEngine[count];
            s_Curves = new EasingEvaluator[count];
            for (int i = 0; i < count; ++i)
            {
                EasingKind kind = (EasingKind)(i % 32);
                GameObject target = new GameObject("Tween" + i);
                HashtableTweenEngine.LaunchTween(target, TweenArguments.CleanArguments(TweenArguments.BuildArguments(
                    TweenKeys.Kind, TweenKind.Value, TweenKeys.Method, TweenMethod.Float, TweenKeys.From, 0.0f, TweenKeys.To, 1.0f,
                    TweenKeys.Duration, kDuration, TweenKeys.Easing, kind)));
                s_Tweens[i] = target.GetComponent<HashtableTweenEngine>();
                s_Curves[i] = EasingCurves.CurveOf(kind);
            }
            return true;
        }

        // How many of the tweens are in a pass.
        public static int RunningCount()
        {
            int running = 0;
            foreach (HashtableTweenEngine tween in s_Tweens)
                if (tween != null && tween.m_Running)
                    ++running;
            return running;
        }

        // Every curve once at the fraction of this frame, as a frame of the tweens would.
        public static float PlainLoop()
        {
            float fraction = ++s_Frame / (60.0f * kDuration);
            float sum = 0.0f;
            for (int i = 0; i < s_Curves.Length; ++i)
                sum += s_Curves[i](0.0f, 1.0f, fraction);
            return sum;
        }
    }
}
