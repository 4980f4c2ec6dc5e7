using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Threading;
using VuzadEngine;
using VuzadEngine.Assertions;
using Random = VuzadEngine.Random;

namespace ScriptingTests
{
    // Mathf, quaternions, rays and random numbers as scripts see them; Run lists the checks that
    // failed, one per line (empty when all hold).
    public static class MathChecks
    {
        static List<string> s_Failures;

        static void Check(bool holds, string what)
        {
            if (!holds)
                s_Failures.Add(what);
        }

        static bool Near(Quaternion a, Quaternion b)
        {
            return Math.Abs(a.x - b.x) < 1e-5f && Math.Abs(a.y - b.y) < 1e-5f && Math.Abs(a.z - b.z) < 1e-5f && Math.Abs(a.w - b.w) < 1e-5f;
        }

        static bool Near(Vector3 a, Vector3 b, float tolerance)
        {
            return Math.Abs(a.x - b.x) < tolerance && Math.Abs(a.y - b.y) < tolerance && Math.Abs(a.z - b.z) < tolerance;
        }

        public static string Run()
        {
            s_Failures = new List<string>();

            Check(Mathf.Round(2.5f) == 2.0f && Mathf.Round(3.5f) == 4.0f && Mathf.Round(-2.5f) == -2.0f && Mathf.Round(-3.5f) == -4.0f, "Round halves to even");
            Check(Mathf.Round(2.4f) == 2.0f && Mathf.Round(-2.6f) == -3.0f && Mathf.Round(0.5f) == 0.0f, "Round of other values");
            Check(Mathf.RoundToInt(-3.5f) == -4 && Mathf.RoundToInt(1.5f) == 2 && Mathf.RoundToInt(-0.5f) == 0, "RoundToInt halves to even");
            Check(Mathf.Repeat(-1.0f, 360.0f) == 359.0f && Mathf.Repeat(725.0f, 360.0f) == 5.0f, "Repeat");
            Check(Mathf.DeltaAngle(10.0f, 350.0f) == -20.0f && Mathf.DeltaAngle(350.0f, 10.0f) == 20.0f, "DeltaAngle");
            Check(Mathf.Clamp(5.0f, 10.0f, 0.0f) == 10.0f && Mathf.Clamp(5, 10, 0) == 10 && Mathf.Clamp(-1, 0, 3) == 0, "Clamp lower bound wins");
            Check(Mathf.Sign(-0.0f) == 1.0f && Mathf.Sign(float.NaN) == -1.0f && Mathf.Sign(-2.0f) == -1.0f, "Sign");
            Check(Mathf.MoveTowards(0.0f, 10.0f, 20.0f) == 10.0f && Mathf.MoveTowards(0.0f, -10.0f, 3.0f) == -3.0f, "MoveTowards");
            Check(Mathf.Epsilon == 1.17549435E-38f, "Epsilon is the smallest normal single");
            Check(Mathf.Lerp(0.0f, 10.0f, 1.5f) == 10.0f && Mathf.Lerp(0.0f, 10.0f, -1.0f) == 0.0f, "Lerp clamps t");
            Check(Mathf.InverseLerp(5.0f, 5.0f, 7.0f) == 0.0f && Mathf.InverseLerp(0.0f, 4.0f, 1.0f) == 0.25f, "InverseLerp");
            Check(Mathf.Approximately(0.0f, Mathf.Epsilon * 4.0f) && !Mathf.Approximately(1000.0f, 1001.0f), "Approximately");
            Check(Mathf.Max() == 0.0f && Mathf.Max(1.0f, 7.0f, 3.0f) == 7.0f && Mathf.Max(float.NaN, 2.0f) == 2.0f, "Max");
            Check(Mathf.Min(3, -2) == -2 && Mathf.Max(3, -2) == 3 && Mathf.Min(1.0f, 2.0f) == 1.0f, "Min and Max");
            Check(float.IsNaN(Mathf.Log(2.0f, 1.0f)) && Mathf.Log(8.0f, 2.0f) == 3.0f, "Log to a base");
            Check(Mathf.FloorToInt(-1.5f) == -2 && Mathf.CeilToInt(-1.5f) == -1 && Mathf.Abs(-0.0f) == 0.0f, "Floor and Ceil");

            float velocity = 0.0f;
            Check(Mathf.SmoothDamp(4.0f, 4.0f, ref velocity, 0.3f, float.PositiveInfinity, 0.02f) == 4.0f && velocity == 0.0f, "SmoothDamp at the target");
            velocity = 0.0f;
            float moved = Mathf.SmoothDamp(0.0f, 10.0f, ref velocity, 0.5f, 2.0f, 0.1f);
            Check(moved > 0.0f && moved <= 0.1f && velocity > 0.0f, "SmoothDamp limits the speed");
            velocity = 0.0f;
            float angle = Mathf.SmoothDampAngle(350.0f, 10.0f, ref velocity, 0.1f, float.PositiveInfinity, 0.05f);
            Check(angle > 350.0f && velocity > 0.0f, "SmoothDampAngle takes the short way");

            Check(Quaternion.AngleAxis(90.0f, Vector3.zero).Equals(Quaternion.identity), "AngleAxis about zero");
            Check(Near(Quaternion.AngleAxis(180.0f, new Vector3(0, 2, 0)), new Quaternion(0, 1, 0, 0)), "AngleAxis 180 about y");
            Check(Quaternion.Inverse(new Quaternion(1, 2, 3, 4)).Equals(new Quaternion(-1, -2, -3, 4)), "Inverse is the conjugate");
            Check(Near(Quaternion.Euler(10, 20, 30).eulerAngles, new Vector3(10, 20, 30), 1e-3f), "Euler round trip");
            Check(Near(Quaternion.Euler(0, -90, 0).eulerAngles, new Vector3(0, 270, 0), 1e-3f), "eulerAngles wrap into [0, 360)");
            Check(Near(Quaternion.Euler(0, 90, 0) * Vector3.forward, Vector3.right, 1e-5f), "Euler rotates about y");
            Quaternion look = new Quaternion(0, 0, 0, 0);
            look.SetLookRotation(Vector3.right, Vector3.up);
            Check(Near(look * Vector3.forward, Vector3.right, 1e-5f), "SetLookRotation");
            Check(Quaternion.Slerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 2.0f) == Quaternion.Euler(0, 90, 0), "Slerp clamps t");
            Check(Near(Quaternion.Lerp(Quaternion.identity, Quaternion.Euler(0, 90, 0), 0.5f), Quaternion.Euler(0, 45, 0)), "Lerp normalises");
            Check(Near(Vector3.Slerp(Vector3.right, Vector3.up * 2.0f, 0.5f), new Vector3(1.5f * 0.70710677f, 1.5f * 0.70710677f, 0), 1e-5f), "Vector3.Slerp");

