using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Threading;
using VuzadEngine;
using VuzadSamples;
using static VuzadSamplesTests.SampleReport;

namespace VuzadSamplesTests
{
    // The checks that need no running tween: the names table, argument tables, identifiers,
    // easing curves and paths.
    public static class TweenTableChecks
    {
        public static void RunAll()
        {
            Check("KeyTextsAreChosenOnceWithinTheirRules", NamesTable);
            Check("AnEmptyListBuildsAnEmptyTableAndAnOddOneNone", BuiltTables);
            Check("WholeAndDoubleNumbersBecomeFloatsInTheCallersTable", CleanedNumbers);
            Check("MixedCaseKeysAreFoundAndTwoCasesCollide", CleanedKeys);
            Check("KeysFoldTheSameUnderATurkishLocale", TurkishLocale);
            Check("TweenIdsAreNewUuidTexts", TweenIds);
            Check("EasingCurvesGiveTheirValues", EasingValues);
            Check("KindsOutsideTheCurvesHaveNoEvaluator", KindsWithoutCurves);
            Check("TwoPointPathsAreStraightAndUniform", TwoPointPaths);
            Check("ClosedPathsWrapTheirPadding", ClosedPaths);
            Check("PathsAreMeasuredWithTwentySegmentsAPoint", MeasuredSegments);
            Check("OnePointAndNegativeFractionsHaveNoSection", PathsWithoutSections);
        }

        static List<string> Texts(Type table)
        {
            List<string> texts = new List<string>();
            foreach (FieldInfo field in table.GetFields(BindingFlags.Public | BindingFlags.Static))
                if (field.IsLiteral && field.FieldType == typeof(string))
                    texts.Add((string)field.GetRawConstantValue());
            return texts;
        }

        static string LowerAndDistinct(string what, List<string> texts)
        {
            HashSet<string> seen = new HashSet<string>();
            foreach (string text in texts)
            {
                if (text.Length == 0 || text != text.ToLowerInvariant())
                    return what + " text '" + text + "' is not lower case";
                if (!seen.Add(text))
                    return what + " text '" + text + "' is used twice";
            }
            return "";
        }

        static string NamesTable()
        {
            List<string> keys = Texts(typeof(TweenKeys));
            List<string> derived = new List<string>();
            foreach (string callback in new[] {TweenKeys.OnStart, TweenKeys.OnUpdate, TweenKeys.OnComplete})
            {
                derived.Add(TweenKeys.CallbackTarget(callback));
                derived.Add(TweenKeys.CallbackParams(callback));
            }
            List<string> allKeys = new List<string>(keys);
            allKeys.AddRange(derived);
            return All(LowerAndDistinct("key", allKeys),
                       LowerAndDistinct("kind", Texts(typeof(TweenKind))),
                       LowerAndDistinct("method", Texts(typeof(TweenMethod))),
                       Expect(TweenKind.Colour == TweenKeys.Colour && TweenMethod.Colour == TweenKeys.Colour, "the colour texts differ"),
                       Expect(TweenKind.Scale == TweenKeys.Scale && TweenMethod.Scale == TweenKeys.Scale, "the scale texts differ"),
                       Expect(TweenMethod.Position == TweenKeys.Position && TweenMethod.Rotation == TweenKeys.Rotation, "the position or rotation texts differ"),
                       Expect(TweenMethod.To == TweenKeys.To, "the to texts differ"),
                       Expect(TweenKeys.CallbackTarget(TweenKeys.OnStart) == TweenKeys.OnStart + TweenKeys.Target &&
                              TweenKeys.CallbackParams(TweenKeys.OnStart) == TweenKeys.OnStart + TweenKeys.ParamsSuffix, "callback keys are not joined"));
        }

        static string BuiltTables()
        {
            TweenArguments empty = TweenArguments.BuildArguments();
            Note("odd list begins");
            TweenArguments odd = TweenArguments.BuildArguments("x", 1.0f, "y");
            Note("odd list ends");
            TweenArguments pairs = TweenArguments.BuildArguments("x", 1.0f, "name", "n");
            return All(Expect(empty != null && empty.Count == 0, "the empty list gave no empty table"),
                       Expect(odd == null, "the odd list gave a table"),
                       Expect(pairs != null && pairs.Count == 2 && (float)pairs["x"] == 1.0f && (string)pairs["name"] == "n", "the pairs are not in the table"));
        }

