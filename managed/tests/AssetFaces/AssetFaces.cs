using System;
using System.Globalization;
using System.Reflection;
using VuzadEngine;
using VuzadEngine.Experimental.Rendering;

namespace AssetFaceTests
{
    // Managed callers of the texture, sprite, renderer, render-texture and JSON faces. The scripting
    // tests run them over natives registered under the calls' names and read what those recorded;
    // the player's run calls the texture, image-conversion, renderer and mesh callers on the
    // engine's own objects. Each answers text the native test compares.
    public static class AssetFaces
    {
        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (ArgumentException exception)
            {
                return exception.GetType().Name + "(" + exception.ParamName + ")|" + OneLine(exception.Message);
            }
            catch (Exception exception)
            {
                return exception.GetType().Name + "|" + OneLine(exception.Message);
            }
        }

        // The runtime puts the parameter's name on a line of its own.
        static string OneLine(string message)
        {
            return message.Replace("\n", " ");
        }

        static string F(float value)
        {
            return value.ToString(CultureInfo.InvariantCulture);
        }

        // The constructors' arguments: defaults, single level, linear, a native handle.
        public static void CreateTextures()
        {
            new Texture2D(4, 4);
            new Texture2D(4, 4, TextureFormat.RGBA32, false);
            new Texture2D(8, 2, TextureFormat.RGBA32, true, true);
            new Texture2D(2, 2, TextureFormat.RGBA32, 1, false, new IntPtr(5));
            new Texture2DArray(2, 2, 3, TextureFormat.RGBA32, false);
            new Texture3D(2, 2, 2, TextureFormat.RGBA32, true);
        }

        // A value that is no texture format, and a creation the engine refuses.
        public static string RefusedTextures()
        {
            return Outcome(() => new Texture2D(4, 4, (TextureFormat)6, false).ToString()) + "\n" +
                   Outcome(() => new Texture2D(4, 4).ToString()) + "\n" + Outcome(() => new Texture3D(2, 2, 2, TextureFormat.RGBA32, 1).ToString());
        }

        // Pixel reads and writes, then the accesses that need the CPU copy after it was released, and
        // a size written on the texture.
        public static string PixelAccess(Texture2D texture)
        {
            texture.GetPixels(3);
            texture.GetPixels();
            texture.GetPixels(1, 1, 2, 2);
            texture.SetPixels(new Color[3]);
            texture.SetPixels32(new Color32[2], 0);
            texture.Apply();
            texture.Apply(false, true);
            return Outcome(() => { texture.Apply(); return "applied"; }) + "\n" + Outcome(() => texture.Resize(2, 2).ToString()) + "\n" +
                   Outcome(() => { texture.ReadPixels(new Rect(0, 0, 4, 4), 0, 0); return "read"; }) + "\n" +
                   Outcome(() => texture.GetPixelBilinear(0.5f, 0.5f).ToString()) + "\n" +
                   Outcome(() => { texture.SetPixels(new Color[16]); return "set"; }) + "\n" + Outcome(() => texture.GetPixels(0).Length.ToString()) +
                   "\n" + Outcome(() => { texture.width = 3; return "resized"; });
        }

        public static Texture2D NewTexture(int width, int height)
        {
            return new Texture2D(width, height);
        }

        // Whether a sprite came back at all: the natives' sprites have no native object.
        static string Describe(Sprite sprite)
        {
            return (object)sprite == null ? "null" : "sprite";
        }

        // The rectangle and density checks and the defaults of the short forms; the texture is
        // destroyed last.
        public static string CreateSprites(Texture2D texture)
        {
            Vector2 pivot = new Vector2(0.5f, 0.5f);
            return Outcome(() => Describe(Sprite.Create(null, new Rect(0, 0, 4, 4), pivot))) + "\n" +
                   Outcome(() => Describe(Sprite.Create(texture, new Rect(0, 0, 4, 4), pivot))) + "\n" +
                   Outcome(() => Describe(Sprite.Create(texture, new Rect(1, 2, 3, 2), pivot, 50.0f, 2, SpriteMeshType.FullRect, new Vector4(1, 2, 3, 4), true))) +
                   "\n" + Outcome(() => Describe(Sprite.Create(texture, new Rect(0, 0, 5, 4), pivot))) + "\n" +
                   Outcome(() => Describe(Sprite.Create(texture, new Rect(0, 1, 4, 4), pivot))) + "\n" +
                   Outcome(() => Describe(Sprite.Create(texture, new Rect(0, 0, 4, 4), pivot, 0.0f))) + "\n" + DestroyedTextureSprite(texture, pivot);
        }