            Vector2 tiny = new Vector2(0.000001f, 0);
            tiny.Normalize();
            Vector2 pythagoras = new Vector2(3, 4);
            Check(tiny.Equals(Vector2.zero) && pythagoras.normalized.Equals(new Vector2(0.6f, 0.8f)) && pythagoras.x == 3.0f, "Vector2.Normalize");
            Check(Vector2.Angle(Vector2.zero, Vector2.up) == 0.0f && Vector2.Angle(Vector2.right, -Vector2.right) == 180.0f, "Vector2.Angle");
            Check(Vector2.Angle(new Vector2(1, 1e-4f), new Vector2(1, 1e-4f)) == 0.0f, "Vector2.Angle clamps the cosine");
            Check(new Vector2(0, -0.0f).GetHashCode() == new Vector2(0, 0).GetHashCode(), "both zeros hash alike");
            Check(Vector3.ClampMagnitude(new Vector3(3, 4, 0), 2.5f).Equals(new Vector3(1.5f, 2, 0)), "ClampMagnitude shortens");
            Check(Vector3.ClampMagnitude(new Vector3(3, 4, 0), 10.0f).Equals(new Vector3(3, 4, 0)), "ClampMagnitude keeps a short vector");
            Check(Vector3.Lerp(Vector3.zero, Vector3.one, 1.5f).Equals(Vector3.one) && Vector3.Lerp(Vector3.zero, Vector3.one, -1.0f).Equals(Vector3.zero), "Vector3.Lerp clamps t");
            Check(Vector3.Distance(new Vector3(1, 2, 3), new Vector3(1, 5, 7)) == 5.0f && Vector3.Magnitude(new Vector3(0, 3, 4)) == 5.0f, "Distance and Magnitude");
            Check(Vector3.Scale(new Vector3(1, 2, 3), new Vector3(2, 3, 4)).Equals(new Vector3(2, 6, 12)) && (new Vector2(1, 2) * new Vector2(3, 4)).Equals(new Vector2(3, 8)), "Scale");
            Check(new Vector4(1, 2, 2, 4).magnitude == 5.0f && Vector4.Dot(Vector4.one, new Vector4(1, 2, 3, 4)) == 10.0f, "Vector4 length");
            Vector3 spring = new Vector3(100, 0, 0);
            Check(Vector3.SmoothDamp(Vector3.zero, Vector3.right, ref spring, 1.0f, float.PositiveInfinity, 0.1f).Equals(Vector3.right) && spring.Equals(Vector3.zero), "Vector3.SmoothDamp ends on the target at rest");
            spring = new Vector3(1, 0, 0);
            Check(Near(Vector3.SmoothDamp(new Vector3(1, 2, 3), Vector3.zero, ref spring, 0.5f, 1.0f, 0.0f), new Vector3(1, 2, 3), 1e-6f) && spring.Equals(new Vector3(1, 0, 0)), "Vector3.SmoothDamp without time");

