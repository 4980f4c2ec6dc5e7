using System.Collections.Generic;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The fit, its samplers and the thinning fit on small point sets.
    public static class BezierChecks
    {
        static List<Vector3> Points(int count)
        {
            List<Vector3> points = new List<Vector3>();
            for (int i = 0; i < count; ++i)
                points.Add(new Vector3(i * 0.5f, (i % 3) * 0.25f - (i % 2), 0.0f));
            return points;
        }

        // Fewer than two points keep the segment count and give no control points and no
        // samples; two give P0, P0 + s(P1 - P0), P1 - s(P1 - P0), P1 and eleven samples from P0 to
        // P1; n give 2n control points, (2n - 1) / 3 segments and 6n - 1 samples from P0 to Pn-1.
        public static string FitsAndSlidingSamples()
        {
            for (int n = 0; n <= 9; ++n)
            {
                List<Vector3> points = Points(n);
                BezierPath path = new BezierPath();
                path.segmentCount = 7;
                path.FitThroughPoints(points, 0.2f);
                List<Vector3> samples = path.SampleSliding();
                List<Vector3> control = path.GetControlPointList();
                if (n < 2)
                {
                    if (control.Count != 0 || path.segmentCount != 7 || samples.Count != 0)
                        return n + " points: " + control.Count + " control points, " + path.segmentCount + " segments, " + samples.Count + " samples";
                    continue;
                }
                if (control.Count != 2 * n || path.segmentCount != (2 * n - 1) / 3)
                    return n + " points: " + control.Count + " control points, " + path.segmentCount + " segments";
                if (samples.Count != 6 * n - 1)
                    return n + " points: " + samples.Count + " samples";
                if (!Same(samples[0], points[0]) || !Same(samples[samples.Count - 1], points[n - 1]))
                    return n + " points: samples from " + Text(samples[0]) + " to " + Text(samples[samples.Count - 1]);
            }
            List<Vector3> two = new List<Vector3> { new Vector3(0.0f, 0.0f, 0.0f), new Vector3(1.0f, 2.0f, 0.0f) };
            BezierPath line = new BezierPath();
            line.FitThroughPoints(two, 0.2f);
            Vector3 step = 0.2f * (two[1] - two[0]);
            List<Vector3> c = line.GetControlPointList();
            if (!Same(c[0], two[0]) || !Same(c[1], two[0] + step) || !Same(c[2], two[1] - step) || !Same(c[3], two[1]))
                return "two points: control points " + Text(c[0]) + " " + Text(c[1]) + " " + Text(c[2]) + " " + Text(c[3]);
            List<Vector3> s = line.SampleSliding();
            for (int j = 1; j <= 10; ++j)
                if (!Same(s[j], BezierPath.EvaluateCubic(j / 10.0f, c[0], c[1], c[2], c[3])))
                    return "two points: sample " + j + " is " + Text(s[j]);
            return "";
        }

        // Three points: P0, P0's outgoing handle, P1's two handles, P2's incoming handle, P2.
        // A point equal to its predecessor has an incoming handle equal to itself; one whose two
        // neighbours coincide has both handles on itself.
        public static string HandlesFollowTheirNeighbours()
        {
            Vector3 a = new Vector3(0.0f, 0.0f, 0.0f), b = new Vector3(1.0f, 1.0f, 0.0f), d = new Vector3(2.0f, 0.0f, 0.0f);
            BezierPath path = new BezierPath();
            path.FitThroughPoints(new List<Vector3> { a, b, d }, 0.2f);
            List<Vector3> c = path.GetControlPointList();
            Vector3 tangent = Vector3.Normalize(d - a);
            string order = First(Expect(Same(c[0], a) && Same(c[5], d), "the ends are not the first and last control points"),
                                 Expect(Same(c[1], a + 0.2f * (b - a)), "P0's handle is " + Text(c[1])),
                                 Expect(Same(c[2], b - (0.2f * tangent) * (b - a).magnitude), "P1's incoming handle is " + Text(c[2])),
                                 Expect(Same(c[3], b + (0.2f * tangent) * (d - b).magnitude), "P1's outgoing handle is " + Text(c[3])),
                                 Expect(Same(c[4], d - 0.2f * (d - b)), "P2's handle is " + Text(c[4])));
            if (order != "")
                return order;
            path.FitThroughPoints(new List<Vector3> { a, b, b, d }, 0.2f);
            if (!Same(path.GetControlPointList()[4], b))
                return "a repeated point's incoming handle is " + Text(path.GetControlPointList()[4]);
            path.FitThroughPoints(new List<Vector3> { a, b, a }, 0.2f);
            c = path.GetControlPointList();
            return Expect(Same(c[2], b) && Same(c[3], b), "coinciding neighbours give handles " + Text(c[2]) + " " + Text(c[3]));
        }

        // Fixed sampling: nothing without segments, 11 points from the start with one. Adaptive:
        // a straight segment longer than 0.1 splits once into three points, a shorter one keeps its
        // two ends.
        public static string FixedAndAdaptiveSamples()
        {
            BezierPath path = new BezierPath();
            if (path.SampleFixed().Count != 0)
                return "fixed sampling without segments is not empty";
            path.FitThroughPoints(new List<Vector3> { Vector3.zero, new Vector3(1.0f, 0.0f, 0.0f) }, 0.2f);
            List<Vector3> fixedSamples = path.SampleFixed();
            if (fixedSamples.Count != 11 || !Same(fixedSamples[0], Vector3.zero))
                return "fixed sampling of one segment gives " + fixedSamples.Count + " points from " + Text(fixedSamples[0]);
            List<Vector3> straight = path.SampleAdaptive();
            if (straight.Count != 3 || !Same(straight[1], path.EvaluateSegment(0, 0.5f)))
                return "a straight segment samples into " + straight.Count + " points";
            path.FitThroughPoints(new List<Vector3> { Vector3.zero, new Vector3(0.05f, 0.0f, 0.0f) }, 0.2f);
            return Expect(path.SampleAdaptive().Count == 2, "a short segment samples into " + path.SampleAdaptive().Count + " points");
        }

        // The thinning fit runs from the last point back to the first; with fewer than two kept
        // points (two points, or every middle point thinned away) it fits the points as given.
        public static string ThinningFitsBackwardsAndKeepsShortInput()
        {
            List<Vector3> points = Points(6);
            BezierPath path = new BezierPath();
            path.ThinAndFit(points, 0.0f, 0.0f, 0.2f);
            List<Vector3> c = path.GetControlPointList();
            if (!Same(c[0], points[5]) || !Same(c[c.Count - 1], points[0]))
                return "the thinning fit runs from " + Text(c[0]) + " to " + Text(c[c.Count - 1]);
            BezierPath plain = new BezierPath();
            foreach (List<Vector3> input in new List<Vector3>[] { Points(2), points })
            {
                plain.FitThroughPoints(input, 0.2f);
                path.ThinAndFit(input, 1000.0f, 1000.0f, 0.2f);
                if (!Same(path.GetControlPointList(), plain.GetControlPointList()))
                    return input.Count + " points thinned to one are not fitted as given";
            }
            return "";
        }
    }
}
