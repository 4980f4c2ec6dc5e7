using System.Collections.Generic;
using VuzadEngine;
using PictureBook;

namespace PictureBookBench
{
    // The managed loops of AppScriptsBench: a stroke's AddPoint at a given length against the fit
    // and sampling of as many points alone, and the scaler's pixels on one processor and on all.
    public static class AppBenchLoops
    {
        static BrushStrokeDrawer s_Stroke;
        static Color[] s_Source;
        const int kSourceWidth = 2048;
        const int kSourceHeight = 1536;

        static Vector3 PointAt(int i)
        {
            return new Vector3(i * 0.06f, Mathf.Sin(i * 0.1f), 0.0f);
        }

        public static bool SetUp()
        {
            GameObject stroke = new GameObject("Stroke");
            stroke.AddComponent<LineRenderer>();
            s_Stroke = stroke.AddComponent<BrushStrokeDrawer>();
            s_Source = new Color[kSourceWidth * kSourceHeight];
            for (int i = 0; i < s_Source.Length; ++i)
                s_Source[i] = new Color((i & 255) / 255.0f, ((i >> 8) & 255) / 255.0f, 0.5f, 1.0f);
            return s_Stroke != null && s_Stroke.line != null;
        }

        // The stroke holds n - 1 points; each step adds the n-th (a whole refit and resample) and
        // takes it off again.
        public static void AddPointAt(int n, int steps)
        {
            List<Vector3> points = s_Stroke.points;
            if (points.Count != n - 1)
            {
                points.Clear();
                for (int i = 0; i < n - 1; ++i)
                    points.Add(PointAt(i));
            }
            Vector3 last = PointAt(n - 1);
            for (int step = 0; step < steps; ++step)
            {
                s_Stroke.AddPoint(last.x, last.y);
                points.RemoveAt(n - 1);
            }
        }

        // The fit and sliding sampling of n points, as the stroke redraws them, without the line.
        public static void FitAt(int n, int steps)
        {
            List<Vector3> points = new List<Vector3>();
            for (int i = 0; i < n; ++i)
                points.Add(PointAt(i));
            for (int step = 0; step < steps; ++step)
            {
                BezierPath path = new BezierPath();
                path.FitThroughPoints(points, 0.2f);
                path.SampleSliding();
            }
        }

        // A page picture of 2048 x 1536 scaled bilinear into a sheet cell of 600 x 518.
        public static void ScaleOn(int processors, int steps)
        {
            for (int step = 0; step < steps; ++step)
                ThreadedTextureScaler.ScalePixels(s_Source, kSourceWidth, kSourceHeight, 600, 518, true, processors);
        }
    }
}
