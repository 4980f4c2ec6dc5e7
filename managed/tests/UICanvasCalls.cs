using System;
using System.Collections.Generic;
using VuzadEngine;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Managed callers of the UI module's script calls: each answers a text of what it got or
    // "<exception type>|<message>".
    public static class UICanvasCalls
    {
        static string Describe(Exception e)
        {
            return e.GetType().FullName + "|" + e.Message;
        }

        public static string RenderMode(Canvas canvas)
        {
            try { return ((int)canvas.renderMode).ToString(); }
            catch (Exception e) { return Describe(e); }
        }

        public static string SetSortingOrder(Canvas canvas, int order)
        {
            try
            {
                canvas.sortingOrder = order;
                return canvas.sortingOrder.ToString();
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string RootCanvas(Canvas canvas)
        {
            try
            {
                Canvas root = canvas.rootCanvas;
                return ReferenceEquals(root, canvas) ? "itself" : root == null ? "null" : root.name;
            }
            catch (Exception e) { return Describe(e); }
        }

        static int s_WillRenderCount;

        static void CountWillRender()
        {
            s_WillRenderCount++;
        }

        // Listens to the canvases' frame event and answers how often it was raised meanwhile.
        public static void ListenToWillRenderCanvases(bool listen)
        {
            s_WillRenderCount = 0;
            if (listen)
                Canvas.willRenderCanvases += CountWillRender;
            else
                Canvas.willRenderCanvases -= CountWillRender;
        }

        public static int WillRenderCanvasesCount()
        {
            return s_WillRenderCount;
        }

        static UIVertex Vertex(int i)
        {
            UIVertex v = new UIVertex();
            v.position = new Vector3(i, 10 + i, 20 + i);
            v.normal = new Vector3(30 + i, 0, -1);
            v.tangent = new Vector4(40 + i, 0, 0, -1);
            v.color = new Color32((byte)(50 + i), 0, 0, 255);
            v.uv0 = new Vector2(60 + i, 0);
            v.uv1 = new Vector2(70 + i, 0);
            v.uv2 = new Vector2(80 + i, 0);
            v.uv3 = new Vector2(90 + i, 0);
            return v;
        }

        // One record as "position.x normal.x tangent.x color.r uv0.x uv1.x uv2.x uv3.x".
        static string Fields(UIVertex v)
        {
            return v.position.x + " " + v.normal.x + " " + v.tangent.x + " " + v.color.r + " " + v.uv0.x + " " + v.uv1.x + " " + v.uv2.x + " " + v.uv3.x;
        }

        // Three records split into the attribute lists (which held stale elements) and an index
        // list, then gathered again by the indices 2, 0, 2: "<split>|<indices>|<gathered>|<out of
        // range>", each list as its elements' first values.
        public static string Streams()
        {
            try
            {
                List<UIVertex> verts = new List<UIVertex> {Vertex(0), Vertex(1), Vertex(2)};
                List<Vector3> positions = new List<Vector3> {Vector3.one, Vector3.one, Vector3.one, Vector3.one, Vector3.one};
                List<Color32> colors = new List<Color32>();
                List<Vector2> uv0 = new List<Vector2>(), uv1 = new List<Vector2>(), uv2 = new List<Vector2>(), uv3 = new List<Vector2>();
                List<Vector3> normals = new List<Vector3>();
                List<Vector4> tangents = new List<Vector4>();
                List<int> indices = new List<int> {7};
                CanvasRenderer.SplitVertexStreams(verts, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, indices);
                string split = "";
                for (int i = 0; i < positions.Count; ++i)
                {
                    UIVertex v = new UIVertex {position = positions[i], normal = normals[i], tangent = tangents[i], color = colors[i], uv0 = uv0[i], uv1 = uv1[i], uv2 = uv2[i], uv3 = uv3[i]};
                    split += (i == 0 ? "" : ",") + Fields(v);
                }
                split += " (" + positions.Count + " " + colors.Count + " " + uv3.Count + " " + tangents.Count + ")";
                string index = string.Join(",", indices);

                List<UIVertex> gathered = new List<UIVertex> {Vertex(9)};
                CanvasRenderer.CreateVertexStream(gathered, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, new List<int> {2, 0, 2});
                string created = "";
                foreach (UIVertex v in gathered)
                    created += (created.Length == 0 ? "" : ",") + Fields(v);

                string outside;
                try
                {
                    CanvasRenderer.CreateVertexStream(gathered, positions, colors, uv0, uv1, uv2, uv3, normals, tangents, new List<int> {0, 3});
                    outside = "none " + gathered.Count;
                }
                catch (Exception e) { outside = Describe(e) + " " + gathered.Count; }
                return split + "|" + index + "|" + created + "|" + outside;
            }
            catch (Exception e) { return Describe(e); }
        }

        public static string Renderer(CanvasRenderer renderer)
        {
            try
            {
                renderer.SetColor(new Color(0.25f, 0.5f, 0.75f, 1.0f));
                Color color = renderer.GetColor();
                renderer.materialCount = 2;
                return renderer.absoluteDepth + "|" + color.g + "|" + renderer.materialCount;
            }
            catch (Exception e) { return Describe(e); }
        }
    }

    // Every instance call of the canvas renderer, by name, for the destroyed-object test.
    public static class DestroyedCanvasRendererCalls
    {
        static readonly Dictionary<string, Action<CanvasRenderer, Object>> s_Calls = new Dictionary<string, Action<CanvasRenderer, Object>>
        {
            {"hasPopInstruction=", (r, live) => r.hasPopInstruction = true},
            {"materialCount", (r, live) => { int n = r.materialCount; }},
            {"materialCount=", (r, live) => r.materialCount = 2},
            {"popMaterialCount=", (r, live) => r.popMaterialCount = 2},
            {"absoluteDepth", (r, live) => { int d = r.absoluteDepth; }},
            {"hasMoved", (r, live) => { bool m = r.hasMoved; }},
            {"cull", (r, live) => { bool c = r.cull; }},
            {"cull=", (r, live) => r.cull = true},
            {"SetColor", (r, live) => r.SetColor(new Color(1.0f, 0.0f, 0.0f, 1.0f))},
            {"GetColor", (r, live) => r.GetColor()},
            {"EnableRectClipping", (r, live) => r.EnableRectClipping(new Rect(0.0f, 0.0f, 1.0f, 1.0f))},
            {"DisableRectClipping", (r, live) => r.DisableRectClipping()},
            {"SetMaterial", (r, live) => r.SetMaterial(null, 0)},
            {"SetPopMaterial", (r, live) => r.SetPopMaterial(null, 0)},
            {"SetTexture", (r, live) => r.SetTexture(null)},
            {"SetAlphaTexture", (r, live) => r.SetAlphaTexture(null)},
            {"SetMesh", (r, live) => r.SetMesh(null)},
            {"Clear", (r, live) => r.Clear()},
        };

        public static string[] Names()
        {
            return new List<string>(s_Calls.Keys).ToArray();
        }

        public static string Run(string call, Object target, Object live)
        {
            try
            {
                s_Calls[call]((CanvasRenderer)target, live);
                return "none";
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
        }
    }
}