        // Run-time sprites over the engine's own texture, opaque in a disc of radius 24 around the
        // centre of 64 x 64: a tight request for a 31-pixel-wide rectangle keeps the full rectangle
        // (4 vertices) and records mesh type 1; the whole texture traced gives more vertices, whole
        // triangles inside the rectangle and the density asked for; a full rectangle stays 4.
        // "<narrow vertices> <traced: more than 4> <whole triangles> <inside> <density> <full vertices> <full bounds>"
        public static string RealSprites()
        {
            Texture2D texture = new Texture2D(64, 64);
            Color32[] pixels = new Color32[64 * 64];
            for (int y = 0; y < 64; ++y)
                for (int x = 0; x < 64; ++x)
                {
                    float dx = x + 0.5f - 32, dy = y + 0.5f - 32;
                    pixels[x + y * 64] = dx * dx + dy * dy < 24 * 24 ? new Color32(255, 255, 255, 255) : new Color32(0, 0, 0, 0);
                }
            texture.SetPixels32(pixels, 0);
            texture.Apply(false, false);
            Vector2 pivot = new Vector2(0.5f, 0.5f);
            Sprite narrow = Sprite.Create(texture, new Rect(0, 0, 31, 64), pivot, 100.0f, 0, SpriteMeshType.Tight);
            Sprite traced = Sprite.Create(texture, new Rect(0, 0, 64, 64), pivot, 50.0f, 0, SpriteMeshType.Tight, Vector4.zero, true);
            Sprite full = Sprite.Create(texture, new Rect(16, 16, 32, 32), new Vector2(0, 0), 100.0f, 0, SpriteMeshType.FullRect);
            bool inside = true;
            foreach (Vector2 v in traced.vertices)
                inside = inside && Mathf.Abs(v.x) <= 0.64f && Mathf.Abs(v.y) <= 0.64f;
            Bounds bounds = full.bounds;
            string answer = narrow.vertices.Length + " " + (traced.vertices.Length > 4) + " " + (traced.triangles.Length % 3 == 0 && traced.triangles.Length > 0) +
                            " " + inside + " " + traced.pixelsPerUnit + " " + full.vertices.Length + " " + bounds.min.x + "," + bounds.max.y;
            VuzadEngine.Object.DestroyImmediate(narrow);
            VuzadEngine.Object.DestroyImmediate(traced);
            VuzadEngine.Object.DestroyImmediate(full);
            VuzadEngine.Object.DestroyImmediate(texture);
            return answer;
        }

        // A destroyed texture counts as none.
        static string DestroyedTextureSprite(Texture2D texture, Vector2 pivot)
        {
            VuzadEngine.Object.DestroyImmediate(texture);
            return Outcome(() => Describe(Sprite.Create(texture, new Rect(0, 0, 4, 4), pivot)));
        }

        public static string SpriteRectangles(Texture2D texture)
        {
            Sprite sprite = Sprite.Create(texture, new Rect(0, 0, 4, 4), Vector2.zero);
            Rect rect = sprite.textureRect;
            Vector2 minSize = SpriteUtility.GetMinSize(sprite);
            return F(rect.x) + "," + F(rect.y) + "," + F(rect.width) + "," + F(rect.height) + " packed " + sprite.packed + " min " + F(minSize.x) + "," +
                   F(minSize.y) + " " + Outcome(() => SpriteUtility.GetMinSize(null).ToString());
        }

        // The order and colour cross unchanged in both directions.
        public static string RendererValues()
        {
            SpriteRenderer renderer = new SpriteRenderer();
            renderer.sortingOrder = 40000;
            renderer.color = new Color(0.25f, 0.5f, 0.75f, 1.0f);
            Color color = renderer.color;
            TrailRenderer trail = new TrailRenderer();
            trail.time = 1.5f;
            return renderer.sortingOrder + " " + F(color.r) + "," + F(color.g) + "," + F(color.b) + "," + F(color.a) + " " + F(trail.time);
        }

        static string Describe(RenderTextureDescriptor desc)
        {
            return desc.width + "x" + desc.height + " samples " + desc.msaaSamples + " mips " + desc.mipCount + " format " + (int)desc.graphicsFormat +
                   " depth " + desc.depthFormatCode + "/" + desc.depthBufferBits + " flags 0x" + desc.flags.ToString("x");
        }

