using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // The base graphic's quad through the vertex helper.
    public class QuadGraphic : Graphic
    {
        public QuadGraphic()
        {
            legacyMeshPath = false;
        }
    }

    // A graphic that notes each geometry and material application.
    public class RecordingGraphic : QuadGraphic
    {
        public static readonly StringBuilder s_Log = new StringBuilder();

        protected override void ApplyGeometry()
        {
            s_Log.Append("g ");
            base.ApplyGeometry();
        }

        protected override void ApplyMaterial()
        {
            s_Log.Append("m ");
            base.ApplyMaterial();
        }
    }

    // A maskable graphic that shows the stencil copy it holds.
    public class TestMaskable : MaskableGraphic
    {
        public Material held
        {
            get { return m_MaskMaterial; }
        }
    }

    // The last mesh modifier of its object: keeps the vertices that go to the canvas renderer.
    public class MeshProbe : MonoBehaviour, IMeshModifier
    {
        public static readonly List<UIVertex> s_Vertices = new List<UIVertex>();

        [Obsolete("use IMeshModifier.ModifyMesh (VertexHelper verts) instead", false)]
        public void ModifyMesh(Mesh mesh)
        {
        }

        public void ModifyMesh(VertexHelper verts)
        {
            s_Vertices.Clear();
            UIVertex v = new UIVertex();
            for (int i = 0; i < verts.vertexCount; i++)
            {
                verts.ReadVertex(ref v, i);
                s_Vertices.Add(v);
            }
        }
    }

    // A raycast filter that turns every point away.
    public class RefusingFilter : MonoBehaviour, IRaycastLocationFilter
    {
        public bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera)
        {
            return false;
        }
    }

    public static class UIGraphicChecks
    {
        static readonly List<Object> s_Kept = new List<Object>();
        static RectMask2D s_Mask;

        // What a check kept for the native side to read, by position.
        public static Object Kept(string index)
        {
            return s_Kept[int.Parse(index)];
        }

        public static Material MaterialOn(string name, Shader shader)
        {
            Material m = new Material(shader);
            m.name = name;
            return m;
        }

        // The object as the type of the witness; this assembly's own stand-in texture classes
        // would otherwise hide the engine's.
        static T As<T>(T witness, Object o) where T : class
        {
            return (T)(object)o;
        }

        // One rebuild of a throwaway graphic.
        public static void WarmUp()
        {
            Canvas canvas = RootCanvas();
            Drawn<QuadGraphic>("warm", canvas.transform, Vector2.zero, new Vector2(1, 1));
            Frame();
            Object.DestroyImmediate(canvas.gameObject);
        }

        internal static GameObject Element(string name, Transform parent, Vector2 position, Vector2 size)
        {
            GameObject go = new GameObject(name, typeof(RectTransform));
            RectTransform rect = (RectTransform)go.transform;
            if (parent != null)
                rect.SetParent(parent, false);
            rect.anchorMin = rect.anchorMax = new Vector2(0.5f, 0.5f);
            rect.pivot = Vector2.zero;
            rect.anchoredPosition = position;
            rect.sizeDelta = size;
            return go;
        }

        internal static T Drawn<T>(string name, Transform parent, Vector2 position, Vector2 size) where T : Component
        {
            GameObject go = Element(name, parent, position, size);
            go.AddComponent<CanvasRenderer>();
            return go.AddComponent<T>();
        }

        internal static Canvas RootCanvas()
        {
            GameObject root = Element("Canvas", null, Vector2.zero, new Vector2(1000, 1000));
            ((RectTransform)root.transform).pivot = new Vector2(0.5f, 0.5f);
            return root.AddComponent<Canvas>();
        }

        internal static void Frame()
        {
            Canvas.UpdateCanvasesNow();
        }

        static string C(Color32 c)
        {
            return c.r + "," + c.g + "," + c.b + "," + c.a;
        }

        static string C(Color c)
        {
            return c.r + "," + c.g + "," + c.b + "," + c.a;
        }

        static string V(Vector2 v)
        {
            return v.x + "," + v.y;
        }

        static string Dirt(Graphic g)
        {
            return (g.verticesDirty ? "v" : "-") + (g.materialDirty ? "m" : "-");
        }

        static string TakeLog()
        {
            string log = RecordingGraphic.s_Log.ToString().TrimEnd();
            RecordingGraphic.s_Log.Length = 0;
            return log;
        }

        // The probe's vertices as "x,y" positions (with "/uv" or "/color" when asked).
        static string Mesh(bool uv0, bool color, bool uv1)
        {
            StringBuilder text = new StringBuilder();
            text.Append(MeshProbe.s_Vertices.Count).Append(':');
            foreach (UIVertex v in MeshProbe.s_Vertices)
            {
                text.Append(' ').Append(V(v.position));
                if (uv0)
                    text.Append('/').Append(V(v.uv0));
                if (uv1)
                    text.Append('/').Append(V(v.uv1));
                if (color)
                    text.Append('/').Append(C(v.color));
            }
            return text.ToString();
        }

        // "<same colour>|<alpha only>|<same material>|<cleared material>|<marked often: applied>|<width -1>"
        public static string DirtyMarks(Material other)
        {
            Canvas canvas = RootCanvas();
            RecordingGraphic g = Drawn<RecordingGraphic>("g", canvas.transform, Vector2.zero, new Vector2(10, 10));
            g.gameObject.AddComponent<MeshProbe>();
            Frame();
            TakeLog();
            g.color = Color.white;
            string answer = Dirt(g);
            g.color = new Color(1, 1, 1, 0.5f);
            answer += "|" + Dirt(g);
            g.material = other;
            Frame();
            g.material = other;
            answer += "|" + Dirt(g);
            g.material = null;
            answer += "|" + Dirt(g) + " " + (g.material == g.defaultMaterial) + " " + (g.material != other);
            Frame();
            TakeLog();
            g.MarkVerticesDirty();
            g.MarkMaterialDirty();
            g.MarkAllDirty();
            g.MarkVerticesDirty();
            Frame();
            answer += "|" + TakeLog() + " " + Dirt(g);
            g.rectTransform.sizeDelta = new Vector2(-1, 10);
            g.MarkVerticesDirty();
            Frame();
            answer += "|" + Mesh(false, false, false);
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        // "<renderer colour after disabling>|<in its canvas's set>|<rebuilt after disabling>|<sets after reparenting>|<culled: applied, flags>|<un-culled>"
        public static string Lifecycle()
        {
            Canvas canvas = RootCanvas();
            Canvas other = RootCanvas();
            RecordingGraphic g = Drawn<RecordingGraphic>("g", canvas.transform, Vector2.zero, new Vector2(10, 10));
            Frame();
            TakeLog();
            g.canvasRenderer.SetColor(new Color(0.5f, 0.5f, 0.5f, 0.5f));
            g.MarkAllDirty();
            g.enabled = false;
            string answer = C(g.canvasRenderer.GetColor()) + "|" + GraphicRegistry.GraphicsOf(canvas).Contains(g);
            Frame();
            answer += "|" + TakeLog();
            g.enabled = true;
            g.transform.SetParent(other.transform, false);
            answer += "|" + GraphicRegistry.GraphicsOf(canvas).Contains(g) + " " + GraphicRegistry.GraphicsOf(other).Contains(g);
            Frame();
            TakeLog();
            g.canvasRenderer.cull = true;
            g.color = Color.red;
            g.material = null;
            g.MarkMaterialDirty();
            Frame();
            answer += "|" + TakeLog() + " " + Dirt(g);
            g.canvasRenderer.cull = false;
            g.OnCullStateChanged();
            Frame();
            answer += "|" + TakeLog() + " " + Dirt(g);
            Object.DestroyImmediate(canvas.gameObject);
            Object.DestroyImmediate(other.gameObject);
            return answer;
        }

        // "<after an alpha fade to 0.5>|<after a fade to the current colour>"
        public static string Fades()
        {
            Canvas canvas = RootCanvas();
            TestGraphic g = Drawn<TestGraphic>("g", canvas.transform, Vector2.zero, new Vector2(10, 10));
            g.canvasRenderer.SetColor(new Color(0.25f, 0.5f, 0.75f, 1));
            g.FadeToAlpha(0.5f, 0, true);
            string answer = C(g.canvasRenderer.GetColor()) + " " + C(g.color);
            g.FadeToColor(g.canvasRenderer.GetColor(), 0, true, true);
            answer += "|" + C(g.canvasRenderer.GetColor());
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        static TestGraphic s_Fading;

        // A fade from white to black over a second of unscaled time, begun; answers the colour.
        public static string BeginFade()
        {
            Canvas canvas = RootCanvas();
            s_Fading = Drawn<TestGraphic>("fading", canvas.transform, Vector2.zero, new Vector2(10, 10));
            s_Fading.canvasRenderer.SetColor(Color.white);
            s_Fading.FadeToColor(Color.black, 1, true, true);
            return C(s_Fading.canvasRenderer.GetColor());
        }

        // A fade to the colour the renderer shows now; answers that colour.
        public static string FadeToShownColor()
        {
            Color shown = s_Fading.canvasRenderer.GetColor();
            s_Fading.FadeToColor(shown, 1, true, true);
            return C(shown);
        }

        public static string EndFade()
        {
            string answer = C(s_Fading.canvasRenderer.GetColor());
            Object.DestroyImmediate(s_Fading.transform.parent.gameObject);
            return answer;
        }

        static string Stencil(Material m)
        {
            if (m == null)
                return "none";
            return (int)m.GetFloat("_Stencil") + " op" + (int)m.GetFloat("_StencilOp") + " cmp" + (int)m.GetFloat("_StencilComp") + " r" + (int)m.GetFloat("_StencilReadMask") + " w" +
                   (int)m.GetFloat("_StencilWriteMask") + " c" + (int)m.GetFloat("_ColorMask");
        }

        public static string StencilOf(Material m)
        {
            return Stencil(m);
        }

        // A mask holding two graphics, one unmaskable, and a nested mask over a third. Answers
        // "<a's copy> <shared> <references>|<unmaskable: base>|<nested mask's copy>|<c under two>".
        // The nested mask's renderer is answered for its pop material.
        public static string Stencils(Material baseMaterial)
        {
            Canvas canvas = RootCanvas();
            TestMaskable maskGraphic = Drawn<TestMaskable>("mask", canvas.transform, Vector2.zero, new Vector2(100, 100));
            maskGraphic.gameObject.AddComponent<Mask>();
            TestMaskable a = Drawn<TestMaskable>("a", maskGraphic.transform, Vector2.zero, new Vector2(10, 10));
            TestMaskable b = Drawn<TestMaskable>("b", maskGraphic.transform, Vector2.zero, new Vector2(10, 10));
            TestMaskable plain = Drawn<TestMaskable>("plain", maskGraphic.transform, Vector2.zero, new Vector2(10, 10));
            plain.maskable = false;
            TestMaskable nested = Drawn<TestMaskable>("nested", maskGraphic.transform, Vector2.zero, new Vector2(50, 50));
            nested.gameObject.AddComponent<Mask>();
            TestMaskable c = Drawn<TestMaskable>("c", nested.transform, Vector2.zero, new Vector2(10, 10));
            foreach (Graphic g in new Graphic[] { maskGraphic, a, b, plain, nested, c })
                g.material = baseMaterial;
            Frame();
            string answer = Stencil(a.held) + " " + (a.held == b.held) + " " + StencilMaterial.ReferencesOf(a.held);
            answer += "|" + (plain.renderingMaterial == baseMaterial) + " " + plain.stencilValue;
            answer += "|" + Stencil(nested.renderingMaterial);
            answer += "|" + Stencil(c.held);
            s_Kept.Clear();
            s_Kept.Add(nested.canvasRenderer);
            return answer;
        }

        // A chain of nine masks: the innermost has eight above it.
        public static string DeepMasks(Material baseMaterial)
        {
            Canvas canvas = RootCanvas();
            Transform parent = canvas.transform;
            TestMaskable last = null;
            for (int i = 0; i < 9; i++)
            {
                last = Drawn<TestMaskable>("level" + i, parent, Vector2.zero, new Vector2(10, 10));
                last.gameObject.AddComponent<Mask>();
                last.material = baseMaterial;
                parent = last.transform;
            }
            Frame();
            last.MarkMaterialDirty();
            Frame();
            string answer = (last.renderingMaterial == baseMaterial).ToString();
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        // A base material without the stencil properties, under a mask: used unmasked.
        public static string WithoutStencilProperties(Material plainMaterial)
        {
            Canvas canvas = RootCanvas();
            TestMaskable mask = Drawn<TestMaskable>("mask", canvas.transform, Vector2.zero, new Vector2(100, 100));
            mask.gameObject.AddComponent<Mask>();
            TestMaskable g = Drawn<TestMaskable>("g", mask.transform, Vector2.zero, new Vector2(10, 10));
            g.material = plainMaterial;
            Frame();
            string answer = (g.renderingMaterial == plainMaterial) + " " + g.stencilValue;
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        // One rect mask at (0, 0, 100, 100) in canvas space with a child inside, a nested mask at
        // (50, 50, 100, 100) over a second child, and a canvas that overrides sorting over a third; their renderers
        // are kept in that order.
        public static void RectMasks()
        {
            Canvas canvas = RootCanvas();
            GameObject maskObject = Element("mask", canvas.transform, Vector2.zero, new Vector2(100, 100));
            s_Mask = maskObject.AddComponent<RectMask2D>();
            TestMaskable inside = Drawn<TestMaskable>("inside", maskObject.transform, new Vector2(10, 10), new Vector2(20, 20));
            GameObject innerObject = Element("inner", maskObject.transform, Vector2.zero, new Vector2(100, 100));
            innerObject.AddComponent<RectMask2D>();
            TestMaskable nested = Drawn<TestMaskable>("nested", innerObject.transform, new Vector2(-40, -40), new Vector2(20, 20));
            GameObject sorting = Element("sorting", maskObject.transform, Vector2.zero, new Vector2(100, 100));
            sorting.AddComponent<Canvas>().overrideSorting = true;
            TestMaskable separated = Drawn<TestMaskable>("separated", sorting.transform, new Vector2(10, 10), new Vector2(20, 20));
            Frame();
            s_Kept.Clear();
            s_Kept.Add(inside.canvasRenderer);
            s_Kept.Add(nested.canvasRenderer);
            s_Kept.Add(separated.canvasRenderer);
        }

        public static void MoveFirstOut()
        {
            ((CanvasRenderer)s_Kept[0]).GetComponent<RectTransform>().anchoredPosition = new Vector2(500, 500);
            Frame();
        }

        public static void DisableMask()
        {
            s_Mask.enabled = false;
            Frame();
        }

        public static void DestroyMask()
        {
            Object.DestroyImmediate(s_Mask.transform.parent.gameObject);
        }

        // A refusing filter two levels up, then behind a canvas that overrides sorting, then on that
        // canvas's own object; a disabled graphic. Answers "<refused> <behind the canvas> <on it> <disabled>".
        public static string RaycastFilters()
        {
            Canvas canvas = RootCanvas();
            GameObject top = Element("top", canvas.transform, Vector2.zero, new Vector2(100, 100));
            GameObject middle = Element("middle", top.transform, Vector2.zero, new Vector2(100, 100));
            QuadGraphic g = Drawn<QuadGraphic>("g", middle.transform, Vector2.zero, new Vector2(10, 10));
            top.AddComponent<RefusingFilter>();
            string answer = g.PassesRaycastFilters(Vector2.zero, null).ToString();
            middle.AddComponent<Canvas>().overrideSorting = true;
            answer += " " + g.PassesRaycastFilters(Vector2.zero, null);
            middle.AddComponent<RefusingFilter>();
            answer += " " + g.PassesRaycastFilters(Vector2.zero, null);
            Object.DestroyImmediate(middle.GetComponent<RefusingFilter>());
            g.enabled = false;
            answer += " " + g.PassesRaycastFilters(Vector2.zero, null);
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        // "<uvs of uvRect (0, 0, 2, 2)>|<native size at uvRect (0, 0, 0.5, 1)>|<same texture: dirt> <another>"
        public static string RawImages(Object repeating, Object large)
        {
            Canvas canvas = RootCanvas();
            RawImage image = Drawn<RawImage>("raw", canvas.transform, Vector2.zero, new Vector2(10, 10));
            image.gameObject.AddComponent<MeshProbe>();
            image.texture = As(image.texture, repeating);
            image.uvRect = new Rect(0, 0, 2, 2);
            Frame();
            string answer = Mesh(true, false, false);
            image.texture = As(image.texture, large);
            image.uvRect = new Rect(0, 0, 0.5f, 1);
            image.ApplyNativeSize();
            answer += "|" + V(image.rectTransform.sizeDelta) + " " + V(image.rectTransform.anchorMax);
            Frame();
            image.texture = As(image.texture, large);
            answer += "|" + Dirt(image);
            image.texture = As(image.texture, repeating);
            answer += " " + Dirt(image);
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }

        // "<shadow>|<clamped offset>|<outline: the first vertex of each block>|<disabled shadow>|<position as uv1, disabled>"
        public static string Effects()
        {
            Canvas canvas = RootCanvas();
            QuadGraphic g = Drawn<QuadGraphic>("g", canvas.transform, Vector2.zero, new Vector2(10, 10));
            Shadow shadow = g.gameObject.AddComponent<Shadow>();
            g.gameObject.AddComponent<MeshProbe>();
            Frame();
            string answer = Mesh(false, true, false);
            shadow.shadowOffset = new Vector2(1000, -1000);
            answer += "|" + V(shadow.shadowOffset);
            Object.DestroyImmediate(shadow);
            Object.DestroyImmediate(g.GetComponent<MeshProbe>());
            Outline outline = g.gameObject.AddComponent<Outline>();
            g.gameObject.AddComponent<MeshProbe>();
            outline.shadowOffset = new Vector2(2, 3);
            Frame();
            answer += "|" + MeshProbe.s_Vertices.Count + ":";
            for (int i = 0; i < 30; i += 6)
                answer += " " + V(MeshProbe.s_Vertices[i].position);
            outline.enabled = false;
            Frame();
            answer += "|" + MeshProbe.s_Vertices.Count;
            Object.DestroyImmediate(outline);
            Object.DestroyImmediate(g.GetComponent<MeshProbe>());
            PositionAsUV1 uv1 = g.gameObject.AddComponent<PositionAsUV1>();
            g.gameObject.AddComponent<MeshProbe>();
            uv1.enabled = false;
            g.MarkVerticesDirty();
            Frame();
            answer += "|" + Mesh(false, false, true);
            Object.DestroyImmediate(canvas.gameObject);
            return answer;
        }
    }
}
