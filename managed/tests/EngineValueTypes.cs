using System;
using System.Collections.Generic;
using VuzadEngine;

namespace ScriptingTests
{
    // The plain members of the engine's value types, checked in managed code; Run lists the
    // checks that failed, one per line (empty when all hold).
    public static class ValueTypeChecks
    {
        static List<string> s_Failures;

        static void Check(bool holds, string what)
        {
            if (!holds)
                s_Failures.Add(what);
        }

        static bool Throws(Action action)
        {
            try
            {
                action();
                return false;
            }
            catch (IndexOutOfRangeException)
            {
                return true;
            }
        }

        public static string Run()
        {
            s_Failures = new List<string>();

            Color32 bytes = new Color(0.5f, 1.2f, -0.1f, 1.0f);
            Check(bytes.r == 127 && bytes.g == 255 && bytes.b == 0 && bytes.a == 255, "Color32 from Color clamps and truncates");
            Check(((Color32)new Color(float.NaN, 0, 0, 0)).r == 0, "Color32 from NaN is 0");
            Color back = bytes;
            Check(back.r == 127 / 255.0f && back.g == 1.0f && back.a == 1.0f, "Color from Color32 divides by 255");
            Check(new Color(1.0f, 0.5f, 0.0f).a == 1.0f, "three-float Color has alpha 1");
            Check(Color.Lerp(Color.black, Color.white, 2.0f).Equals(Color.white), "Color.Lerp clamps t above 1");
            Check(Color.Lerp(Color.black, Color.white, -1.0f).Equals(Color.black), "Color.Lerp clamps t below 0");
            Check(new Color(0.2f, 0.7f, 0.4f, 5.0f).maxColorComponent == 0.7f, "maxColorComponent ignores alpha");
            Color near = new Color(0.5f, 0.5f, 0.5f + 1e-6f, 1.0f);
            Check(near == new Color(0.5f, 0.5f, 0.5f, 1.0f) && !near.Equals(new Color(0.5f, 0.5f, 0.5f, 1.0f)), "Color == is approximate, Equals exact");
            Check(new Color(float.NaN, float.NaN, float.NaN, float.NaN).Equals(new Color(float.NaN, float.NaN, float.NaN, float.NaN)), "Color NaN Equals");

            Bounds box = new Bounds(new Vector3(1, 2, 3), new Vector3(2, 4, 6));
            Check(box.extents.Equals(new Vector3(1, 2, 3)) && box.min.Equals(Vector3.zero) && box.max.Equals(new Vector3(2, 4, 6)), "Bounds centre and size");
            box.SetMinMax(new Vector3(1, 1, 1), new Vector3(0, 0, 0));
            Check(box.size.Equals(new Vector3(-1, -1, -1)), "Bounds.SetMinMax keeps a negative size");
            Bounds shifted = new Bounds(new Vector3(1e-6f, 0, 0), Vector3.one);
            Bounds origin = new Bounds(Vector3.zero, Vector3.one);
            Check(shifted == origin && !shifted.Equals(origin), "Bounds == is approximate, Equals exact");
            Check(!origin.Equals((object)new Vector3()), "Bounds.Equals of another boxed struct");
            Bounds grown = origin;
            grown.Encapsulate(new Vector3(2, 0, 0));
            Check(grown.min.Equals(new Vector3(-0.5f, -0.5f, -0.5f)) && grown.max.Equals(new Vector3(2, 0.5f, 0.5f)), "Bounds.Encapsulate");

            Matrix4x4 columns = new Matrix4x4(new Vector4(1, 2, 3, 4), new Vector4(5, 6, 7, 8), new Vector4(9, 10, 11, 12), new Vector4(13, 14, 15, 16));
            Check(columns.m10 == 2 && columns.m01 == 5 && columns.m33 == 16 && columns[1, 0] == 2 && columns[4] == 5, "Matrix4x4 columns");
            Check(columns.GetColumn(2).Equals(new Vector4(9, 10, 11, 12)), "Matrix4x4.GetColumn");
            Check(Throws(() => columns.GetColumn(4)) && Throws(() => columns.GetColumn(-1)), "Matrix4x4.GetColumn out of range");
            Check(Matrix4x4.identity.MultiplyPoint(new Vector3(3, -4, 5)).Equals(new Vector3(3, -4, 5)), "identity transforms a point to itself");
            Matrix4x4 translate = Matrix4x4.identity;
            translate.m03 = 10;
            translate.m33 = 2;
            Check(translate.MultiplyPoint(new Vector3(2, 4, 6)).Equals(new Vector3(6, 2, 3)), "MultiplyPoint divides by the last row");
            Check(translate.MultiplyPoint3x4(new Vector3(2, 4, 6)).Equals(new Vector3(12, 4, 6)), "MultiplyPoint3x4 ignores the last row");
            Matrix4x4 negativeZero = Matrix4x4.zero;
            negativeZero.m21 = -0.0f;
            Check(negativeZero.Equals(Matrix4x4.zero), "Matrix4x4 +0 and -0 are equal");
            Matrix4x4 notANumber = Matrix4x4.identity;
            notANumber.m12 = float.NaN;
            Check(!notANumber.Equals(notANumber), "Matrix4x4 with NaN is unequal to itself");

            Quaternion quarterTurn = new Quaternion(0, 0, (float)Math.Sqrt(0.5), (float)Math.Sqrt(0.5));
            Vector3 turned = quarterTurn * new Vector3(1, 0, 0);
            Check(turned == new Vector3(0, 1, 0), "Quaternion rotates a point");
            Check((Quaternion.identity * quarterTurn).Equals(quarterTurn), "identity product");
            Check((quarterTurn * quarterTurn) == new Quaternion(0, 0, 1, 0), "Hamilton product");

            Vector3 vector = new Vector3(1, 2);
            Check(vector.z == 0 && vector[1] == 2 && Throws(() => { float unused = vector[3]; }), "Vector3 components and indexer");
            Check(new Vector3(0.0f, -0.0f, 0.0f).GetHashCode() == Vector3.zero.GetHashCode(), "both zeros hash alike");
            Check(new Vector3(0, 0, 1e-6f) == Vector3.zero && !new Vector3(0, 0, 1e-6f).Equals(Vector3.zero), "Vector3 == is approximate");
            Check(new Vector3(3, 0, 4).normalized.Equals(new Vector3(0.6f, 0, 0.8f)) && new Vector3(1e-6f, 0, 0).normalized.Equals(Vector3.zero), "Vector3.normalized");
            Check(new Vector2Int(1, 2) + new Vector2Int(3, 4) == new Vector2Int(4, 6) && new Vector3Int(1, 2, 3).z == 3, "integer vectors");
            Check(new BoundsInt(1, 2, 3, 4, 5, 6).max == new Vector3Int(5, 7, 9), "BoundsInt.max");
            Check(new Rect(1, 2, 3, 4).xMax == 4 && new Rect(1, 2, 3, 4).Contains(new Vector2(2, 3)) && new RectInt(1, 2, 3, 4).yMax == 6, "rects");

            LayerMask mask = 0x50;
            Check((int)mask == 0x50 && mask.value == 0x50, "LayerMask conversions");
            Check(new PropertyName(7) == new PropertyName(new PropertyName(7)), "PropertyName by id");
            VuzadEngine.Rendering.SphericalHarmonicsL2 sh = new VuzadEngine.Rendering.SphericalHarmonicsL2();
            sh[2, 8] = 3.0f;
            Check(sh[2, 8] == 3.0f && sh != new VuzadEngine.Rendering.SphericalHarmonicsL2(), "SphericalHarmonicsL2 indexer");

            return string.Join("\n", s_Failures.ToArray());
        }
    }

