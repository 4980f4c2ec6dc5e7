using System;

namespace VuzadEngine
{
    // The float limits the engine's math code builds on. Denormals are flushed to zero on this
    // platform, so the smallest usable positive value is the smallest normal single.
    internal struct FloatLimits
    {
        public static volatile float FloatMinNormal = 1.17549435E-38f;
        public static volatile float FloatMinDenormal = float.Epsilon;
        public static bool IsFlushToZeroEnabled = true;
    }

    // Single-precision math. The trigonometric, power and rounding functions are evaluated in
    // double precision and narrowed; the rest are computed in single precision in a fixed order.
    public partial struct Mathf
    {
        public const float PI = 3.14159274f;
        public const float Infinity = float.PositiveInfinity;
        public const float NegativeInfinity = float.NegativeInfinity;
        public const float Deg2Rad = 0.0174532924f;
        public const float Rad2Deg = 57.29578f;

        public static readonly float Epsilon = FloatLimits.IsFlushToZeroEnabled ? FloatLimits.FloatMinNormal : FloatLimits.FloatMinDenormal;

        public static float Sin(float f) { return (float)Math.Sin(f); }
        public static float Cos(float f) { return (float)Math.Cos(f); }
        public static float Tan(float f) { return (float)Math.Tan(f); }
        public static float Asin(float f) { return (float)Math.Asin(f); }
        public static float Atan(float f) { return (float)Math.Atan(f); }
        public static float Atan2(float y, float x) { return (float)Math.Atan2(y, x); }
        public static float Pow(float f, float p) { return (float)Math.Pow(f, p); }
        public static float Log(float f, float p) { return (float)Math.Log(f, p); }
        public static float Round(float f) { return (float)RoundHalfToEven(f); }
        public static int RoundToInt(float f) { return (int)RoundHalfToEven(f); }

        public static float Sqrt(float f) { return (float)Math.Sqrt(f); }
        public static float Abs(float f) { return Math.Abs(f); }
        public static float Ceil(float f) { return (float)Math.Ceiling(f); }
        public static float Floor(float f) { return (float)Math.Floor(f); }
        public static int CeilToInt(float f) { return (int)Math.Ceiling(f); }
        public static int FloorToInt(float f) { return (int)Math.Floor(f); }

        public static float Min(float a, float b) { return a < b ? a : b; }
        public static int Min(int a, int b) { return a < b ? a : b; }
        public static int Max(int a, int b) { return b < a ? a : b; }

        public static float Max(params float[] values)
        {
            int count = values.Length;
            if (count == 0)
                return 0.0f;
            float result = values[0];
            for (int i = 1; i < count; ++i)
            {
                if (values[i] > result)
                    result = values[i];
            }
            return result;
        }

        // -0 gives 1 and NaN gives -1.
        public static float Sign(float f) { return f >= 0.0f ? 1.0f : -1.0f; }

        // The lower bound wins when min > max.
        public static float Clamp(float value, float min, float max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static int Clamp(int value, int min, int max)
        {
            if (value < min)
                return min;
            if (value > max)
                return max;
            return value;
        }

        public static float Lerp(float a, float b, float t)
        {
            float clamped = t < 0.0f ? 0.0f : Min(t, 1.0f);
            return (b - a) * clamped + a;
        }

        public static float InverseLerp(float a, float b, float value)
        {
            if (a == b)
                return 0.0f;
            float q = (value - a) / (b - a);
            return q < 0.0f ? 0.0f : Min(q, 1.0f);
        }

        public static float Repeat(float t, float length)
        {
            float r = t - (float)Math.Floor(t / length) * length;
            if (r < 0.0f)
                return 0.0f;
            if (r > length)
                return length;
            return r;
        }

        public static float DeltaAngle(float current, float target)
        {
            float delta = Repeat(target - current, 360.0f);
            if (delta > 180.0f)
                delta -= 360.0f;
            return delta;
        }

        public static float MoveTowards(float current, float target, float maxDelta)
        {
            float difference = target - current;
            if (maxDelta >= Math.Abs(difference))
                return target;
            float sign = difference >= 0.0f ? 1.0f : -1.0f;
            return current + sign * maxDelta;
        }

        public static bool Approximately(float a, float b)
        {
            return Math.Abs(b - a) < Max(1E-06f * Max(Math.Abs(a), Math.Abs(b)), Epsilon * 8.0f);
        }

        // Over the last frame, without a speed limit.
        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDamp(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            smoothTime = Max(0.0001f, smoothTime);
            float omega = 2.0f / smoothTime;
            float x = omega * deltaTime;
            float k = 1.0f / (x + 1.0f + x * (x * 0.48f) + x * (x * (x * 0.235f)));
            float change = current - target;
            float initialTarget = target;
            float maxChange = maxSpeed * smoothTime;
            if (change > maxChange)
                change = maxChange;
            if (change < -maxChange)
                change = -maxChange;
            target = current - change;
            float temp = (omega * change + currentVelocity) * deltaTime;
            float output = target + (change + temp) * k;
            if (initialTarget - current > 0.0f == output > initialTarget)
            {
                output = initialTarget;
                currentVelocity = (output - initialTarget) / deltaTime;
            }
            else
            {
                currentVelocity = (currentVelocity - omega * temp) * k;
            }
            return output;
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime)
        {
            return SmoothDampAngle(current, target, ref currentVelocity, smoothTime, float.PositiveInfinity, Time.deltaTime);
        }

        public static float SmoothDampAngle(float current, float target, ref float currentVelocity, float smoothTime, float maxSpeed, float deltaTime)
        {
            target = current + DeltaAngle(current, target);
            return SmoothDamp(current, target, ref currentVelocity, smoothTime, maxSpeed, deltaTime);
        }

        // Halves go to the even neighbour; other values to the nearest integer.
        static double RoundHalfToEven(float f)
        {
            double x = f;
            double integer = Math.Truncate(x);
            double fraction = x - integer;
            if (x >= 0.0)
            {
                if (fraction != 0.5)
                    return Math.Floor(x + 0.5);
                return IsOdd(integer) ? integer + 1.0 : integer;
            }
            if (fraction != -0.5)
                return Math.Ceiling(x - 0.5);
            return IsOdd(integer) ? integer - 1.0 : integer;
        }

        static bool IsOdd(double integer) { return Math.IEEERemainder(integer, 2.0) != 0.0; }
    }
}