        static string CleanedNumbers()
        {
            Hashtable caller = new Hashtable();
            caller["X"] = 2;
            caller["delay"] = 0.5;
            caller["name"] = "kept";
            TweenArguments cleaned = TweenArguments.CleanArguments(caller);
            return All(Expect(caller["X"] is float && (float)caller["X"] == 2.0f, "the caller's whole number is " + caller["X"].GetType().Name),
                       Expect(caller["delay"] is float && (float)caller["delay"] == 0.5f, "the caller's double is " + caller["delay"].GetType().Name),
                       Expect(cleaned["x"] is float && (float)cleaned["x"] == 2.0f, "the cleaned table has no float under x"),
                       Expect(!cleaned.ContainsKey("X") && caller.ContainsKey("X"), "the caller's key was changed, or the cleaned one was not"),
                       Expect((string)cleaned["name"] == "kept", "a text was changed"));
        }

        static string CleanedKeys()
        {
            Hashtable caller = new Hashtable();
            caller["EaSing"] = "QuadIn";
            TweenArguments cleaned = TweenArguments.CleanArguments(caller);
            Hashtable twice = new Hashtable();
            twice["Delay"] = 1.0f;
            twice["delay"] = 2.0f;
            string collided = "two cases of one key did not collide";
            try
            {
                TweenArguments.CleanArguments(twice);
            }
            catch (ArgumentException)
            {
                collided = "";
            }
            return All(Expect(cleaned.ContainsKey(TweenKeys.Easing) && (string)cleaned[TweenKeys.Easing] == "QuadIn", "the mixed-case key is not found"), collided);
        }

        static string TurkishLocale()
        {
            CultureInfo before = Thread.CurrentThread.CurrentCulture;
            try
            {
                Thread.CurrentThread.CurrentCulture = new CultureInfo("tr-TR");
                Hashtable caller = new Hashtable();
                caller["PITCH"] = 1.0f;
                caller["ID"] = "i";
                TweenArguments cleaned = TweenArguments.CleanArguments(caller);
                return All(Expect("PITCH".ToLower() != "pitch", "the locale folds I to i: nothing is shown"),
                           Expect(cleaned.ContainsKey(TweenKeys.Pitch) && cleaned.ContainsKey(TweenKeys.Id), "a key with an I is lost"));
            }
            finally
            {
                Thread.CurrentThread.CurrentCulture = before;
            }
        }

        static string TweenIds()
        {
            HashSet<string> ids = new HashSet<string>();
            for (int i = 0; i < 100; ++i)
            {
                string id = HashtableTweenEngine.GenerateTweenId();
                if (id.Length != 36 || id[8] != '-' || id[13] != '-' || id[18] != '-' || id[23] != '-' || id[14] != '4')
                    return "'" + id + "' is not a version-4 UUID text";
                foreach (char c in id.Replace("-", ""))
                    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
                        return "'" + id + "' has a digit that is not lower-case hexadecimal";
                if (!ids.Add(id))
                    return "'" + id + "' came twice";
            }
            return "";
        }

        struct Case
        {
            public EasingKind kind;
            public float start, end, fraction, expected;
            public float tolerance;
            public Case(EasingKind kind, float start, float end, float fraction, float expected, float tolerance = 0.0f)
            {
                this.kind = kind;
                this.start = start;
                this.end = end;
                this.fraction = fraction;
                this.expected = expected;
                this.tolerance = tolerance;
            }
        }