            Ray ray = new Ray(new Vector3(1, 2, 3), new Vector3(0, 0, 5));
            Check(ray.direction.Equals(Vector3.forward) && ray.GetPoint(2.0f).Equals(new Vector3(1, 2, 5)), "Ray normalises its direction");
            ray.direction = Vector3.zero;
            Check(ray.GetPoint(7.0f).Equals(ray.origin), "a zero ray direction stays zero");

            Rect square = new Rect(0, 0, 10, 10);
            Check(!square.Contains(new Vector2(10, 10)) && square.Contains(new Vector2(0, 0)) && square.Contains(new Vector3(5, 5, -100)), "Rect.Contains edges");
            Check(!square.Overlaps(new Rect(10, 0, 5, 5)) && square.Overlaps(new Rect(9, 9, 5, 5)), "Rect.Overlaps is strict");
            Check(!square.Overlaps(new Rect(5, 5, -10, -10)) && square.Overlaps(new Rect(5, 5, -10, -10), true), "Rect.Overlaps allowInverse");
            Check(square.center.Equals(new Vector2(5, 5)) && square.max.Equals(new Vector2(10, 10)) && Rect.zero.Equals(new Rect()), "Rect corners");
            Rect undefined = new Rect(float.NaN, 0, 1, 1);
#pragma warning disable 1718 // the comparison with itself is the point: NaN is unequal to itself
            Check(undefined != undefined && undefined.Equals(undefined), "Rect NaN equality");
#pragma warning restore 1718

            List<int> items = new List<int>(8) {4, 5};
            int[] backing = (int[])NoAllocHelpers.ExtractArrayFromList(items);
            Check(backing != null && backing.Length == 8 && backing[0] == 4 && backing[1] == 5, "the list's backing array");
            Check(NoAllocHelpers.ExtractArrayFromList(null) == null, "no array for a null list");

            Check(Random.Range(5, 5) == 5, "Random.Range with equal bounds");
            for (int i = 0; i < 20; ++i)
            {
                float f = Random.value;
                float r = Random.Range(2.0f, -2.0f);
                int n = Random.Range(-3, 3);
                Check(f >= 0.0f && f <= 1.0f && r >= -2.0f && r <= 2.0f && n >= -3 && n < 3, "Random values within their ranges");
            }
            return string.Join("\n", s_Failures.ToArray());
        }

        // The short smoothing forms: no speed limit, the frame's delta time.
        public static string FrameSmoothing()
        {
            s_Failures = new List<string>();
            float shortVelocity = 1.0f, fullVelocity = 1.0f;
            float shortForm = Mathf.SmoothDamp(0.0f, 1000.0f, ref shortVelocity, 0.3f);
            Check(shortForm == Mathf.SmoothDamp(0.0f, 1000.0f, ref fullVelocity, 0.3f, float.PositiveInfinity, Time.deltaTime) && shortVelocity == fullVelocity, "SmoothDamp over the frame");
            shortVelocity = fullVelocity = 1.0f;
            shortForm = Mathf.SmoothDampAngle(350.0f, 10.0f, ref shortVelocity, 0.3f);
            Check(shortForm == Mathf.SmoothDampAngle(350.0f, 10.0f, ref fullVelocity, 0.3f, float.PositiveInfinity, Time.deltaTime) && shortVelocity == fullVelocity, "SmoothDampAngle over the frame");
            Vector3 shortSpring = Vector3.one, fullSpring = Vector3.one;
            Vector3 shortStep = Vector3.SmoothDamp(Vector3.zero, new Vector3(1000, 0, 0), ref shortSpring, 0.3f);
            Check(shortStep.Equals(Vector3.SmoothDamp(Vector3.zero, new Vector3(1000, 0, 0), ref fullSpring, 0.3f, float.PositiveInfinity, Time.deltaTime)) && shortSpring.Equals(fullSpring), "Vector3.SmoothDamp over the frame");
            return string.Join("\n", s_Failures.ToArray());
        }

