using System;
using System.Globalization;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the light, line-renderer, material and rect-transform faces and the time
    // readings; each answers text that the native test compares.
    public static class GraphicsFaces
    {
        static string F(float value)
        {
            return value.ToString("R", CultureInfo.InvariantCulture);
        }

        static string Text(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        static string Text(Vector2 v)
        {
            return F(v.x) + "," + F(v.y);
        }

        static string Text(Vector4 v)
        {
            return F(v.x) + "," + F(v.y) + "," + F(v.z) + "," + F(v.w);
        }

        static string Outcome(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }

        // "null" for a name no loaded shader has, else "found <supported> <name>".
        public static string ShaderLookup(string name)
        {
            Shader shader = Shader.Find(name);
            return shader == null ? "null" : "found " + shader.isSupported + " " + shader.name;
        }

        // The colour read through a native that writes only some channels.
        public static string LightColor()
        {
            return Text(new Light().color);
        }

        // The calls the line renderer's helpers make, in order, as the natives record them.
        public static void LineHelpers()
        {
            LineRenderer line = new LineRenderer();
            line.SetWidth(1.5f, 2.5f);
            line.SetColors(new Color(1.0f, 0.0f, 0.0f, 1.0f), new Color(0.0f, 0.0f, 1.0f, 0.5f));
            line.SetPointCount(4);
            line.positionCount = 5;
        }

        // "<property ids match> <float> / <vector as colour> / <offset> <scale> / <null name>"
        public static string MaterialProperties()
        {
            Material material = new Material("any text");
            material.SetInt("_Count", 3);
            string floats = F(material.GetFloat("_Count")) + " " + F(material.GetFloat(Shader.PropertyToID("_Count")));
            material.SetVector("_Tint", new Vector4(0.1f, 0.2f, 0.3f, 0.4f));
            string colour = Text(material.GetColor("_Tint")) + " " + Text(material.GetVector(Shader.PropertyToID("_Tint")));
            material.SetTextureOffset("_MainTex", new Vector2(3.0f, 4.0f));
            material.SetTextureScale("_MainTex", new Vector2(1.0f, 2.0f));
            string halves = Text(material.GetTextureOffset("_MainTex")) + " " + Text(material.GetTextureScale("_MainTex"));
            string nullName = Outcome(() => Shader.PropertyToID(null)) + " ; " + Outcome(() => material.SetFloat(null, 1.0f));
            return floats + " / " + colour + " / " + halves + " / " + nullName;
        }

        // A material of the shader with a colour and the keywords B and A enabled, then B disabled.
        public static Material MaterialOf(Shader shader)
        {
            Material material = new Material(shader);
            material.color = new Color(0.5f, 0.25f, 1.0f, 1.0f);
            material.EnableKeyword("B");
            material.EnableKeyword("A");
            material.EnableKeyword("C");
            material.DisableKeyword("B");
            return material;
        }

        // "<no shader> / <no source> / <shader of the material and of its copy> / <copy's colour> /
        // <unset texture> / <unknown property>"
        public static string MaterialCalls(Material material)
        {
            string noShader = Outcome(() => new Material((Shader)null));
            string noSource = Outcome(() => new Material((Material)null));
            Material copy = new Material(material);
            string shaders = (copy.shader == material.shader ? "same" : "other") + " " + (material.shader != null ? "shader" : "null");
            string texture = copy.GetTexture("_MainTex") == null ? "null" : "texture";
            return noShader + " / " + noSource + " / " + shaders + " / " + Text(copy.color) + " / " + texture + " / " +
                   (copy.HasProperty("_Unknown") ? "has" : "lacks");
        }

        public static int PropertyID(string name)
        {
            return Shader.PropertyToID(name);
        }

        // The anchors after a change of one unit in the last place and after a real change; the
        // anchored position after the transform was moved; the rectangle of a size.
        public static string RectLayout(RectTransform rect)
        {
            rect.anchorMin = new Vector2(0.25f, 0.5f);
            float nudged = BitConverter.ToSingle(BitConverter.GetBytes(BitConverter.ToInt32(BitConverter.GetBytes(0.25f), 0) + 1), 0);
            rect.anchorMin = new Vector2(nudged, 0.5f);
            string ulp = Text(rect.anchorMin);
            rect.anchorMin = new Vector2(0.125f, 0.5f);
            rect.anchorMax = new Vector2(0.75f, 1.0f);
            string anchors = Text(rect.anchorMin) + " " + Text(rect.anchorMax);
            rect.anchoredPosition = new Vector2(1.0f, 2.0f);
            Vector3 moved = rect.localPosition;
            moved.x += 5.0f;
            rect.localPosition = moved;
            string folded = Text(rect.anchoredPosition);
            rect.pivot = new Vector2(0.5f, 0.5f);
            rect.sizeDelta = new Vector2(40.0f, 20.0f);
            Rect r = rect.rect;
            return ulp + " / " + anchors + " / " + folded + " / " + Text(rect.pivot) + " " + Text(rect.sizeDelta) + " " + F(r.x) + "," + F(r.y) + "," +
                   F(r.width) + "," + F(r.height);
        }

        // Time readings, separated by blanks.
        public static string Clocks()
        {
            return F(Time.time) + " " + F(Time.unscaledTime) + " " + F(Time.realtimeSinceStartup);
        }

        // The rect-transform calls on a destroyed object, in the runner shape of DestroyedHierarchyCalls.
        public static string OnDestroyedRect(string call, VuzadEngine.Object target, VuzadEngine.Object other)
        {
            RectTransform rect = (RectTransform)target;
            Vector2 v = new Vector2(0.5f, 0.5f);
            return Outcome(() =>
            {
                switch (call)
                {
                    case "rect": { Rect r = rect.rect; break; }
                    case "anchorMin": v = rect.anchorMin; break;
                    case "anchorMin=": rect.anchorMin = v; break;
                    case "anchorMax": v = rect.anchorMax; break;
                    case "anchorMax=": rect.anchorMax = v; break;
                    case "anchoredPosition": v = rect.anchoredPosition; break;
                    case "anchoredPosition=": rect.anchoredPosition = v; break;
                    case "sizeDelta": v = rect.sizeDelta; break;
                    case "sizeDelta=": rect.sizeDelta = v; break;
                    case "pivot": v = rect.pivot; break;
                    case "pivot=": rect.pivot = v; break;
                    default: throw new ArgumentException(call);
                }
            });
        }
            // GL.Begin's answer to mode 3, then seventeen pushes and seventeen pops around a
        // LoadOrtho; the natives log the refusals.
        public static string GLMatrixCalls(string unused)
        {
            string begin = Outcome(() => GL.Begin(3));
            for (int i = 0; i < 17; ++i)
                GL.PushMatrix();
            GL.LoadOrtho();
            for (int i = 0; i < 17; ++i)
                GL.PopMatrix();
            return begin;
        }
    }
}
