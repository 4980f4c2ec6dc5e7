using VuzadEngine;

namespace VuzadSamples
{
    // A path tween's spline: a copy of the padded control points it was made from.
    public class CatmullRomPath
    {
        public readonly Vector3[] points;

        public CatmullRomPath(Vector3[] padded)
        {
            points = (Vector3[])padded.Clone();
        }

        public Vector3 Evaluate(float fraction)
        {
            return HashtableTweenEngine.EvaluatePath(points, fraction);
        }
    }

    // The path utilities: a uniform Catmull-Rom spline through the points, padded with one made-up
    // point at each end (the neighbour mirrored, or the wrapped neighbour of a closed path).
    public partial class HashtableTweenEngine
    {
        // Samples per path point when a path is measured or drawn.
        const int kSamplesPerPoint = 20;
        internal const string kGizmoMode = "gizmos";
        internal const string kHandleMode = "handles";
        internal const string kPathHandlesMessage = "Path handles cannot be drawn while the player runs.";

        // The path with a control point before and after it. One point pads to (2p, p, zero):
        // such a path has no section.
        public static Vector3[] PadControlPoints(Vector3[] path)
        {
            int n = path.Length;
            Vector3[] padded = new Vector3[n + 2];
            System.Array.Copy(path, 0, padded, 1, n);
            padded[0] = padded[1] + (padded[1] - padded[2]);
            padded[n + 1] = padded[n] + (padded[n] - padded[n - 1]);
            if (padded[1] == padded[n])
            {
                padded[0] = padded[n - 1];
                padded[n + 1] = padded[2];
            }
            return padded;
        }

        // The spline point at the fraction; sections are of equal fraction width. A fraction
        // above 1 extrapolates the last section; a negative one or a path of one point has no
        // section and ends with an index error.
        public static Vector3 EvaluatePath(Vector3[] pts, float t)
        {
            int sections = pts.Length - 3;
            int k = Mathf.Min(Mathf.FloorToInt(sections * t), sections - 1);
            float u = sections * t - k;
            Vector3 a = pts[k], b = pts[k + 1], c = pts[k + 2], d = pts[k + 3];
            return 0.5f * ((-a + 3.0f * b - 3.0f * c + d) * (u * u * u) + (2.0f * a - 5.0f * b + 4.0f * c - d) * (u * u) + (-a + c) * u + 2.0f * b);
        }

        public static Vector3 PathPointAt(Vector3[] path, float fraction)
        {
            return EvaluatePath(PadControlPoints(path), fraction);
        }

        // The length of the spline's polyline through 20 samples per path point.
        public static float MeasurePathLength(Vector3[] path)
        {
            Vector3[] pts = PadControlPoints(path);
            Vector3 previous = EvaluatePath(pts, 0.0f);
            int samples = kSamplesPerPoint * path.Length;
            float length = 0.0f;
            for (int i = 1; i <= samples; ++i)
            {
                Vector3 current = EvaluatePath(pts, (float)i / samples);
                length += Vector3.Distance(previous, current);
                previous = current;
            }
            return length;
        }

        // The spline sampled as for measuring: gizmo lines in gizmo mode, one error per segment in
        // handle mode, nothing in any other mode.
        internal static void TracePathSegments(Vector3[] points, Color colour, string mode)
        {
            Vector3[] pts = PadControlPoints(points);
            Vector3 previous = EvaluatePath(pts, 0.0f);
            Gizmos.color = colour;
            int samples = kSamplesPerPoint * points.Length;
            for (int i = 1; i <= samples; ++i)
            {
                Vector3 current = EvaluatePath(pts, (float)i / samples);
                if (mode == kGizmoMode)
                    Gizmos.DrawLine(current, previous);
                else if (mode == kHandleMode)
                    Debug.LogError(kPathHandlesMessage);
                previous = current;
            }
        }

        // The world positions of the transforms.
        internal static Vector3[] PositionsOf(Transform[] transforms)
        {
            Vector3[] points = new Vector3[transforms.Length];
            for (int i = 0; i < transforms.Length; ++i)
                points[i] = transforms[i].position;
            return points;
        }

        // Draws the points (a transform array gives its positions) unless there are none: the
        // common start of the path and line families.
        static void TraceIfAny(Vector3[] points, Color colour, string mode, System.Action<Vector3[], Color, string> draw)
        {
            if (points.Length > 0)
                draw(points, colour, mode);
        }

        static void TraceIfAny(Transform[] transforms, Color colour, string mode, System.Action<Vector3[], Color, string> draw)
        {
            if (transforms.Length > 0)
                draw(PositionsOf(transforms), colour, mode);
        }

        static void TraceIfAny(Vector3[] points, Color colour, string mode) { TraceIfAny(points, colour, mode, TracePathSegments); }
        static void TraceIfAny(Transform[] transforms, Color colour, string mode) { TraceIfAny(transforms, colour, mode, TracePathSegments); }

        public static void TracePath(Vector3[] path) { TraceIfAny(path, TweenDefaults.Colour, kGizmoMode); }
        public static void TracePath(Vector3[] path, Color colour) { TraceIfAny(path, colour, kGizmoMode); }
        public static void TracePath(Transform[] path) { TraceIfAny(path, TweenDefaults.Colour, kGizmoMode); }
        public static void TracePath(Transform[] path, Color colour) { TraceIfAny(path, colour, kGizmoMode); }
        public static void TracePathGizmo(Vector3[] path) { TraceIfAny(path, TweenDefaults.Colour, kGizmoMode); }
        public static void TracePathGizmo(Vector3[] path, Color colour) { TraceIfAny(path, colour, kGizmoMode); }
        public static void TracePathGizmo(Transform[] path) { TraceIfAny(path, TweenDefaults.Colour, kGizmoMode); }
        public static void TracePathGizmo(Transform[] path, Color colour) { TraceIfAny(path, colour, kGizmoMode); }
        public static void TracePathHandle(Vector3[] path) { TraceIfAny(path, TweenDefaults.Colour, kHandleMode); }
        public static void TracePathHandle(Vector3[] path, Color colour) { TraceIfAny(path, colour, kHandleMode); }
        public static void TracePathHandle(Transform[] path) { TraceIfAny(path, TweenDefaults.Colour, kHandleMode); }
        public static void TracePathHandle(Transform[] path, Color colour) { TraceIfAny(path, colour, kHandleMode); }
    }
}
