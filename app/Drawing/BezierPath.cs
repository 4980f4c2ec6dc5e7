using System.Collections.Generic;
using VuzadEngine;

namespace PictureBook
{
    // The control points of a chain of cubic Bezier segments fitted through a finger's points, and
    // samplers that turn them back into a polyline. Segment i uses control points 3i to 3i + 3.
    public class BezierPath
    {
        const int kStepsPerSegment = 10;
        const float kBandLow = 0.4f;
        const float kBandHigh = 0.6f;
        const float kAdaptiveStopSquared = 0.01f;
        const float kStraightDot = -0.99f;
        const float kCentreGuard = 0.0001f;

        public List<Vector3> controlPoints = new List<Vector3>();
        public int segmentCount;

        public void ReplaceControlPoints(List<Vector3> points)
        {
            controlPoints.Clear();
            controlPoints.AddRange(points);
            segmentCount = (controlPoints.Count - 1) / 3;
        }

        public List<Vector3> GetControlPointList()
        {
            return controlPoints;
        }

        // Each end point with one handle, each interior point with an incoming and an outgoing
        // handle along the chord of its neighbours, scaled by its distance to each neighbour. The
        // interior points themselves are not kept: 2n control points for n points.
        public void FitThroughPoints(List<Vector3> points, float scale)
        {
            controlPoints.Clear();
            int n = points.Count;
            if (n < 2)
                return;
            for (int i = 0; i < n; ++i)
            {
                Vector3 p = points[i];
                if (i == 0)
                {
                    controlPoints.Add(p);
                    controlPoints.Add(p + scale * (points[1] - p));
                }
                else if (i == n - 1)
                {
                    controlPoints.Add(p - scale * (p - points[i - 1]));
                    controlPoints.Add(p);
                }
                else
                {
                    Vector3 tangent = Vector3.Normalize(points[i + 1] - points[i - 1]);
                    controlPoints.Add(p - (scale * tangent) * (p - points[i - 1]).magnitude);
                    controlPoints.Add(p + (scale * tangent) * (points[i + 1] - p).magnitude);
                }
            }
            segmentCount = (controlPoints.Count - 1) / 3;
        }

        // Keeps a point when the one after it lies more than minStepSquared from it and more than
        // minLastSquared from the last kept point, evens out the last kept point, and fits the
        // result from the last point back to the first. With fewer than two kept points there is
        // nothing to even out: the given points are fitted as they are.
        public void ThinAndFit(List<Vector3> points, float minStepSquared, float minLastSquared, float scale)
        {
            int n = points.Count;
            if (n < 2)
                return;
            Stack<Vector3> kept = new Stack<Vector3>();
            kept.Push(points[0]);
            Vector3 candidate = points[1];
            for (int i = 2; i < n; ++i)
            {
                Vector3 p = points[i];
                if ((candidate - p).sqrMagnitude > minStepSquared && (kept.Peek() - p).sqrMagnitude > minLastSquared)
                    kept.Push(candidate);
                candidate = p;
            }
            if (kept.Count < 2)
            {
                FitThroughPoints(points, scale);
                return;
            }
            Vector3 last = candidate;
            Vector3 k = kept.Pop();
            Vector3 j = kept.Peek();
            Vector3 direction = Vector3.Normalize(j - last);
            float toLast = (last - k).magnitude;
            float toBefore = (k - j).magnitude;
            kept.Push(k + direction * ((toBefore - toLast) * 0.5f));
            kept.Push(last);
            FitThroughPoints(new List<Vector3>(kept), scale);
        }

        public Vector3 EvaluateSegment(int segment, float t)
        {
            int first = segment * 3;
            return EvaluateCubic(t, controlPoints[first], controlPoints[first + 1], controlPoints[first + 2], controlPoints[first + 3]);
        }

        public static Vector3 EvaluateCubic(float t, Vector3 a, Vector3 b, Vector3 c, Vector3 d)
        {
            float u = 1.0f - t;
            return (u * u * u) * a + (u * u * 3.0f * t) * b + (t * t * (u * 3.0f)) * c + (t * t * t) * d;
        }

        public List<Vector3> SampleFixed()
        {
            List<Vector3> samples = new List<Vector3>();
            for (int i = 0; i < segmentCount; ++i)
            {
                if (i == 0)
                    samples.Add(EvaluateSegment(0, 0.0f));
                for (int j = 1; j <= kStepsPerSegment; ++j)
                    samples.Add(EvaluateSegment(i, (float)j / kStepsPerSegment));
            }
            return samples;
        }

        // A window of four control points at every control point: the middle band of each window,
        // all of the last one. Starts at the first control point and ends at the last.
        public List<Vector3> SampleSliding()
        {
            List<Vector3> samples = new List<Vector3>();
            int count = controlPoints.Count;
            for (int i = 0; i < count - 3; ++i)
            {
                Vector3 a = controlPoints[i], b = controlPoints[i + 1], c = controlPoints[i + 2], d = controlPoints[i + 3];
                if (i == 0)
                    samples.Add(EvaluateCubic(0.0f, a, b, c, d));
                bool lastWindow = i == count - 4;
                for (int j = 1; j <= kStepsPerSegment; ++j)
                {
                    float t = (float)j / kStepsPerSegment;
                    if (lastWindow || (t >= kBandLow && t <= kBandHigh))
                        samples.Add(EvaluateCubic(t, a, b, c, d));
                }
            }
            return samples;
        }

        public List<Vector3> SampleAdaptive()
        {
            List<Vector3> samples = new List<Vector3>();
            for (int i = 0; i < segmentCount; ++i)
            {
                List<Vector3> segment = SampleSegmentAdaptive(i);
                if (i > 0)
                    segment.RemoveAt(0);
                samples.AddRange(segment);
            }
            return samples;
        }

        public List<Vector3> SampleSegmentAdaptive(int segment)
        {
            List<Vector3> samples = new List<Vector3>();
            samples.Add(EvaluateSegment(segment, 0.0f));
            samples.Add(EvaluateSegment(segment, 1.0f));
            SubdivideSegment(segment, 0.0f, 1.0f, samples, 1);
            return samples;
        }

        // Splits [t0, t1] where its middle bends away from the chord (always at the segment's own
        // middle), inserting the midpoints in parameter order; the number of points inserted.
        public int SubdivideSegment(int segment, float t0, float t1, List<Vector3> samples, int index)
        {
            Vector3 a = EvaluateSegment(segment, t0);
            Vector3 b = EvaluateSegment(segment, t1);
            if ((a - b).sqrMagnitude < kAdaptiveStopSquared)
                return 0;
            float tm = (t0 + t1) * 0.5f;
            Vector3 m = EvaluateSegment(segment, tm);
            float dot = Vector3.Dot(Vector3.Normalize(a - m), Vector3.Normalize(b - m));
            if (dot > kStraightDot || System.Math.Abs(tm - 0.5f) < kCentreGuard)
            {
                int left = SubdivideSegment(segment, t0, tm, samples, index);
                samples.Insert(index + left, m);
                int right = SubdivideSegment(segment, tm, t1, samples, index + left + 1);
                return left + 1 + right;
            }
            return 0;
        }
    }
}
