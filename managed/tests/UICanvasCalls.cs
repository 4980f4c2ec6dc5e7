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
