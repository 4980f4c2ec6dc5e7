using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;

namespace AssetFaceTests
{
    // A graphic drawing its rectangle as one quad through the vertex helper.
    public class PlainQuad : Graphic
    {
        public PlainQuad()
        {
            legacyMeshPath = false;
        }
    }

    // Graphics on a canvas over the engine's textures and meshes, for the player's run: the
    // native side reads what reached the canvas renderers.
    public static class CanvasGraphics
    {
        static GameObject s_Canvas;
        static Texture2D s_Texture;
        static RawImage s_Image;
        static PlainQuad s_Quad;
        static PlainQuad s_Outlined;
        static PlainQuad s_SecondUV;

        static T Drawn<T>(string name) where T : Component
        {
            GameObject go = new GameObject(name, typeof(RectTransform));
            RectTransform rect = (RectTransform)go.transform;
            rect.SetParent(s_Canvas.transform, false);
            rect.anchorMin = rect.anchorMax = new Vector2(0.5f, 0.5f);
            rect.pivot = Vector2.zero;
            rect.anchoredPosition = Vector2.zero;
            rect.sizeDelta = new Vector2(10, 10);
            go.AddComponent<CanvasRenderer>();
            return go.AddComponent<T>();
        }

        // A 10 x 10 raw image showing a 300 x 200 texture twice per axis, and 10 x 10 quads with a
        // shadow, with an outline at (2, 3) and with a disabled position-as-UV1, after one canvas
        // update.
        public static void Build()
        {
            s_Canvas = new GameObject("Canvas", typeof(RectTransform));
            s_Canvas.AddComponent<Canvas>();
            s_Texture = new Texture2D(300, 200);
            s_Image = Drawn<RawImage>("raw");
            s_Image.texture = s_Texture;
            s_Image.uvRect = new Rect(0, 0, 2, 2);
            s_Quad = Drawn<PlainQuad>("quad");
            s_Quad.gameObject.AddComponent<Shadow>();
            s_Outlined = Drawn<PlainQuad>("outlined");
            s_Outlined.gameObject.AddComponent<Outline>().shadowOffset = new Vector2(2, 3);
            s_SecondUV = Drawn<PlainQuad>("second uv");
            s_SecondUV.gameObject.AddComponent<PositionAsUV1>().enabled = false;
            Canvas.UpdateCanvasesNow();
        }

        public static Object ImageRenderer()
        {
            return s_Image.canvasRenderer;
        }

        public static Object QuadRenderer()
        {
            return s_Quad.canvasRenderer;
        }

        public static Object OutlinedRenderer()
        {
            return s_Outlined.canvasRenderer;
        }

        public static Object SecondUVRenderer()
        {
            return s_SecondUV.canvasRenderer;
        }

        // The raw image's native size while it shows the left half of its texture.
        public static string NativeSize()
        {
            s_Image.uvRect = new Rect(0, 0, 0.5f, 1);
            s_Image.ApplyNativeSize();
            Vector2 size = s_Image.rectTransform.sizeDelta;
            return size.x.ToString(CultureInfo.InvariantCulture) + "," + size.y.ToString(CultureInfo.InvariantCulture);
        }

        // A "Hello" label in the font on the canvas at scale factor 2: "<pixels per unit>
        // <generator's preferred width> <label's preferred width>".
        public static string ScaledLabel(Font font)
        {
            s_Canvas.GetComponent<Canvas>().scaleFactor = 2;
            Text text = Drawn<Text>("label");
            text.font = font;
            text.text = "Hello";
            float generatorWidth = text.cachedTextGeneratorForLayout.GetPreferredWidth(text.text, text.GetGenerationSettings(Vector2.zero));
            return text.pixelsPerUnit.ToString(CultureInfo.InvariantCulture) + " " + generatorWidth.ToString("R", CultureInfo.InvariantCulture) + " " +
                   text.preferredWidth.ToString("R", CultureInfo.InvariantCulture);
        }

        public static void Destroy()
        {
            Object.DestroyImmediate(s_Canvas);
            Object.DestroyImmediate(s_Texture);
        }
    }
}
