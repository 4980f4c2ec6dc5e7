using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using VuzadEngine;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Measures the editor's frame in which a stroke ends (the finger lifted: the page as shown is
    // kept at that frame's end, for a quit) against the ordinary frames of the drawing before it,
    // in one run: the wall time from each frame's update to the next, every frame waited for at
    // its end (one pixel read back), so that each frame's time holds its own drawing and not the
    // frames queued before it, as a display's pace holds them. After `strokes` strokes it prints
    // "app-note bench NAME VALUE" lines: the median of the stroke-end frames and of the ordinary
    // frames (those of a held finger after its first few), in milliseconds.
    public class StrokeEndBenchProbe : MonoBehaviour
    {
        public int strokes = 8;
        const int kSettledFrames = 3;
        readonly Stopwatch m_Clock = Stopwatch.StartNew();
        readonly List<double> m_StrokeEnds = new List<double>();
        readonly List<double> m_Ordinary = new List<double>();
        double m_Last = -1.0;
        bool m_EndedLast;
        bool m_HeldLast;
        int m_HeldFrames;
        bool m_Reported;

        void Start()
        {
            StartCoroutine(WaitForEveryFrame());
        }

        IEnumerator WaitForEveryFrame()
        {
            Texture2D pixel = new Texture2D(1, 1);
            while (true)
            {
                yield return new WaitForEndOfFrame();
                pixel.ReadPixels(new Rect(0, 0, 1, 1), 0, 0);
            }
        }

        void Update()
        {
            double now = m_Clock.Elapsed.TotalMilliseconds;
            if (m_Last >= 0.0)
            {
                if (m_EndedLast)
                    m_StrokeEnds.Add(now - m_Last);
                else if (m_HeldLast && m_HeldFrames > kSettledFrames)
                    m_Ordinary.Add(now - m_Last);
            }
            m_Last = now;
            bool ended = Input.GetMouseButtonUp(0);
            bool held = Input.GetMouseButton(0) && !ended;
            m_HeldFrames = held ? m_HeldFrames + 1 : 0;
            m_EndedLast = ended;
            m_HeldLast = held;
            if (!m_Reported && m_StrokeEnds.Count == strokes)
            {
                m_Reported = true;
                Note("bench stroke-ends " + m_StrokeEnds.Count);
                Note("bench stroke-end-frame-ms " + Ms(Median(m_StrokeEnds)));
                Note("bench ordinary-frame-ms " + Ms(Median(m_Ordinary)));
            }
        }

        static double Median(List<double> values)
        {
            if (values.Count == 0)
                return -1.0;
            List<double> sorted = new List<double>(values);
            sorted.Sort();
            return sorted[sorted.Count / 2];
        }

        static string Ms(double value)
        {
            return value.ToString("0.000", CultureInfo.InvariantCulture);
        }
    }
}
