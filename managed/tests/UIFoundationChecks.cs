using System;
using System.Collections.Generic;
using System.Text;
using System.Threading;
using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    public class TestGraphic : Graphic
    {
    }

    public class TestLayoutElement : LayoutElement
    {
    }

    // A size provider with settable answers.
    public class TestSizeProvider : MonoBehaviour, ILayoutSizeProvider
    {
        public float m_Preferred = -1;
        public int m_Priority;

        public void ComputeHorizontalSizes() { }
        public void ComputeVerticalSizes() { }
        public float minWidth { get { return -1; } }
        public float preferredWidth { get { return m_Preferred; } }
        public float flexibleWidth { get { return -1; } }
        public float minHeight { get { return -1; } }
        public float preferredHeight { get { return -1; } }
        public float flexibleHeight { get { return -1; } }
        public int layoutPriority { get { return m_Priority; } }
    }

    // A layout group stand-in: sizes itself from nothing and arranges nothing, but records every
    // sweep that reaches it as "<object>:<sweep>".
    public class TestLayoutGroup : MonoBehaviour, IChildLayoutDriver, ILayoutSizeProvider
    {
        public static readonly StringBuilder s_Log = new StringBuilder();

        void Note(string sweep)
        {
            s_Log.Append(gameObject.name).Append(':').Append(sweep).Append(' ');
        }

        public void ComputeHorizontalSizes() { Note("ch"); }
        public void ComputeVerticalSizes() { Note("cv"); }
        public void DriveHorizontal() { Note("dh"); }
        public void DriveVertical() { Note("dv"); }
        public float minWidth { get { return -1; } }
        public float preferredWidth { get { return -1; } }
        public float flexibleWidth { get { return -1; } }
        public float minHeight { get { return -1; } }
        public float preferredHeight { get { return -1; } }
        public float flexibleHeight { get { return -1; } }
        public int layoutPriority { get { return 0; } }
    }

    public static class UIFoundationChecks
    {
        static string Name(Exception e)
        {
            return e.GetType().Name;
        }

        static string V(Vector2 v)
        {
            return v.x + "," + v.y;
        }

        static string V(Vector3 v)
        {
            return v.x + "," + v.y + "," + v.z;
        }

        static string V(Vector4 v)
        {
            return v.x + "," + v.y + "," + v.z + "," + v.w;
        }

        static UIVertex Vertex(float x, byte shade)
        {
            UIVertex v = UIVertex.simpleVert;
            v.position = new Vector3(x, 0, 0);
            v.color = new Color32(shade, shade, shade, 255);
            v.uv2 = new Vector2(7, 7);
            v.uv3 = new Vector2(8, 8);
            return v;
        }

        static string Indices(VertexHelper vh)
        {
            List<UIVertex> stream = new List<UIVertex>();
            vh.GetTriangleStream(stream);
            StringBuilder text = new StringBuilder();
            foreach (UIVertex v in stream)
                text.Append(v.position.x).Append(' ');
            return text.ToString().TrimEnd();
        }

        // "<new counts>|<defaults of the short AddVertex>|<quad after four vertices>|<stream twice>|
        // <triangle stream over four vertices and six indices>|<vertex stream>|<after release>"
        public static string VertexHelperBasics()
        {
            VertexHelper vh = new VertexHelper();
            vh.Clear();
            string answer = vh.vertexCount + " " + vh.indexCount;

            vh.AddVertex(new Vector3(1, 2, 3), new Color32(1, 2, 3, 4), new Vector2(5, 6));
            UIVertex read = new UIVertex();
            vh.ReadVertex(ref read, 0);
            answer += "|" + V(read.uv1) + " " + V(read.normal) + " " + V(read.tangent) + " " + V(read.uv0);

            for (int i = 1; i < 4; i++)
                vh.AddVertex(new Vector3(i, 0, 0), new Color32(0, 0, 0, 255), Vector2.zero);
            vh.AddTriangle(0, 1, 2);
            vh.AddTriangle(2, 3, 0);
            vh.AddQuad(new[] { Vertex(10, 1), Vertex(11, 2), Vertex(12, 3), Vertex(13, 4) });
            UIVertex quadCorner = new UIVertex();
            vh.ReadVertex(ref quadCorner, 5);
            answer += "|" + vh.vertexCount + " " + Indices(vh) + " " + V(quadCorner.uv2) + " " + V(quadCorner.uv3) + " " + quadCorner.color.r;

            VertexHelper two = new VertexHelper();
            for (int i = 0; i < 4; i++)
                two.AddVertex(new Vector3(i, 0, 0), new Color32(0, 0, 0, 255), Vector2.zero);
            two.AddTriangle(0, 1, 2);
            two.AddTriangle(2, 3, 0);
            List<UIVertex> stream = new List<UIVertex>();
            two.GetTriangleStream(stream);
            two.GetTriangleStream(stream);
            answer += "|" + stream.Count + " " + stream[3].position.x + " " + stream[5].position.x;

            List<UIVertex> six = new List<UIVertex>();
            for (int i = 0; i < 6; i++)
                six.Add(Vertex(20 + i, 9));
            two.AddTriangleStream(six);
            answer += "|" + two.vertexCount + " " + two.indexCount + " " + Indices(two);

            // The records replace the vertices; the indices are appended unchanged.
            two.AddVertexStream(new List<UIVertex> { Vertex(30, 1), Vertex(31, 1) }, new List<int> { 1, 0, 1 });
            answer += "|" + two.vertexCount + " " + two.indexCount;

            two.Dispose();
            answer += "|" + two.vertexCount + " " + two.indexCount;
            two.AddVertex(Vector3.one, new Color32(), Vector2.zero);
            return answer + " " + two.vertexCount;
        }

        // A helper of that many vertices filled into a mesh: "ok" or the failure's type.
        public static string FillMesh(int vertices)
        {
            VertexHelper vh = new VertexHelper();
            for (int i = 0; i < vertices; i++)
                vh.AddVertex(Vector3.zero, new Color32(), Vector2.zero);
            Mesh mesh = new Mesh();
            try
            {
                vh.FillMesh(mesh);
                return "ok";
            }
            catch (ArgumentException e)
            {
                return Name(e);
            }
            finally
            {
                vh.Dispose();
            }
        }

        // "<split, lists pre-filled>|<index out of range>|<read out of range>"
        public static string Streams()
        {
            List<UIVertex> verts = new List<UIVertex> { Vertex(1, 10), Vertex(2, 20), Vertex(3, 30) };
            List<Vector3> positions = new List<Vector3> { Vector3.one, Vector3.one, Vector3.one, Vector3.one, Vector3.one };
            List<Color32> colors = new List<Color32>();
            List<Vector2> uv0 = new List<Vector2>(), uv1 = new List<Vector2>(), uv2 = new List<Vector2>(), uv3 = new List<Vector2>();
            List<Vector3> normals = new List<Vector3>();
            List<Vector4> tangents = new List<Vector4>();
            List<int> indices = new List<int> { 9, 9, 9, 9, 9, 9, 9 };
            CanvasRenderer.SplitVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices);
            string answer = positions.Count + " " + V(positions[2]) + " " + colors[1].r + " " + V(uv2[0]) + " " + V(uv3[2]) + " " + V(normals[0]) + " " +
                            V(tangents[1]) + " " + string.Join(",", indices);
            CanvasRenderer.SplitVertexStreamsOnly(new List<UIVertex> { Vertex(5, 50) }, positions, colors, uv0, uv1, uv2, uv3, normals, tangents);
            answer += " " + positions.Count + " " + indices.Count;

            try
            {
                CanvasRenderer.CreateVertexStream(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, new List<int> { 0, 1 });
                answer += "|none";
            }
            catch (ArgumentException e)
            {
                answer += "|" + Name(e) + " " + verts.Count;
            }
            try
            {
                UIVertex v = new UIVertex();
                new VertexHelper().ReadVertex(ref v, 0);
                answer += "|none";
            }
            catch (ArgumentOutOfRangeException e)
            {
                answer += "|" + Name(e);
            }
            return answer;
        }

        // Bytes allocated by 1,000 rebuilds of one quad read back as a triangle stream, after warm-up.
        public static long VertexHelperAllocation()
        {
            VertexHelper vh = new VertexHelper();
            UIVertex[] quad = { Vertex(0, 1), Vertex(1, 1), Vertex(2, 1), Vertex(3, 1) };
            List<UIVertex> stream = new List<UIVertex>();
            long allocated = 0;
            for (int pass = 0; pass < 2; pass++)
            {
                long before = GC.GetAllocatedBytesForCurrentThread();
                for (int i = 0; i < 1000; i++)
                {
                    vh.Clear();
                    vh.AddQuad(quad);
                    vh.GetTriangleStream(stream);
                    vh.AddTriangleStream(stream);
                }
                allocated = GC.GetAllocatedBytesForCurrentThread() - before;
            }
            vh.Dispose();
            return allocated;
        }

        static string C(Color c)
        {
            return c.r + "," + c.g + "," + c.b + "," + c.a;
        }

        // "<alpha at 0.5>|<rgb at 0.5>|<all at 2>|<float at 0.25>|<without target>|<with target>"
        public static string Tweens()
        {
            ColorTween alpha = new ColorTween { startColor = new Color(1, 0, 0, 1), targetColor = new Color(0, 1, 0, 0), tweenMode = ColorTweenChannels.Alpha };
            ColorTween rgb = alpha;
            rgb.tweenMode = ColorTweenChannels.RGB;
            ColorTween all = alpha;
            all.tweenMode = ColorTweenChannels.All;
            FloatTween number = new FloatTween { startValue = 2, targetValue = 6, duration = 1 };
            string answer = C(alpha.ValueAt(0.5f)) + "|" + C(rgb.ValueAt(0.5f)) + "|" + C(all.ValueAt(2.0f)) + "|" + number.ValueAt(0.25f);

            StringBuilder received = new StringBuilder();
            number.TweenValue(0.5f);
            answer += "|" + number.ValidTarget() + received;
            number.AddOnChangedCallback(value => received.Append(value).Append(';'));
            number.AddOnChangedCallback(value => received.Append(value * 10).Append(';'));
            number.TweenValue(0.5f);
            alpha.AddOnChangedCallback(value => received.Append(value.a).Append(';'));
            alpha.TweenValue(0.25f);
            return answer + "|" + number.ValidTarget() + " " + received;
        }

        // "<on an active object>|<disabled>|<inactive object>|<destroyed, through the kept reference>"
        public static string Behaviour(TestGraphic graphic)
        {
            string answer = graphic.IsActive() + " " + graphic.IsDestroyed();
            graphic.enabled = false;
            answer += "|" + graphic.IsActive();
            graphic.enabled = true;
            graphic.gameObject.SetActive(false);
            answer += "|" + graphic.IsActive();
            graphic.gameObject.SetActive(true);
            Object.DestroyImmediate(graphic);
            return answer + "|" + graphic.IsDestroyed();
        }

        // "<twice added>|<other canvas empty, shared>|<after removing the last>|<empty canvas>"
        public static string Graphics(Canvas canvas, Canvas other, TestGraphic a, TestGraphic b)
        {
            GraphicRegistry.AddGraphic(canvas, a);
            GraphicRegistry.AddGraphic(canvas, a);
            GraphicRegistry.AddGraphic(canvas, b);
            string answer = GraphicRegistry.GraphicsOf(canvas).Count.ToString();
            IList<Graphic> empty = GraphicRegistry.GraphicsOf(other);
            answer += "|" + empty.Count + " " + empty.IsReadOnly;
            GraphicRegistry.RemoveGraphic(canvas, a);
            answer += "|" + (GraphicRegistry.GraphicsOf(canvas)[0] == b);
            GraphicRegistry.RemoveGraphic(canvas, b);
            answer += " " + ReferenceEquals(GraphicRegistry.GraphicsOf(canvas), empty);
            GraphicRegistry.AddGraphic(null, a);
            GraphicRegistry.RemoveGraphic(null, a);
            return answer + "|" + GraphicRegistry.GraphicsOf(other).Count;
        }

        // "<scale 0 on the child, read on the root>|<order 40000>|<managed SetMaterial>"
        public static string CanvasFaces(Canvas root, Canvas nested, CanvasRenderer renderer, CanvasGroup group)
        {
            nested.scaleFactor = 0;
            string answer = root.scaleFactor.ToString("R") + " " + ReferenceEquals(nested.rootCanvas, root);
            root.sortingOrder = 40000;
            answer += "|" + root.sortingOrder;
            renderer.materialCount = 0;
            renderer.SetMaterial(null, null);
            answer += "|" + renderer.materialCount;
            renderer.SetMaterial(null, 1);
            return answer + "|" + group.AcceptsRaycastAt(Vector2.zero, null);
        }

        static int s_Raised;

        static void CountRaise()
        {
            Interlocked.Increment(ref s_Raised);
        }

        // Four threads add and remove their own handlers at once; afterwards one handler added
        // before them is the only one left.
        public static int ConcurrentSubscription()
        {
            s_Raised = 0;
            Canvas.WillRenderCanvases kept = CountRaise;
            Canvas.willRenderCanvases += kept;
            Thread[] threads = new Thread[4];
            for (int t = 0; t < threads.Length; t++)
            {
                threads[t] = new Thread(() =>
                {
                    for (int i = 0; i < 2000; i++)
                    {
                        Canvas.WillRenderCanvases mine = CountRaise;
                        Canvas.willRenderCanvases += mine;
                        Canvas.willRenderCanvases -= mine;
                    }
                });
                threads[t].Start();
            }
            foreach (Thread thread in threads)
                thread.Join();
            Canvas.UpdateCanvasesNow();
            Canvas.willRenderCanvases -= kept;
            Canvas.UpdateCanvasesNow();
            return s_Raised;
        }

        // "<local point of a screen point>|<rect behind the ray's start>|<mirrored on x>|<swapped>"
        public static string RectConversions(RectTransform rect)
        {
            rect.position = new Vector3(10, 20, 5);
            Vector2 local;
            bool hit = RectTransformUtility.ScreenPointToLocalPointInRectangle(rect, new Vector2(13, 24), null, out local);
            string answer = hit + " " + V(local);
            rect.position = new Vector3(10, 20, -100);
            hit = RectTransformUtility.ScreenPointToLocalPointInRectangle(rect, new Vector2(13, 24), null, out local);
            answer += "|" + hit + " " + V(local) + " " + V(RectTransformUtility.WorldToScreenPoint(null, new Vector3(1, 2, 3)));

            rect.anchorMin = new Vector2(0.2f, 0.1f);
            rect.anchorMax = new Vector2(0.7f, 0.9f);
            rect.pivot = new Vector2(0.25f, 0.5f);
            rect.anchoredPosition = new Vector2(4, 6);
            RectTransformUtility.MirrorLayoutOnAxis(rect, 0, false, false);
            answer += "|" + V(rect.anchorMin) + " " + V(rect.anchorMax) + " " + V(rect.pivot) + " " + V(rect.anchoredPosition);
            rect.sizeDelta = new Vector2(30, 40);
            RectTransformUtility.SwapLayoutAxes(rect, true, false);
            return answer + "|" + V(rect.sizeDelta) + " " + V(rect.pivot) + " " + V(rect.anchorMin);
        }

        static string Sizes(RectTransform rect)
        {
            return LayoutUtility.MinSizeOf(rect, 0) + " " + LayoutUtility.PreferredSizeOf(rect, 0) + " " + LayoutUtility.FlexibleSizeOf(rect, 0);
        }

        // min, preferred and flexible width: "<element 1 at 120, provider 0 at 80>|<both at 1, then
        // the provider at 130>|<element at -1>|<element min 150>|<element disabled>|<source>"
        public static string ResolvedSizes(RectTransform rect, TestLayoutElement element, TestSizeProvider provider)
        {
            element.preferredWidth = 120;
            provider.m_Preferred = 80;
            provider.m_Priority = 0;
            string answer = Sizes(rect);
            provider.m_Priority = 1;
            answer += "|" + Sizes(rect);
            provider.m_Preferred = 130;
            answer += " " + Sizes(rect);
            provider.m_Preferred = 80;
            element.preferredWidth = -1;
            answer += "|" + Sizes(rect);
            element.minWidth = 150;
            element.preferredWidth = 120;
            element.flexibleWidth = 2;
            answer += "|" + Sizes(rect);
            element.enabled = false;
            answer += "|" + Sizes(rect);
            element.enabled = true;
            ILayoutSizeProvider source;
            float value = LayoutUtility.ResolveLayoutProperty(rect, e => e.preferredWidth, 0, out source);
            return answer + "|" + value + " " + ReferenceEquals(source, element);
        }

        // Two rebuilders for different roots whose hash codes happen to be equal: "<equal> <both
        // queued>"; a rebuilder for the same root is equal and refused.
        public static string RebuilderIdentity(RectTransform a, RectTransform b)
        {
            System.Reflection.BindingFlags flags = System.Reflection.BindingFlags.Instance | System.Reflection.BindingFlags.NonPublic;
            System.Reflection.MethodInfo initialize = typeof(LayoutRebuilder).GetMethod("Initialize", flags);
            System.Reflection.FieldInfo hash = typeof(LayoutRebuilder).GetField("m_RootHash", flags);
            LayoutRebuilder first = new LayoutRebuilder();
            LayoutRebuilder second = new LayoutRebuilder();
            LayoutRebuilder same = new LayoutRebuilder();
            initialize.Invoke(first, new object[] { a });
            initialize.Invoke(second, new object[] { b });
            initialize.Invoke(same, new object[] { a });
            hash.SetValue(second, hash.GetValue(first));
            string answer = first.Equals(second) + " " + CanvasUpdateRegistry.TryRegisterForLayoutRebuild(first) + CanvasUpdateRegistry.TryRegisterForLayoutRebuild(second);
            answer += " " + first.Equals(same) + CanvasUpdateRegistry.TryRegisterForLayoutRebuild(same);
            Canvas.UpdateCanvasesNow();
            return answer;
        }

        static string TakeLayout()
        {
            string text = TestLayoutGroup.s_Log.ToString().TrimEnd();
            TestLayoutGroup.s_Log.Length = 0;
            return text;
        }

        // root (group) <- middle (group) <- leaf (no driver): many requests from below give one
        // pass over the whole chain; "<pass>|<after disabling the middle group>|<a rect without
        // driver or parent group>|<layout now>"
        public static string LayoutRoots(RectTransform root, RectTransform middle, RectTransform leaf, TestLayoutGroup middleGroup, RectTransform lonely)
        {
            TakeLayout();
            for (int i = 0; i < 5; i++)
                LayoutRebuilder.RequestLayoutRebuild(leaf);
            LayoutRebuilder.RequestLayoutRebuild(middle);
            LayoutRebuilder.RequestLayoutRebuild(root);
            Canvas.UpdateCanvasesNow();
            string answer = TakeLayout();
            middleGroup.enabled = false;
            LayoutRebuilder.RequestLayoutRebuild(leaf);
            Canvas.UpdateCanvasesNow();
            answer += "|" + TakeLayout();
            LayoutRebuilder.RequestLayoutRebuild(lonely);
            Canvas.UpdateCanvasesNow();
            answer += "|" + TakeLayout();
            middleGroup.enabled = true;
            LayoutRebuilder.RebuildLayoutNow(middle);
            return answer + "|" + TakeLayout();
        }
    }
}

namespace ScriptingTests
{
    // A UI component that records the engine messages it overrides.
    public class HookRecorder : UIBehaviour
    {
        public static readonly StringBuilder s_Log = new StringBuilder();

        public static string Take()
        {
            string text = s_Log.ToString().TrimEnd();
            s_Log.Length = 0;
            return text;
        }

        protected override void OnEnable() { s_Log.Append("enable "); }
        protected override void OnDisable() { s_Log.Append("disable "); }
        protected override void OnBeforeTransformParentChanged() { s_Log.Append("beforeParent "); }
        protected override void OnTransformParentChanged() { s_Log.Append("parent "); }
    }
}
