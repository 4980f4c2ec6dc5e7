using System.Collections;
using System.Collections.Generic;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using System.Reflection;
using System.Text;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Measures the editor's frame while a finger draws on a page that already holds `strokes`
    // finished strokes. A second into the scene it draws the finished strokes again from stored
    // points (each a short wandering line of the page, the same for every run); the host script then
    // holds a finger down and moves it every frame. After `settleFrames` frames of the held finger it
    // measures `measureFrames` frames: the time every thread of the process spent on a processor
    // (the software rasteriser's threads apart from the rest, and each thread name's own), and the
    // wall time. At the end it writes what the last frame draws into "EditorFrame.txt" of the
    // persistent data folder (the strokes' smoothed points and widths in pixels, the visible UI
    // triangles with their textures' identities and sizes) for a bare program to draw the same, and
    // prints "app-note bench NAME VALUE" lines.
    public class EditorFrameBenchProbe : MonoBehaviour
    {
        public int strokes = 10;
        public int settleFrames = 15;
        public int measureFrames = 60;
        const int kPointsPerStroke = 24;
        const float kStep = 0.09f;
        const float kStrokeWidth = 0.2f;

        void Start()
        {
            StartCoroutine(MakePage());
        }

        IEnumerator MakePage()
        {
            yield return new WaitForSeconds(1.0f);
            DrawingBoard board = DrawingBoard.Instance;
            System.Random random = new System.Random(158);
            for (int s = 0; s < strokes; ++s)
                board.RecreateStroke(StrokePoints(random), 0.1f + 0.8f * (float)random.NextDouble(), 0.3f, 0.6f, 1.0f, kStrokeWidth, kStrokeWidth);
            Note("bench strokes-ready " + board.strokeCount);
            yield return StartCoroutine(Measure());
        }

        // A line of the page (world units: the page spans about x -3.9..3.9, y -2.4..3.4) that
        // turns a little at every point.
        static List<Vector3> StrokePoints(System.Random random)
        {
            List<Vector3> points = new List<Vector3>();
            float x = -3.4f + 6.8f * (float)random.NextDouble(), y = -2.0f + 5.0f * (float)random.NextDouble();
            float angle = 6.2832f * (float)random.NextDouble();
            for (int i = 0; i < kPointsPerStroke; ++i)
            {
                points.Add(new Vector3(x, y, 0.0f));
                angle += 0.5f * ((float)random.NextDouble() - 0.5f);
                x = Mathf.Clamp(x + kStep * Mathf.Cos(angle), -3.8f, 3.8f);
                y = Mathf.Clamp(y + kStep * Mathf.Sin(angle), -2.3f, 3.3f);
            }
            return points;
        }

        // The window: from the end of one frame to the end of the frame measureFrames later, each
        // end read back (one pixel of the screen), so that the rasteriser has finished every frame
        // drawn before it when the threads' times are read.
        IEnumerator Measure()
        {
            while (!Input.GetMouseButton(0))
                yield return null;
            for (int i = 0; i < settleFrames; ++i)
                yield return null;
            Texture2D pixel = new Texture2D(1, 1);
            yield return new WaitForEndOfFrame();
            pixel.ReadPixels(new Rect(0, 0, 1, 1), 0, 0);
            long engineStart, rasterStart;
            Dictionary<string, long> threadsStart = new Dictionary<string, long>();
            ThreadTimes(out engineStart, out rasterStart, threadsStart);
            Stopwatch clock = Stopwatch.StartNew();
            for (int i = 0; i < measureFrames; ++i)
                yield return null;
            yield return new WaitForEndOfFrame();
            pixel.ReadPixels(new Rect(0, 0, 1, 1), 0, 0);
            long engine, raster;
            Dictionary<string, long> threads = new Dictionary<string, long>();
            ThreadTimes(out engine, out raster, threads);
            clock.Stop();
            bool held = Input.GetMouseButton(0);
            Note("bench engine-ms-per-frame " + Ms((engine - engineStart) / 1e6 / measureFrames));
            Note("bench raster-ms-per-frame " + Ms((raster - rasterStart) / 1e6 / measureFrames));
            Note("bench wall-ms-per-frame " + Ms(clock.Elapsed.TotalMilliseconds / measureFrames));
            Note("bench held-throughout " + held);
            foreach (KeyValuePair<string, long> thread in threads)
            {
                long before;
                threadsStart.TryGetValue(thread.Key, out before);
                Note("bench thread-ms-per-frame " + thread.Key.Replace(' ', '_') + " " + Ms((thread.Value - before) / 1e6 / measureFrames));
            }
            string file = Path.Combine(Application.persistentDataPath, "EditorFrame.txt");
            File.WriteAllText(file, DescribeFrame());
            Note("bench frame-file " + file);
        }

        static string Ms(double value)
        {
            return value.ToString("0.000", CultureInfo.InvariantCulture);
        }

        // Nanoseconds on a processor of every thread of the process: those of the software
        // rasteriser ("llvmpipe-N") and all the others.
        internal static void ThreadTimes(out long engine, out long raster)
        {
            ThreadTimes(out engine, out raster, null);
        }

        // The same, also adding each thread's time to its name's entry when byName is given.
        static void ThreadTimes(out long engine, out long raster, Dictionary<string, long> byName)
        {
            engine = 0;
            raster = 0;
            foreach (string task in Directory.GetDirectories("/proc/self/task"))
            {
                try
                {
                    string name = File.ReadAllText(task + "/comm").Trim();
                    long onCpu = long.Parse(File.ReadAllText(task + "/schedstat").Split(' ')[0], CultureInfo.InvariantCulture);
                    if (byName != null)
                    {
                        string key = name.StartsWith("llvmpipe", System.StringComparison.Ordinal) ? "llvmpipe" : name;
                        long sum;
                        byName.TryGetValue(key, out sum);
                        byName[key] = sum + onCpu;
                    }
                    if (name.StartsWith("llvmpipe", System.StringComparison.Ordinal))
                        raster += onCpu;
                    else
                        engine += onCpu;
                }
                catch (IOException)
                {
                    // The thread ended between the listing and the read.
                }
            }
        }

        // What the frame draws, in pixels from the bottom left, in drawing order: the page canvas's
        // graphics, the strokes in their sorting order, then the other canvases' graphics.
        string DescribeFrame()
        {
            StringBuilder text = new StringBuilder();
            text.Append("size ").Append(Screen.width).Append(' ').Append(Screen.height).Append('\n');
            List<Graphic> graphics = new List<Graphic>();
            foreach (Graphic graphic in Object.FindObjectsOfType<Graphic>())
                if (graphic.isActiveAndEnabled && graphic.canvas != null && !graphic.canvasRenderer.cull)
                    graphics.Add(graphic);
            graphics.Sort((a, b) => a.canvas.rootCanvas.sortingOrder != b.canvas.rootCanvas.sortingOrder
                                        ? a.canvas.rootCanvas.sortingOrder.CompareTo(b.canvas.rootCanvas.sortingOrder)
                                        : a.depth.CompareTo(b.depth));
            int next = 0;
            for (; next < graphics.Count && graphics[next].canvas.rootCanvas.sortingOrder < 0; ++next)
                DescribeGraphic(graphics[next], text);
            DescribeStrokes(text);
            for (; next < graphics.Count; ++next)
                DescribeGraphic(graphics[next], text);
            return text.ToString();
        }

        static void DescribeStrokes(StringBuilder text)
        {
            DrawingBoard board = DrawingBoard.Instance;
            Camera camera = Camera.main;
            float pixelsPerUnit = Screen.height / (2.0f * camera.orthographicSize);
            List<BrushStrokeDrawer> drawers = new List<BrushStrokeDrawer>();
            foreach (Transform child in board.contentParent)
            {
                BrushStrokeDrawer drawer = child.GetComponent<BrushStrokeDrawer>();
                if (drawer != null)
                    drawers.Add(drawer);
            }
            drawers.Sort((a, b) => a.sortingOrder.CompareTo(b.sortingOrder));
            foreach (BrushStrokeDrawer drawer in drawers)
            {
                BezierPath path = new BezierPath();
                path.FitThroughPoints(drawer.points, 0.2f);
                List<Vector3> samples = path.SampleSliding();
                if (samples.Count < 2)
                    continue;
                text.Append(drawer == board.currentStroke ? "current" : "stroke");
                Color c = drawer.color;
                text.Append(' ').Append(Num(c.r)).Append(' ').Append(Num(c.g)).Append(' ').Append(Num(c.b)).Append(' ').Append(Num(c.a));
                text.Append(' ').Append(Num(drawer.startWidth * pixelsPerUnit)).Append(' ').Append(samples.Count);
                foreach (Vector3 sample in samples)
                {
                    Vector3 screen = camera.WorldToScreenPoint(sample);
                    text.Append(' ').Append(Num(screen.x)).Append(' ').Append(Num(screen.y));
                }
                text.Append('\n');
            }
        }

        // The graphic's triangles as its canvas renderer receives them (its own mesh, then every
        // mesh modifier of its object), those with any visible corner, with its texture's size.
        static void DescribeGraphic(Graphic graphic, StringBuilder text)
        {
            VertexHelper helper = new VertexHelper();
            MethodInfo populate = graphic.GetType().GetMethod("OnPopulateMesh", BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic, null,
                                                             new[] { typeof(VertexHelper) }, null);
            populate.Invoke(graphic, new object[] { helper });
            List<Component> modifiers = new List<Component>();
            graphic.GetComponents(typeof(IMeshModifier), modifiers);
            foreach (Component modifier in modifiers)
                ((IMeshModifier)modifier).ModifyMesh(helper);
            List<UIVertex> stream = new List<UIVertex>();
            helper.GetTriangleStream(stream);
            Canvas root = graphic.canvas.rootCanvas;
            Camera camera = root.worldCamera != null ? root.worldCamera : Camera.main;
            float alpha = graphic.canvasRenderer.GetColor().a;
            StringBuilder corners = new StringBuilder();
            int kept = 0;
            for (int t = 0; t + 2 < stream.Count; t += 3)
            {
                if (alpha * System.Math.Max(stream[t].color.a, System.Math.Max(stream[t + 1].color.a, stream[t + 2].color.a)) <= 0.0f)
                    continue;
                for (int k = 0; k < 3; ++k)
                {
                    UIVertex vertex = stream[t + k];
                    Vector3 screen = camera.WorldToScreenPoint(graphic.transform.TransformPoint(vertex.position));
                    corners.Append(' ').Append(Num(screen.x)).Append(' ').Append(Num(screen.y)).Append(' ').Append(Num(vertex.uv0.x)).Append(' ')
                        .Append(Num(vertex.uv0.y)).Append(' ').Append(Num(alpha * vertex.color.a / 255.0f));
                }
                ++kept;
            }
            if (kept == 0)
                return;
            Texture texture = graphic.mainTexture;
            text.Append("ui ").Append(texture != null ? texture.GetInstanceID() : 0).Append(' ').Append(texture != null ? texture.width : 1).Append(' ')
                .Append(texture != null ? texture.height : 1).Append(' ').Append(3 * kept).Append(corners).Append('\n');
        }

        static string Num(float value)
        {
            return value.ToString("0.###", CultureInfo.InvariantCulture);
        }
    }
}
