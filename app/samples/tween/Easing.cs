using System;
using VuzadEngine;

namespace VuzadSamples
{
    // The easing kinds: 0 to 31 select one curve each; Punch (32) selects none, punch tweens use
    // their own curve. Members are declared in curve order; the numbers place the general
    // default (16, SineInOut) and the value, colour and audio default (21, Linear).
    public enum EasingKind
    {
        Linear = 21,
        Spring = 22,
        QuadIn = 0,
        QuadOut = 1,
        QuadInOut = 2,
        CubicIn = 3,
        CubicOut = 4,
        CubicInOut = 5,
        QuartIn = 6,
        QuartOut = 7,
        QuartInOut = 8,
        QuintIn = 9,
        QuintOut = 10,
        QuintInOut = 11,
        SineIn = 14,
        SineOut = 15,
        SineInOut = 16,
        ExpoIn = 17,
        ExpoOut = 18,
        ExpoInOut = 19,
        CircIn = 12,
        CircOut = 13,
        CircInOut = 20,
        BounceIn = 23,
        BounceOut = 24,
        BounceInOut = 25,
        BackIn = 26,
        BackOut = 27,
        BackInOut = 28,
        ElasticIn = 29,
        ElasticOut = 30,
        ElasticInOut = 31,
        Punch = 32,
    }

    // One curve: start, end and fraction to a value.
    public delegate float EasingEvaluator(float start, float end, float fraction);

    // One apply step of one tween record.
    public delegate void TweenApplyStep();

    // The thirty-two curves, in single precision: c = end - start, t = the fraction, u = 2t for
    // the curves split in halves (the second half from u = 1 on).
    public static class EasingCurves
    {
        const float kPi = 3.1415927f;
        const float kHalfPi = 1.5707964f;
        const float kTwoPi = 6.2831855f;
        const float kBack = 1.70158f;
        const float kBackPlusOne = 2.70158f;
        const float kBackInOut = 2.5949094f;
        const float kElasticPeriod = 0.3f;
        const float kElasticShift = 0.075f;

        // The curve of a kind, or null outside 0 to 31 (Punch and negative values included).
        public static EasingEvaluator CurveOf(EasingKind kind)
        {
            switch (kind)
            {
                case EasingKind.Linear: return Linear;
                case EasingKind.Spring: return Spring;
                case EasingKind.QuadIn: return QuadIn;
                case EasingKind.QuadOut: return QuadOut;
                case EasingKind.QuadInOut: return QuadInOut;
                case EasingKind.CubicIn: return CubicIn;
                case EasingKind.CubicOut: return CubicOut;
                case EasingKind.CubicInOut: return CubicInOut;
                case EasingKind.QuartIn: return QuartIn;
                case EasingKind.QuartOut: return QuartOut;
                case EasingKind.QuartInOut: return QuartInOut;
                case EasingKind.QuintIn: return QuintIn;
                case EasingKind.QuintOut: return QuintOut;
                case EasingKind.QuintInOut: return QuintInOut;
                case EasingKind.SineIn: return SineIn;
                case EasingKind.SineOut: return SineOut;
                case EasingKind.SineInOut: return SineInOut;
                case EasingKind.ExpoIn: return ExpoIn;
                case EasingKind.ExpoOut: return ExpoOut;
                case EasingKind.ExpoInOut: return ExpoInOut;
                case EasingKind.CircIn: return CircIn;
                case EasingKind.CircOut: return CircOut;
                case EasingKind.CircInOut: return CircInOut;
                case EasingKind.BounceIn: return BounceIn;
                case EasingKind.BounceOut: return BounceOut;
                case EasingKind.BounceInOut: return BounceInOut;
                case EasingKind.BackIn: return BackIn;
                case EasingKind.BackOut: return BackOut;
                case EasingKind.BackInOut: return BackInOut;
                case EasingKind.ElasticIn: return ElasticIn;
                case EasingKind.ElasticOut: return ElasticOut;
                case EasingKind.ElasticInOut: return ElasticInOut;
                default: return null;
            }
        }

        static float Exp2(float x)
        {
            return (float)Math.Pow(2.0, x);
        }

        static float Linear(float s, float e, float t)
        {
            return Mathf.Lerp(s, e, t);
        }

        static float Spring(float s, float e, float t)
        {
            float k = Mathf.Clamp01(t);
            float v = (Mathf.Sin(k * kPi * (0.2f + 2.5f * k * k * k)) * Mathf.Pow(1.0f - k, 2.2f) + k) * (1.0f + 1.2f * (1.0f - k));
            return s + (e - s) * v;
        }

        static float QuadIn(float s, float e, float t)
        {
            float c = e - s;
            return c * t * t + s;
        }

        static float QuadOut(float s, float e, float t)
        {
            float c = e - s;
            return s - c * t * (t - 2.0f);
        }

        static float QuadInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * u * u + s;
            return s - c / 2.0f * ((u - 1.0f) * (u - 3.0f) - 1.0f);
        }

        static float CubicIn(float s, float e, float t)
        {
            float c = e - s;
            return c * t * t * t + s;
        }

        static float CubicOut(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return c * (w * w * w + 1.0f) + s;
        }