        static string EasingValues()
        {
            List<Case> cases = new List<Case>
            {
                new Case(EasingKind.QuadIn, 10, 20, 0.5f, 12.5f),
                new Case(EasingKind.QuadOut, 10, 20, 0.5f, 17.5f),
                new Case(EasingKind.QuadInOut, 10, 20, 0.5f, 15.0f),
                new Case(EasingKind.ExpoIn, 10, 20, 0.0f, 10.0f + 10.0f / 1024.0f, 1e-5f),
                new Case(EasingKind.ExpoOut, 10, 20, 1.0f, 10.0f + 10.0f * 1023.0f / 1024.0f, 1e-5f),
                new Case(EasingKind.Spring, 10, 20, -1.0f, 10.0f),
                new Case(EasingKind.Spring, 10, 20, 0.0f, 10.0f),
                new Case(EasingKind.Spring, 10, 20, 1.0f, 20.0f),
                new Case(EasingKind.Spring, 10, 20, 2.0f, 20.0f),
                new Case(EasingKind.Linear, 10, 20, -1.0f, 10.0f),
                new Case(EasingKind.Linear, 10, 20, 0.25f, 12.5f),
                new Case(EasingKind.Linear, 10, 20, 2.0f, 20.0f),
                new Case(EasingKind.CubicIn, 10, 20, 2.0f, 90.0f),
                new Case(EasingKind.BounceOut, 10, 20, 0.5f, 10.0f + 0.765625f * 10.0f, 1e-5f),
                new Case(EasingKind.BounceOut, 10, 20, 1.0f, 20.0f, 1e-5f),
                new Case(EasingKind.QuadIn, 20, 10, 0.5f, 17.5f),
                new Case(EasingKind.CircIn, 10, 20, 1.5f, float.NaN),
                new Case(EasingKind.CircOut, 10, 20, -0.5f, float.NaN),
            };
            foreach (EasingKind elastic in new[] {EasingKind.ElasticIn, EasingKind.ElasticOut, EasingKind.ElasticInOut})
            {
                cases.Add(new Case(elastic, 10, 20, 0.0f, 10.0f));
                cases.Add(new Case(elastic, 10, 20, 1.0f, 20.0f));
            }
            for (int kind = 0; kind < 32; ++kind)
                foreach (float t in new[] {0.0f, 0.25f, 0.5f, 0.75f, 1.0f})
                    cases.Add(new Case((EasingKind)kind, 3, 3, t, 3.0f));
            List<string> wrong = new List<string>();
            foreach (Case c in cases)
            {
                float value = EasingCurves.CurveOf(c.kind)(c.start, c.end, c.fraction);
                bool holds = float.IsNaN(c.expected) ? float.IsNaN(value)
                                                     : c.tolerance == 0.0f ? value == c.expected : Math.Abs(value - c.expected) <= c.tolerance;
                if (!holds)
                    wrong.Add(c.kind + "(" + Text(c.start) + ", " + Text(c.end) + ", " + Text(c.fraction) + ") = " + Text(value) + ", not " + Text(c.expected));
            }
            return string.Join("; ", wrong.ToArray());
        }

        static string KindsWithoutCurves()
        {
            return All(Expect(EasingCurves.CurveOf(EasingKind.Punch) == null && EasingCurves.CurveOf((EasingKind)(-1)) == null, "32 or -1 has a curve"),
                       Expect(EasingCurves.CurveOf((EasingKind)16) != null && EasingCurves.CurveOf((EasingKind)31) != null, "16 or 31 has no curve"));
        }

        static string Near(Vector3 actual, Vector3 expected, float tolerance, string what)
        {
            return Expect(Vector3.Distance(actual, expected) <= tolerance, what + " is " + actual + ", not " + expected);
        }

        static string TwoPointPaths()
        {
            Vector3 p = new Vector3(1, 2, 3), q = new Vector3(4, 6, 3);
            Vector3[] padded = HashtableTweenEngine.PadControlPoints(new[] {p, q});
            return All(Expect(padded.Length == 4, "padding gave " + padded.Length + " points"),
                       Near(padded[0], 2 * p - q, 0, "the first padding point"), Near(padded[1], p, 0, "the first point"),
                       Near(padded[2], q, 0, "the second point"), Near(padded[3], 2 * q - p, 0, "the last padding point"),
                       Near(HashtableTweenEngine.PathPointAt(new[] {p, q}, 0.5f), (p + q) * 0.5f, 1e-5f, "the point at 0.5"),
                       Near(HashtableTweenEngine.PathPointAt(new[] {p, q}, 0.25f), p + (q - p) * 0.25f, 1e-5f, "the point at 0.25"),
                       Near(HashtableTweenEngine.PathPointAt(new[] {p, q}, 1.0f), q, 1e-5f, "the point at 1"),
                       Expect(Math.Abs(HashtableTweenEngine.MeasurePathLength(new[] {p, q}) - 5.0f) <= 1e-4f,
                              "the length is " + Text(HashtableTweenEngine.MeasurePathLength(new[] {p, q}))));
        }