    // The native-backed engine classes as scripts make them.
    public static class EngineClassChecks
    {
        public static AnimationCurve UnsortedCurve()
        {
            return new AnimationCurve(new Keyframe(2.0f, 1.0f), new Keyframe(0.0f, 5.0f, 0.5f, -0.5f));
        }

        public static AnimationCurve EmptyCurve() { return new AnimationCurve(); }
        public static Gradient NewGradient() { return new Gradient(); }
        public static RectOffset NewRectOffset() { return new RectOffset(1, 2, 3, 4); }

        // Edges read back through the accessors: left, right, top, bottom, horizontal, vertical.
        public static string Edges(RectOffset offset)
        {
            return offset.left + " " + offset.right + " " + offset.top + " " + offset.bottom + " " + offset.horizontal + " " + offset.vertical;
        }

        // The left edge, or the exception's class and parameter name.
        public static string LeftOrException(RectOffset offset)
        {
            try
            {
                return offset.left.ToString();
            }
            catch (ArgumentNullException e)
            {
                return e.GetType().Name + " " + e.ParamName;
            }
        }

        // Curves and gradients made apart from the same keys are equal by the engine's comparison,
        // keys are read back by index and a missing key raises. Lists the checks that failed.
        public static string CompareAndRead()
        {
            List<string> failures = new List<string>();
            AnimationCurve curve = UnsortedCurve();
            AnimationCurve twin = UnsortedCurve();
            if (!curve.Equals(twin) || !curve.Equals((object)twin) || curve.Equals(new AnimationCurve()) || curve.Equals((object)new Gradient()))
                failures.Add("curve equality");
            if (curve.length != 2 || curve[1].time != 2.0f || curve.GetKey(0).value != 5.0f)
                failures.Add("curve keys");
            if (curve.Evaluate(-1.0f) != 5.0f || curve.Evaluate(3.0f) != 1.0f)
                failures.Add("curve evaluation");
            try
            {
                curve.GetKey(2);
                failures.Add("a missing key does not raise");
            }
            catch (IndexOutOfRangeException e)
            {
                if (e.Message != "GetKey")
                    failures.Add("missing key message " + e.Message);
            }
            Gradient gradient = new Gradient();
            Gradient other = new Gradient();
            if (!gradient.Equals(other) || gradient.GetHashCode() == other.GetHashCode() || gradient.Equals((object)curve) || gradient.Equals(null))
                failures.Add("gradient equality");
            return string.Join("\n", failures.ToArray());
        }

        // Makes objects of the three classes and drops them, then lets the finalizers run.
        public static void DropAndFinalize(int count)
        {
            for (int i = 0; i < count; ++i)
            {
                new AnimationCurve(new Keyframe(i, i));
                new Gradient();
                new RectOffset(i, i, i, i);
            }
            GC.Collect();
            GC.WaitForPendingFinalizers();
        }
    }
}