        public static string Descriptors()
        {
            return Describe(new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 32)) + "\n" +
                   Describe(new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_SRGB, 8, 1)) + "\n" +
                   Describe(new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 0));
        }

        // The first broken rule is reported, each naming its field.
        public static string RefusedDescriptors()
        {
            RenderTextureDescriptor threeSamples = new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 24);
            threeSamples.msaaSamples = 3;
            RenderTextureDescriptor noWidth = threeSamples;
            noWidth.width = 0;
            RenderTextureDescriptor badDepth = new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 24);
            badDepth.depthFormatCode = 3;
            RenderTextureDescriptor noSlices = new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 24);
            noSlices.volumeDepth = 0;
            RenderTextureDescriptor unrenderable = new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_SRGB, 24);
            return Outcome(() => new RenderTexture(threeSamples).ToString()) + "\n" + Outcome(() => new RenderTexture(noWidth).ToString()) + "\n" +
                   Outcome(() => RenderTexture.GetTemporary(noSlices).ToString()) + "\n" + Outcome(() => RenderTexture.GetTemporary(badDepth).ToString()) +
                   "\n" + Outcome(() => new RenderTexture(unrenderable).ToString()) + "\n" +
                   Outcome(() => new RenderTexture((RenderTexture)null).ToString());
        }

        // A legacy format the device cannot render falls back to the compatible one; a plain
        // constructor over an unrenderable format makes no native texture.
        public static string Fallbacks()
        {
            RenderTexture.GetTemporary(8, 8, 0, RenderTextureFormat.ARGB32);
            return Outcome(() => new RenderTexture(8, 8, 0, GraphicsFormat.R8G8B8A8_SRGB).width.ToString());
        }

        public static void Temporaries()
        {
            RenderTexture.GetTemporary(64, 32, 24, RenderTextureFormat.ARGB32);
            RenderTextureDescriptor desc = new RenderTextureDescriptor(16, 8, GraphicsFormat.R8G8B8A8_UNorm, 16);
            desc.msaaSamples = 4;
            RenderTexture.GetTemporary(desc);
        }

        [Serializable]
        public class Page
        {
            public int number = 7;
        }

        public abstract class AbstractPage
        {
        }

        public class PageScript : MonoBehaviour
        {
        }

        public static string Json()
        {
            GameObject engineObject = new GameObject("page");
            try
            {
                return JsonAnswers(engineObject);
            }
            finally
            {
                VuzadEngine.Object.DestroyImmediate(engineObject);
            }
        }

        static string JsonAnswers(VuzadEngine.Object engineObject)
        {
            return Outcome(() => "[" + JsonUtility.ToJson(null) + "]") + "\n" + Outcome(() => JsonUtility.ToJson(engineObject)) + "\n" +
                   Outcome(() => JsonUtility.ToJson(new PageScript())) + "\n" + Outcome(() => JsonUtility.ToJson(new Page(), true)) + "\n" +
                   Outcome(() => (JsonUtility.FromJson("", null) == null).ToString()) + "\n" +
                   Outcome(() => (JsonUtility.FromJson(null, typeof(AbstractPage)) == null).ToString()) + "\n" +
                   Outcome(() => JsonUtility.FromJson("{}", null).ToString()) + "\n" + Outcome(() => JsonUtility.FromJson("{}", typeof(AbstractPage)).ToString()) +
                   "\n" + Outcome(() => JsonUtility.FromJson("{}", typeof(PageScript)).ToString()) + "\n" +
                   Outcome(() => JsonUtility.FromJson<Page>("{\"number\":3}").number.ToString());
        }

        // On a real texture: the sizes of whole-level reads (the last level of 4 x 4 is 1 x 1), then
        // Apply once the CPU copy is gone.
        public static string RealPixels(Texture2D texture)
        {
            string answer = texture.format + " " + texture.GetPixels(2).Length + " " + texture.GetPixels(1).Length + " " + texture.GetPixels().Length;
            texture.Apply(false, true);
            return answer + " " + texture.isReadable + "\n" + Outcome(() => { texture.Apply(); return "applied"; });
        }

        static string Same(byte[] a, byte[] b)
        {
            if (a == null || b == null || a.Length != b.Length)
                return "differs";
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i])
                    return "differs";
            return "same";
        }

        // On a real texture: the default JPEG quality, the clamp, loading bytes that are no image,
        // and encoding once the CPU copy is gone.
        public static string Encodings(Texture2D texture)
        {
            byte[] byDefault = ImageConversion.EncodeToJPG(texture);
            string answer = Same(byDefault, ImageConversion.EncodeToJPG(texture, 75)) + " " + Same(byDefault, ImageConversion.EncodeToJPG(texture, 50)) + " " +
                            Same(ImageConversion.EncodeToJPG(texture, 150), ImageConversion.EncodeToJPG(texture, 100));
            Texture2D loaded = new Texture2D(2, 2);
            bool garbage = ImageConversion.LoadImage(loaded, new byte[] {1, 2, 3, 4, 5});
            string size = loaded.width + "x" + loaded.height;
            VuzadEngine.Object.DestroyImmediate(loaded);
            texture.Apply(false, true);
            return answer + " " + garbage + " " + size + "\n" +
                   Outcome(() => ImageConversion.EncodeToPNG(texture).Length.ToString());
        }

        static string C(Color c)
        {
            return F(c.r) + "," + F(c.g) + "," + F(c.b) + "," + F(c.a);
        }

        // On an engine renderer with a brush material: the order written as 40000 reads back in
        // 16 bits; the first read of material makes one copy, the second answers that copy again,
        // and a tint given to the copy leaves the shared material's as it was.
        public static string RealRenderer()
        {
            GameObject go = new GameObject("renderer");
            MeshRenderer renderer = go.AddComponent<MeshRenderer>();
            Material shared = new Material(Shader.Find("Vuzad/BrushStroke"));
            shared.name = "brush";
            renderer.material = shared;
            renderer.sortingOrder = 40000;
            int before = VuzadEngine.Object.FindObjectsOfType<Material>().Length;
            Material first = renderer.material;
            Material second = renderer.material;
            int copies = VuzadEngine.Object.FindObjectsOfType<Material>().Length - before;
            first.SetColor("_Color", Color.red);
            string answer = renderer.sortingOrder + " " + ReferenceEquals(first, second) + " " + (first != shared) + " " + copies + " " + first.name + "|" +
                            shared.name + " " + C(shared.GetColor("_Color")) + " " + C(first.GetColor("_Color"));
            VuzadEngine.Object.DestroyImmediate(go);
            VuzadEngine.Object.DestroyImmediate(first);
            VuzadEngine.Object.DestroyImmediate(shared);
            return answer;
        }

        // The exception a call raised, as "<type>|<message>", or "none".
        static string Raised(Action call)
        {
            try
            {
                call();
                return "none";
            }
            catch (TargetInvocationException wrapped)
            {
                return wrapped.InnerException.GetType().Name + "|" + OneLine(wrapped.InnerException.Message);
            }
        }

        // The engine's index and channel writes told of more elements than their arrays hold,
        // as the managed face never calls them: each raises ArgumentException and the mesh takes
        // no vertices and no indices.
        public static string OversizedMeshWrites()
        {
            Mesh mesh = new Mesh();
            const BindingFlags kPrivate = BindingFlags.NonPublic | BindingFlags.Instance;
            MethodInfo indices = typeof(Mesh).GetMethod("SetIndicesImpl", kPrivate);
            MethodInfo channel = typeof(Mesh).GetMethod("SetArrayForChannelImpl", kPrivate);
            ParameterInfo[] channelParameters = channel.GetParameters();
            object position = Enum.ToObject(channelParameters[0].ParameterType, 0);
            object floats = Enum.ToObject(channelParameters[1].ParameterType, 0);
            object triangles = Enum.ToObject(indices.GetParameters()[1].ParameterType, 0);
            string answer = Raised(() => indices.Invoke(mesh, new object[] {0, triangles, new int[] {0, 1, 2}, 6, true, 0})) + "\n" +
                            Raised(() => channel.Invoke(mesh, new object[] {position, floats, 3, new Vector3[2], 3})) + "\n" + mesh.vertices.Length +
                            " " + mesh.GetIndices(0).Length;
            VuzadEngine.Object.DestroyImmediate(mesh);
            return answer;
        }

        // A 4 x 4 texture blitted into a render texture and read back from it: "same", or the
        // first texel that differs.
        public static string BlitReadBack()
        {
            Texture2D source = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            Color32[] texels = new Color32[16];
            for (int i = 0; i < 16; ++i)
                texels[i] = new Color32((byte)(16 * i), (byte)(255 - 16 * i), (byte)(7 * i), 255);
            source.filterMode = FilterMode.Point;
            source.SetPixels32(texels, 0);
            source.Apply();
            RenderTexture target = new RenderTexture(4, 4, 0);
            Graphics.Blit(source, target);
            RenderTexture previous = RenderTexture.active;
            RenderTexture.active = target;
            Texture2D read = new Texture2D(4, 4, TextureFormat.RGBA32, false);
            read.ReadPixels(new Rect(0, 0, 4, 4), 0, 0);
            RenderTexture.active = previous;
            Color32[] got = read.GetPixels32(0);
            for (int i = 0; i < 16; ++i)
                if (got[i].r != texels[i].r || got[i].g != texels[i].g || got[i].b != texels[i].b || got[i].a != texels[i].a)
                    return "texel " + i + ": " + got[i].r + "," + got[i].g + "," + got[i].b + "," + got[i].a;
            return "same";
        }

        // The instance IDs of render textures whose depth was set to 24, 16, 1, 0 and -3 bits.
        public static string RenderTextureDepths()
        {
            string ids = "";
            foreach (string part in "24,16,1,0,-3".Split(','))
            {
                RenderTexture texture = new RenderTexture(4, 4, 0);
                texture.depth = int.Parse(part, CultureInfo.InvariantCulture);
                ids += (ids.Length == 0 ? "" : ",") + texture.GetInstanceID().ToString(CultureInfo.InvariantCulture);
            }
            return ids;
        }
    }
}