        // The polyline length through `segments` equal steps of the fraction.
        static float PolylineLength(Vector3[] path, int segments)
        {
            float length = 0.0f;
            Vector3 previous = HashtableTweenEngine.PathPointAt(path, 0.0f);
            for (int i = 1; i <= segments; ++i)
            {
                Vector3 current = HashtableTweenEngine.PathPointAt(path, (float)i / segments);
                length += Vector3.Distance(previous, current);
                previous = current;
            }
            return length;
        }

        static string MeasuredSegments()
        {
            List<string> wrong = new List<string>();
            foreach (int count in new[] {4, 10})
            {
                Vector3[] path = new Vector3[count];
                for (int i = 0; i < count; ++i)
                    path[i] = new Vector3(i, i % 2 == 0 ? 0.0f : 3.0f, 0.0f);
                float measured = HashtableTweenEngine.MeasurePathLength(path);
                if (measured != PolylineLength(path, 20 * count) || measured == PolylineLength(path, 20 * count - 1))
                    wrong.Add(count + " points measure " + Text(measured) + ", " + (20 * count) + " segments give " + Text(PolylineLength(path, 20 * count)));
            }
            return string.Join("; ", wrong.ToArray());
        }

        static string ClosedPaths()
        {
            Vector3 a = new Vector3(0, 0, 0), b = new Vector3(2, 0, 0), c = new Vector3(1, 2, 0);
            Vector3[] padded = HashtableTweenEngine.PadControlPoints(new[] {a, b, c, a});
            Vector3[] open = HashtableTweenEngine.PadControlPoints(new[] {a, b, c});
            return All(Near(padded[0], c, 0, "the closed path's first padding point"), Near(padded[5], b, 0, "the closed path's last padding point"),
                       Near(open[0], 2 * a - b, 0, "the open path's first padding point"), Near(open[4], 2 * c - b, 0, "the open path's last padding point"),
                       Near(new CatmullRomPath(padded).Evaluate(1.0f / 3.0f), b, 1e-5f, "the closed path at its second point"));
        }

        static string Throws(Func<Vector3> evaluate, string what)
        {
            try
            {
                evaluate();
            }
            catch (IndexOutOfRangeException)
            {
                return "";
            }
            return what + " has a section";
        }

        static string PathsWithoutSections()
        {
            Vector3[] two = {new Vector3(0, 0, 0), new Vector3(1, 0, 0)};
            return All(Throws(() => HashtableTweenEngine.PathPointAt(new[] {Vector3.one}, 0.5f), "a one-point path"),
                       Throws(() => HashtableTweenEngine.PathPointAt(two, -0.5f), "a negative fraction"),
                       Near(HashtableTweenEngine.PathPointAt(two, 1.5f), new Vector3(1.5f, 0, 0), 1e-5f, "the fraction 1.5"));
        }

        // Handle-mode traces of a 4-point and a 10-point path, between notes: one error per
        // sample segment.
        public static void TraceHandles()
        {
            foreach (int count in new[] {4, 10})
            {
                Vector3[] points = new Vector3[count];
                for (int i = 0; i < count; ++i)
                    points[i] = new Vector3(i, i % 2, 0);
                Note("trace " + count + " begins");
                HashtableTweenEngine.TracePathHandle(points);
                Note("trace " + count + " ends");
            }
            Note("trace empty begins");
            HashtableTweenEngine.TracePathHandle(new Vector3[0]);
            Note("trace empty ends");
        }
    }
}