        public static Quaternion LookRotation(Vector3 forward) { return Quaternion.LookRotation(forward, Vector3.up); }
        public static float RandomValue() { return Random.value; }
        public static float RandomRange(float min, float max) { return Random.Range(min, max); }
    }

    // Logging through Debug and the logger; Run lists the checks that failed.
    public static class LogChecks
    {
        sealed class Recorder : ILogHandler
        {
            public readonly List<string> Lines = new List<string>();

            public void LogFormat(LogType logType, VuzadEngine.Object context, string format, params object[] args)
            {
                Lines.Add(logType + ":" + string.Format(format, args));
            }

            public void LogException(Exception exception, VuzadEngine.Object context)
            {
                Lines.Add("Exception:" + exception.Message);
            }
        }

        static List<string> s_Failures;

        static void Check(bool holds, string what)
        {
            if (!holds)
                s_Failures.Add(what);
        }

        static string Passed(Logger logger, Recorder recorder)
        {
            recorder.Lines.Clear();
            foreach (LogType type in new[] {LogType.Error, LogType.Assert, LogType.Warning, LogType.Log, LogType.Exception})
                logger.Log(type, "m");
            logger.LogFormat(LogType.Log, null, "{0}-{1}", 1, 2);
            logger.LogException(new InvalidOperationException("x"), null);
            return string.Join(",", recorder.Lines.ToArray());
        }

        public static string Run()
        {
            s_Failures = new List<string>();
            Recorder recorder = new Recorder();
            Logger logger = new Logger(recorder);
            Check(logger.logEnabled && logger.filterLogType == LogType.Log && logger.logHandler == recorder, "a new logger");
            Check(Passed(logger, recorder) == "Error:m,Assert:m,Warning:m,Log:m,Exception:m,Log:1-2,Exception:x", "the default filter passes all");
            logger.filterLogType = LogType.Warning;
            Check(Passed(logger, recorder) == "Error:m,Assert:m,Warning:m,Exception:m,Exception:x", "filter Warning drops logs");
            logger.filterLogType = LogType.Exception;
            Check(Passed(logger, recorder) == "Exception:m,Exception:x", "filter Exception passes only exceptions");
            logger.filterLogType = LogType.Log;
            logger.logEnabled = false;
            Check(Passed(logger, recorder) == "", "a disabled logger passes nothing");

            logger.logEnabled = true;
            CultureInfo culture = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo("de-DE");
                recorder.Lines.Clear();
                logger.Log(LogType.Log, 1.5f);
                logger.Log(LogType.Log, null);
                Check(recorder.Lines.Count == 2 && recorder.Lines[0] == "Log:1.5", "floats format with the invariant culture: " + string.Join(",", recorder.Lines.ToArray()));
                Check(recorder.Lines.Count == 2 && recorder.Lines[1] != "Log:", "a null message has a text");
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = culture;
            }

            bool threw = false;
            try
            {
                new DebugLogHandler().LogException(null, null);
            }
            catch (ArgumentNullException)
            {
                threw = true;
            }
            Check(threw, "the default handler refuses a null exception");

            AssertionException plain = new AssertionException("failed", null);
            AssertionException withUser = new AssertionException("failed", "mine");
            Check(plain.Message == "failed" && withUser.Message == "failed\nmine", "AssertionException message");
            threw = false;
            try
            {
                Assert.Fail("broken", "note");
            }
            catch (AssertionException e)
            {
                threw = e.Message == "broken\nnote";
            }
            Check(threw, "Assert.Fail raises");
            return string.Join("\n", s_Failures.ToArray());
        }

        static bool CallOverridenDebugHandler(Exception exception)
        {
            MethodInfo method = typeof(Debug).GetMethod("CallOverridenDebugHandler", BindingFlags.NonPublic | BindingFlags.Static);
            return (bool)method.Invoke(null, new object[] {exception, null});
        }

        // False with the default handler; after it is replaced the replacement receives the
        // exception and the call answers true. The default handler is put back.
        public static string OverriddenHandler()
        {
            Logger logger = (Logger)Debug.vuzadLogger;
            ILogHandler original = logger.logHandler;
            Exception exception = new InvalidOperationException("handled");
            bool before = CallOverridenDebugHandler(exception);
            Recorder recorder = new Recorder();
            logger.logHandler = recorder;
            bool after;
            try
            {
                after = CallOverridenDebugHandler(exception);
            }
            finally
            {
                logger.logHandler = original;
            }
            return before + " " + after + " " + string.Join(",", recorder.Lines.ToArray());
        }

        public static void LogExceptionThroughDebug() { Debug.LogException(new InvalidOperationException("boom")); }

        // Each goes to the engine log through the default handler.
        public static void LogThroughDebug()
        {
            Debug.Log(1.5f);
            Debug.LogError("bad");
            Debug.LogWarning("careful");
            Debug.LogAssertion("asserted");
            Debug.Log(null);
            Debug.DrawRay(Vector3.zero, Vector3.up, Color.red);
            Debug.DrawLine(Vector3.zero, Vector3.up, Color.red, -1.0f, false);
        }
    }
}