        static float CubicInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * u * u * u + s;
            float w = u - 2.0f;
            return c / 2.0f * (w * w * w + 2.0f) + s;
        }

        static float QuartIn(float s, float e, float t)
        {
            float c = e - s;
            return c * t * t * t * t + s;
        }

        static float QuartOut(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return s - c * (w * w * w * w - 1.0f);
        }

        static float QuartInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * u * u * u * u + s;
            float w = u - 2.0f;
            return s - c / 2.0f * (w * w * w * w - 2.0f);
        }

        static float QuintIn(float s, float e, float t)
        {
            float c = e - s;
            return c * t * t * t * t * t + s;
        }

        static float QuintOut(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return c * (w * w * w * w * w + 1.0f) + s;
        }

        static float QuintInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * u * u * u * u * u + s;
            float w = u - 2.0f;
            return c / 2.0f * (w * w * w * w * w + 2.0f) + s;
        }

        static float SineIn(float s, float e, float t)
        {
            float c = e - s;
            return c - c * Mathf.Cos(t * kHalfPi) + s;
        }

        static float SineOut(float s, float e, float t)
        {
            float c = e - s;
            return c * Mathf.Sin(t * kHalfPi) + s;
        }

        static float SineInOut(float s, float e, float t)
        {
            float c = e - s;
            return -(c / 2.0f) * (Mathf.Cos(kPi * t) - 1.0f) + s;
        }

        static float ExpoIn(float s, float e, float t)
        {
            float c = e - s;
            return c * Exp2(10.0f * (t - 1.0f)) + s;
        }

        static float ExpoOut(float s, float e, float t)
        {
            float c = e - s;
            return c * (1.0f - Exp2(-10.0f * t)) + s;
        }

        static float ExpoInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * Exp2(10.0f * (u - 1.0f)) + s;
            return c / 2.0f * (2.0f - Exp2(-10.0f * (u - 1.0f))) + s;
        }

        static float CircIn(float s, float e, float t)
        {
            float c = e - s;
            return s - c * (Mathf.Sqrt(1.0f - t * t) - 1.0f);
        }

        static float CircOut(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return c * Mathf.Sqrt(1.0f - w * w) + s;
        }

        static float CircInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return -(c / 2.0f) * (Mathf.Sqrt(1.0f - u * u) - 1.0f) + s;
            float w = u - 2.0f;
            return c / 2.0f * (Mathf.Sqrt(1.0f - w * w) + 1.0f) + s;
        }

        // The bounce shape: four parabolas meeting at 1/2.75, 2/2.75 and 2.5/2.75; the last
        // threshold is compared in double precision.
        static float Bounce(float r)
        {
            if (r < 0.36363637f)
                return 7.5625f * r * r;
            if (r < 0.72727275f)
            {
                float w = r - 0.54545456f;
                return 7.5625f * w * w + 0.75f;
            }
            if ((double)r < 0.9090909090909091)
            {
                float w = r - 0.8181818f;
                return 7.5625f * w * w + 0.9375f;
            }
            float v = r - 0.95454544f;
            return 7.5625f * v * v + 0.984375f;
        }

        static float BounceOut(float s, float e, float t)
        {
            float c = e - s;
            return c * Bounce(t) + s;
        }

        static float BounceIn(float s, float e, float t)
        {
            float c = e - s;
            return c - c * Bounce(1.0f - t) + s;
        }

        static float BounceInOut(float s, float e, float t)
        {
            float c = e - s;
            if (t < 0.5f)
                return (c - c * Bounce(1.0f - 2.0f * t)) * 0.5f + s;
            return c * 0.5f + c * Bounce(2.0f * t - 1.0f) * 0.5f + s;
        }

        static float BackIn(float s, float e, float t)
        {
            float c = e - s;
            return c * t * t * (kBackPlusOne * t - kBack) + s;
        }

        static float BackOut(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return c * (w * w * (kBackPlusOne * w + kBack) + 1.0f) + s;
        }

        static float BackInOut(float s, float e, float t)
        {
            float c = e - s;
            float u = t * 2.0f;
            if (u < 1.0f)
                return c / 2.0f * (u * u * ((kBackInOut + 1.0f) * u - kBackInOut)) + s;
            float w = u - 2.0f;
            return c / 2.0f * (w * w * ((kBackInOut + 1.0f) * w + kBackInOut) + 2.0f) + s;
        }

        // Exactly the start at 0 and the end at 1.
        static float ElasticIn(float s, float e, float t)
        {
            float c = e - s;
            float w = t - 1.0f;
            return t == 0.0f ? s : t == 1.0f ? c + s : s + c * Exp2(10.0f * w) * Mathf.Sin((w - kElasticShift) * -kTwoPi / kElasticPeriod);
        }

        static float ElasticOut(float s, float e, float t)
        {
            float c = e - s;
            return t == 0.0f ? s : t == 1.0f ? c + s : c + c * Exp2(-10.0f * t) * Mathf.Sin((t - kElasticShift) * kTwoPi / kElasticPeriod) + s;
        }

        static float ElasticInOut(float s, float e, float t)
        {
            float c = e - s;
            if (t == 0.0f)
                return s;
            float u = t * 2.0f;
            if (u == 2.0f)
                return c + s;
            float w = u - 1.0f;
            if (u < 1.0f)
                return s + c * Exp2(10.0f * w) * Mathf.Sin((w - kElasticShift) * -kTwoPi / kElasticPeriod) * 0.5f;
            return c + c * Exp2(-10.0f * w) * Mathf.Sin((w - kElasticShift) * kTwoPi / kElasticPeriod) * 0.5f + s;
        }
    }
}
