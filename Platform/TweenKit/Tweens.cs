using System;
using VuzadEngine;
using VuzadEngine.UI;

namespace VuzadTweenKit
{
    // The tween kit's operations. Tweens are stepped once per frame on the main thread with the
    // frame's scaled time (Time.deltaTime) by a driver behaviour that survives scene loads; a
    // tween of its own starts with the next step, a sequence when it is played. Tweens are never
    // reused, whatever the recycling setting says.
    public static class Tweens
    {
        static bool s_Initialised;
        static TweenDriver s_Driver;

        // Safe mode drops, without a word, a tween whose target was destroyed.
        public static bool SafeMode { get; private set; }
        // What the kit reports: 0 nothing, 1 warnings (misused sequences), 2 warnings and its
        // settings when initialised.
        public static int LogBehaviour { get; private set; }
        public static bool RecycleByDefault { get; private set; }

        // Sets the kit up; the first operation does it with (false, true, 2) when nobody did.
        public static void Init(bool recycleByDefault = false, bool safeMode = true, int logBehaviour = 2)
        {
            s_Initialised = true;
            RecycleByDefault = recycleByDefault;
            SafeMode = safeMode;
            LogBehaviour = logBehaviour;
            if (logBehaviour >= 2)
                Debug.Log(string.Format("Tween kit: recycling {0}, safe mode {1}", recycleByDefault ? "on" : "off", safeMode ? "on" : "off"));
        }

        public static Tween Move(Transform target, Vector3 end, float duration, bool snapping = false)
        {
            return Start(new ValueTween<Vector3>(() => target != null, () => target.position, v => target.position = v, VectorMix(snapping), end, duration));
        }

        public static Tween LocalMove(Transform target, Vector3 end, float duration, bool snapping = false)
        {
            return Start(new ValueTween<Vector3>(() => target != null, () => target.localPosition, v => target.localPosition = v, VectorMix(snapping), end,
                                                 duration));
        }

        public static Tween Scale(Transform target, Vector3 end, float duration)
        {
            return Start(new ValueTween<Vector3>(() => target != null, () => target.localScale, v => target.localScale = v, Mixes.Vector, end, duration));
        }

        // Scales to (end, end, end).
        public static Tween Scale(Transform target, float end, float duration)
        {
            return Scale(target, new Vector3(end, end, end), duration);
        }

        public static Tween OrthoSize(Camera target, float end, float duration)
        {
            return Start(new ValueTween<float>(() => target != null, () => target.orthographicSize, v => target.orthographicSize = v, Mixes.Float, end,
                                               duration));
        }

        // Tweens the alpha of the graphic's colour; the other channels stay as they are.
        public static Tween Fade(Graphic target, float endAlpha, float duration)
        {
            return Start(new ValueTween<float>(() => target != null, () => target.color.a, a => {
                Color colour = target.color;
                colour.a = a;
                target.color = colour;
            }, Mixes.Float, endAlpha, duration));
        }

        public static T SetEase<T>(this T tween, Ease ease)
            where T : Tween
        {
            tween.StoreEase(ease);
            return tween;
        }

        // Runs the callback once, when the tween or sequence finishes.
        public static T OnComplete<T>(this T tween, Action callback)
            where T : Tween
        {
            tween.StoreOnComplete(callback);
            return tween;
        }

        public static Sequence NewSequence()
        {
            EnsureRunning();
            return new Sequence();
        }

        // Places the tween at the sequence's current end.
        public static Sequence Append(this Sequence sequence, Tween tween)
        {
            sequence.Insert(tween, false);
            return sequence;
        }

        // Places the tween at the start of the element inserted last.
        public static Sequence Join(this Sequence sequence, Tween tween)
        {
            sequence.Insert(tween, true);
            return sequence;
        }

        // Places the callback at the sequence's current end.
        public static Sequence AppendCallback(this Sequence sequence, Action callback)
        {
            sequence.InsertCallback(callback);
            return sequence;
        }

        // Starts the sequence; playing it again does nothing.
        public static Sequence Play(this Sequence sequence)
        {
            if (!sequence.Playing && !sequence.InSequence)
                TweenClock.Add(sequence);
            return sequence;
        }

        internal static void Warn(string message)
        {
            if (LogBehaviour >= 1)
                Debug.LogWarning("Tween kit: " + message);
        }

        static Func<Vector3, Vector3, float, Vector3> VectorMix(bool snapping)
        {
            return snapping ? (Func<Vector3, Vector3, float, Vector3>)Mixes.SnappedVector : Mixes.Vector;
        }

        static Tween Start(Tween tween)
        {
            EnsureRunning();
            TweenClock.Add(tween);
            return tween;
        }

        // The defaults when nobody initialised the kit, and the driver, made again when a scene
        // change or a script destroyed it.
        static void EnsureRunning()
        {
            if (!s_Initialised)
                Init();
            if (s_Driver == null)
                s_Driver = TweenDriver.Create();
        }
    }
}
