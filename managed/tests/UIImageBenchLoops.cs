using VuzadEngine;
using VuzadEngine.UI;

namespace ScriptingTests
{
    // Loops that the image benchmark times from native code: rebuilding a tiled image of 50 x 40
    // tiles of a packed 32-pixel sprite (2,000 quads), against the same rect over the sprite's
    // unpacked twin whose repeating texture tiles one quad.
    public static class UIImageBenchLoops
    {
        static ImageGraphic s_Quads;
        static ImageGraphic s_Repeat;

        static ImageGraphic Tiled(Transform parent, Sprite sprite)
        {
            GameObject go = new GameObject("tiled", typeof(RectTransform));
            go.transform.SetParent(parent, false);
            ((RectTransform)go.transform).sizeDelta = new Vector2(50 * 32, 40 * 32);
            ImageGraphic image = go.AddComponent<ImageGraphic>();
            image.sprite = sprite;
            image.imageType = ImageGraphic.ImageType.Tiled;
            return image;
        }

        // The vertex counts of the two meshes, as "<quads> <repeat>".
        public static string SetUp(Sprite packed, Sprite repeating)
        {
            GameObject root = new GameObject("Canvas", typeof(RectTransform));
            root.AddComponent<Canvas>();
            s_Quads = Tiled(root.transform, packed);
            s_Repeat = Tiled(root.transform, repeating);
            // The first rebuild makes the shared work mesh, which fails once over stand-in mesh calls.
            Canvas.UpdateCanvasesNow();
            s_Quads.gameObject.AddComponent<MeshProbe>();
            s_Quads.MarkVerticesDirty();
            Canvas.UpdateCanvasesNow();
            string counts = MeshProbe.s_Vertices.Count.ToString();
            s_Repeat.gameObject.AddComponent<MeshProbe>();
            s_Repeat.MarkVerticesDirty();
            Canvas.UpdateCanvasesNow();
            return counts + " " + MeshProbe.s_Vertices.Count;
        }

        static int Rebuilds(ImageGraphic image, int count)
        {
            for (int i = 0; i < count; i++)
            {
                image.MarkVerticesDirty();
                Canvas.UpdateCanvasesNow();
            }
            return count;
        }

        public static int QuadRebuilds(int count)
        {
            return Rebuilds(s_Quads, count);
        }

        public static int RepeatRebuilds(int count)
        {
            return Rebuilds(s_Repeat, count);
        }
    }
}
