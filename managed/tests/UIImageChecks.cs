using System;
using System.Collections.Generic;
using System.Text;
using VuzadEngine;
using VuzadEngine.Serialization;
using VuzadEngine.U2D;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace ScriptingTests
{
    // Counts a graphic's layout and vertex marks through its listeners.
    public class MarkCounter
    {
        int m_Layout;
        int m_Vertices;
        readonly Graphic m_Graphic;

        public MarkCounter(Graphic graphic)
        {
            m_Graphic = graphic;
            graphic.AddLayoutDirtyListener(() => m_Layout++);
            graphic.AddVerticesDirtyListener(() => m_Vertices++);
        }

        // "l" and "v" when the layout and the vertices were marked since the last call, "m" while the
        // material is dirty.
        public string Take()
        {
            string marks = (m_Layout > 0 ? "l" : "-") + (m_Vertices > 0 ? "v" : "-") + (m_Graphic.materialDirty ? "m" : "-");
            m_Layout = 0;
            m_Vertices = 0;
            return marks;
        }
    }

    // An image whose marks are counted and which a check can send the canvas-hierarchy message.
    public class TestImage : ImageGraphic
    {
        public readonly MarkCounter marks;

        public TestImage()
        {
            marks = new MarkCounter(this);
        }

        public void CanvasHierarchyChanged()
        {
            OnCanvasHierarchyChanged();
        }
    }

    // A text whose marks are counted and which populates a given helper.
    public class TestText : Text
    {
        public readonly MarkCounter marks;

        public TestText()
        {
            marks = new MarkCounter(this);
        }

        public void Populate(VertexHelper vh)
        {
            OnPopulateMesh(vh);
        }
    }

    public static class UIImageChecks
    {
        static Canvas s_Canvas;

        static string F(float value)
        {
            return value.ToString(System.Globalization.CultureInfo.InvariantCulture);
        }

        static string V(Vector2 v)
        {
            return F(v.x) + "," + F(v.y);
        }

        static TestImage Image(string name, Vector2 size, Sprite sprite)
        {
            TestImage image = UIGraphicChecks.Drawn<TestImage>(name, s_Canvas.transform, Vector2.zero, size);
            image.sprite = sprite;
            return image;
        }

        // The quads of the mesh the image builds now, each as "<min>/<max> <uv min>/<uv max>" from
        // its first and third corners.
        static List<string> QuadList(Graphic g)
        {
            g.MarkVerticesDirty();
            UIGraphicChecks.Frame();
            List<UIVertex> v = MeshProbe.s_Vertices;
            List<string> quads = new List<string>();
            for (int i = 0; i + 3 < v.Count; i += 4)
                quads.Add(V(v[i].position) + "/" + V(v[i + 2].position) + " " + V(v[i].uv0) + "/" + V(v[i + 2].uv0));
            return quads;
        }

        // "<vertex count>:" and the quads.
        static string Quads(Graphic g)
        {
            List<string> quads = QuadList(g);
            return MeshProbe.s_Vertices.Count + ":" + (quads.Count > 0 ? " " : "") + String.Join(" ", quads.ToArray());
        }

        public static void MakeCanvas()
        {
            s_Canvas = UIGraphicChecks.RootCanvas();
        }

        public static Canvas canvas
        {
            get { return s_Canvas; }
        }

        public static void DestroyCanvas()
        {
            Object.DestroyImmediate(s_Canvas.gameObject);
        }

        // "<first sprite>|<same again>|<same size and texture>|<fill amounts>|<origin after a method
        // change>|<thresholds> <a horizontal origin 3 after loading>|<multiplier>"
        public static string Setters(Sprite first, Sprite sameSizeAndTexture)
        {
            TestImage image = Image("image", new Vector2(10, 10), null);
            UIGraphicChecks.Frame();
            image.marks.Take();
            image.sprite = first;
            string answer = image.marks.Take();
            UIGraphicChecks.Frame();
            image.sprite = first;
            answer += "|" + image.marks.Take();
            image.sprite = sameSizeAndTexture;
            answer += "|" + image.marks.Take();
            image.fillAmount = 1.5f;
            answer += "|" + F(image.fillAmount);
            image.fillAmount = -0.2f;
            answer += " " + F(image.fillAmount);
            image.fillOrigin = 3;
            image.fillMethod = ImageGraphic.FillMethod.Horizontal;
            answer += "|" + image.fillOrigin;
#pragma warning disable 618
            image.eventAlphaThreshold = 0.3f;
#pragma warning restore 618
            answer += "|" + F(image.alphaHitTestMinimumThreshold);
            image.fillOrigin = 3;
            image.OnAfterDeserialize();
            answer += " " + image.fillOrigin;
            image.pixelsPerUnitMultiplier = 0;
            answer += "|" + F(image.pixelsPerUnitMultiplier);
            return answer;
        }

        // The image's answers at fractions of its rect, as "T" or "F".
        static string Hits(ImageGraphic image, params float[] fractions)
        {
            Vector3[] corners = new Vector3[4];
            image.rectTransform.GetWorldCorners(corners);
            string answer = "";
            foreach (float f in fractions)
            {
                Vector2 point = new Vector2(Mathf.Lerp(corners[0].x, corners[2].x, f), Mathf.Lerp(corners[0].y, corners[2].y, 0.5f));
                answer += image.AcceptsRaycastAt(point, null) ? "T" : "F";
            }
            return answer;
        }

        // Threshold 0 and 1.01 on the unreadable sprite, 0.5 on the readable one (transparent left
        // half) and on the unreadable one; the sliced readable image maps its borders.
        public static string AlphaHits(Sprite readable, Sprite unreadable)
        {
            TestImage image = Image("hits", new Vector2(40, 40), unreadable);
            image.alphaHitTestMinimumThreshold = 0;
            string answer = Hits(image, 0.2f, 0.7f);
            image.alphaHitTestMinimumThreshold = 1.01f;
            answer += " " + Hits(image, 0.2f, 0.7f);
            image.alphaHitTestMinimumThreshold = 0.5f;
            answer += " " + Hits(image, 0.2f, 0.7f);
            image.sprite = readable;
            answer += " " + Hits(image, 0.2f, 0.7f);
            image.sprite = null;
            answer += " " + Hits(image, 0.2f);
            return answer;
        }

        // A sprite of a transparent left half whose left border is that half, at threshold 0.5:
        // "<simple> <sliced>" at 1 and 3 units into a 40-unit rect.
        public static string AlphaHitsSliced(Sprite bordered)
        {
            TestImage image = Image("hits", new Vector2(40, 40), bordered);
            image.alphaHitTestMinimumThreshold = 0.5f;
            string answer = Hits(image, 0.025f, 0.075f);
            image.imageType = ImageGraphic.ImageType.Sliced;
            return answer + " " + Hits(image, 0.025f, 0.075f);
        }

        // "<the sprite's own mesh in a centred 200 x 100 rect>|<sliced: the mesh is not used>"
        public static string SpriteMesh(Sprite polygon, Sprite sliced)
        {
            TestImage image = Probed("mesh", new Vector2(200, 100), polygon, ImageGraphic.ImageType.Simple);
            image.rectTransform.pivot = new Vector2(0.5f, 0.5f);
            image.useSpriteMesh = true;
            QuadList(image);
            string answer = MeshProbe.s_Vertices.Count + ":";
            foreach (UIVertex v in MeshProbe.s_Vertices)
                answer += " " + V(v.position) + "/" + V(v.uv0);
            image.sprite = sliced;
            image.imageType = ImageGraphic.ImageType.Sliced;
            QuadList(image);
            return answer + "|" + MeshProbe.s_Vertices.Count;
        }

        // "<alpha split: the shared split material, its name>|<its texture>|<no sprite: the default
        // material, the white texture>"
        public static string Materials(Sprite split)
        {
            TestImage image = Image("split", new Vector2(10, 10), split);
            string answer = (image.material == ImageGraphic.etc1DefaultMaterial) + " " + image.material.name;
            answer += "|" + (image.mainTexture == split.texture);
            image.sprite = null;
            answer += "|" + (image.material == image.defaultMaterial) + " " + (image.mainTexture == Graphic.sharedWhiteTexture);
            return answer;
        }

        // "<sliced preferred width, height>|<simple>|<native size>|<after the reference changes: sliced, simple>"
        public static string Sizes(Sprite sliced)
        {
            TestImage slicedImage = Image("sliced", new Vector2(100, 100), sliced);
            slicedImage.imageType = ImageGraphic.ImageType.Sliced;
            TestImage simpleImage = Image("simple", new Vector2(100, 100), sliced);
            string answer = F(slicedImage.preferredWidth) + "," + F(slicedImage.preferredHeight) + "|" + F(simpleImage.preferredWidth) + "," +
                            F(simpleImage.preferredHeight);
            simpleImage.ApplyNativeSize();
            answer += "|" + V(simpleImage.rectTransform.sizeDelta);
            UIGraphicChecks.Frame();
            // The change marks every graphic through the rect-size message; the hierarchy message then
            // marks only the images whose meshes depend on the value.
            s_Canvas.referencePixelsPerUnit = 200;
            slicedImage.marks.Take();
            simpleImage.marks.Take();
            slicedImage.CanvasHierarchyChanged();
            simpleImage.CanvasHierarchyChanged();
            answer += "|" + slicedImage.marks.Take() + " " + simpleImage.marks.Take() + " " + F(slicedImage.preferredWidth);
            s_Canvas.referencePixelsPerUnit = 100;
            return answer;
        }

        // An image waiting for its sprite's atlas, one disabled first and one destroyed while waiting.
        // "<waiting>|<after the atlas: marks, waiting>"
        public static string Atlas(Sprite textureless, SpriteAtlas atlas)
        {
            int before = ImageGraphic.imagesAwaitingAtlasCount;
            TestImage waiting = Image("waiting", new Vector2(10, 10), textureless);
            TestImage disabled = Image("disabled", new Vector2(10, 10), textureless);
            TestImage destroyed = Image("destroyed", new Vector2(10, 10), textureless);
            string answer = (ImageGraphic.imagesAwaitingAtlasCount - before) + " " + waiting.isTrackedForAtlas;
            disabled.enabled = false;
            Object.DestroyImmediate(destroyed.gameObject);
            answer += " " + (ImageGraphic.imagesAwaitingAtlasCount - before);
            UIGraphicChecks.Frame();
            waiting.marks.Take();
            SpriteAtlasManager.PostRegisteredAtlas(atlas);
            answer += "|" + waiting.marks.Take() + " " + (ImageGraphic.imagesAwaitingAtlasCount - before);
            return answer;
        }

        static TestImage Probed(string name, Vector2 size, Sprite sprite, ImageGraphic.ImageType type)
        {
            TestImage image = Image(name, size, sprite);
            image.gameObject.AddComponent<MeshProbe>();
            image.imageType = type;
            return image;
        }

        // "<sliced without centre>|<narrow sliced: x of the columns>"
        public static string Sliced(Sprite sliced)
        {
            TestImage image = Probed("sliced", new Vector2(100, 100), sliced, ImageGraphic.ImageType.Sliced);
            image.fillCenter = false;
            QuadList(image);
            string answer = MeshProbe.s_Vertices.Count.ToString();
            image.rectTransform.sizeDelta = new Vector2(11, 100);
            QuadList(image);
            SortedSet<float> columns = new SortedSet<float>();
            foreach (UIVertex v in MeshProbe.s_Vertices)
                columns.Add(v.position.x);
            List<string> xs = new List<string>();
            foreach (float x in columns)
                xs.Add(F(x));
            return answer + "|" + String.Join(",", xs.ToArray());
        }

        // "<repeat: one quad>|<packed: grid, last quad>"
        public static string Tiled(Sprite repeating, Sprite packed)
        {
            TestImage image = Probed("tiled", new Vector2(100, 50), repeating, ImageGraphic.ImageType.Tiled);
            string answer = Quads(image);
            image.sprite = packed;
            List<string> grid = QuadList(image);
            return answer + "|" + grid.Count + " " + grid[0] + " " + grid[grid.Count - 1];
        }

        // A bordered sprite tiled without its centre over 64 x 44: "<quads> <the second row's left
        // piece, cut at the top border> <the last corner>".
        public static string TiledBorders(Sprite bordered)
        {
            TestImage image = Probed("borders", new Vector2(64, 44), bordered, ImageGraphic.ImageType.Tiled);
            image.fillCenter = false;
            List<string> quads = QuadList(image);
            return quads.Count + " " + quads[2] + " " + quads[quads.Count - 1];
        }

        // A packed one-pixel sprite over 200 x 400: "<vertices> <tiles>", rebuilt twice.
        public static string TooManyTiles(Sprite pixel)
        {
            TestImage image = Probed("many", new Vector2(200, 400), pixel, ImageGraphic.ImageType.Tiled);
            QuadList(image);
            int vertices = MeshProbe.s_Vertices.Count;
            QuadList(image);
            return vertices + " " + vertices / 4;
        }

        // One fill of the fill table and the quads it must draw (as Corners gives them).
        class FillCase
        {
            public readonly string name;
            public readonly ImageGraphic.FillMethod method;
            public readonly int origin;
            public readonly float amount;
            public readonly bool clockwise;
            public readonly string expected;

            public FillCase(string name, ImageGraphic.FillMethod method, int origin, float amount, bool clockwise, string expected)
            {
                this.name = name;
                this.method = method;
                this.origin = origin;
                this.amount = amount;
                this.clockwise = clockwise;
                this.expected = expected;
            }
        }

        // "<vertex count>:" and each quad's four corners in order, then their texture coordinates,
        // to three decimals: "x,y x,y x,y x,y / u,v u,v u,v u,v", quads apart by " | ".
        static string Corners(Graphic g)
        {
            g.MarkVerticesDirty();
            UIGraphicChecks.Frame();
            List<UIVertex> v = MeshProbe.s_Vertices;
            List<string> quads = new List<string>();
            for (int i = 0; i + 3 < v.Count; i += 4)
            {
                string[] positions = new string[4], uvs = new string[4];
                for (int k = 0; k < 4; ++k)
                {
                    positions[k] = Rounded(v[i + k].position.x) + "," + Rounded(v[i + k].position.y);
                    uvs[k] = Rounded(v[i + k].uv0.x) + "," + Rounded(v[i + k].uv0.y);
                }
                quads.Add(String.Join(" ", positions) + " / " + String.Join(" ", uvs));
            }
            return v.Count + ":" + (quads.Count > 0 ? " " : "") + String.Join(" | ", quads.ToArray());
        }

        static string Rounded(float value)
        {
            return value.ToString("0.###", System.Globalization.CultureInfo.InvariantCulture);
        }

        // Fills over a 100 x 100 rect, case by case: "" when each draws its quads, else a line
        // naming each case that does not. A radial 90 cut from corner 0 moves corner 1; from
        // corner 1 counter-clockwise, corner 2.
        public static string Filled(Sprite square)
        {
            const string whole = "4: 0,0 0,100 100,100 100,0 / 0,0 0,1 1,1 1,0";
            var cases = new[] {
                new FillCase("horizontal from the right, a quarter", ImageGraphic.FillMethod.Horizontal, 1, 0.25f, true,
                             "4: 75,0 75,100 100,100 100,0 / 0.75,0 0.75,1 1,1 1,0"),
                new FillCase("radial 360, half, clockwise: the two left quarters whole", ImageGraphic.FillMethod.Radial360, 0, 0.5f, true,
                             "8: 0,0 0,50 50,50 50,0 / 0,0 0,0.5 0.5,0.5 0.5,0 | 0,50 0,100 50,100 50,50 / 0,0.5 0,1 0.5,1 0.5,0.5"),
                new FillCase("radial 180, half: the left half", ImageGraphic.FillMethod.Radial180, 0, 0.5f, true,
                             "4: 0,0 0,100 50,100 50,0 / 0,0 0,1 0.5,1 0.5,0"),
                new FillCase("radial 90 below 0.001: nothing", ImageGraphic.FillMethod.Radial90, 0, 0.0005f, true, "0:"),
                new FillCase("radial 90 counter-clockwise above 0.999: whole", ImageGraphic.FillMethod.Radial90, 0, 0.9995f, false, whole),
                new FillCase("radial 90 counter-clockwise at 0.999: cut", ImageGraphic.FillMethod.Radial90, 0, 0.999f, false,
                             "4: 0,0 0.157,100 100,100 100,0 / 0,0 0.002,1 1,1 1,0"),
                new FillCase("radial 90 counter-clockwise from an odd corner above 0.999: cut", ImageGraphic.FillMethod.Radial90, 1, 0.9995f, false,
                             "4: 0,0 0,100 100,99.921 100,0 / 0,0 0,1 1,0.999 1,0"),
            };
            TestImage image = Probed("filled", new Vector2(100, 100), square, ImageGraphic.ImageType.Filled);
            CheckRows rows = new CheckRows();
            foreach (FillCase c in cases)
            {
                image.fillMethod = c.method;
                image.fillOrigin = c.origin;
                image.fillAmount = c.amount;
                image.fillClockwise = c.clockwise;
                rows.Expect(c.name, Corners(image), c.expected);
            }
            return rows.ToString();
        }

        // A 200 x 100 sprite kept in its aspect in a centred 100 x 100 rect.
        public static string PreserveAspect(Sprite wide)
        {
            TestImage image = Probed("aspect", new Vector2(100, 100), wide, ImageGraphic.ImageType.Simple);
            image.rectTransform.pivot = new Vector2(0.5f, 0.5f);
            image.preserveAspect = true;
            return Quads(image);
        }

        // "<defaults>|<font data 500/600/5>|<20/-3/10>"
        public static string TextDefaults()
        {
            TestText text = UIGraphicChecks.Drawn<TestText>("text", s_Canvas.transform, Vector2.zero, new Vector2(100, 20));
            string answer = text.fontSize + " " + text.resizeTextMinSize + "-" + text.resizeTextMaxSize + " " + text.supportRichText + " " + F(text.lineSpacing) +
                            " '" + text.text + "'";
            foreach (int[] sizes in new int[][] { new int[] { 500, 600, 5 }, new int[] { 20, -3, 10 } })
            {
                FontData data = FontData.defaultFontData;
                data.fontSize = sizes[0];
                data.minSize = sizes[1];
                data.maxSize = sizes[2];
                ((ISerializationCallbackReceiver)data).OnAfterDeserialize();
                answer += "|" + data.fontSize + "/" + data.minSize + "/" + data.maxSize;
            }
            return answer;
        }

        // "<null on a text>|<null again>|<align by geometry>|<same font size>|<pixels per unit>"
        public static string TextSetters(Font font)
        {
            TestText text = UIGraphicChecks.Drawn<TestText>("text", s_Canvas.transform, Vector2.zero, new Vector2(100, 20));
            text.font = font;
            text.text = "ab";
            UIGraphicChecks.Frame();
            text.marks.Take();
            text.text = null;
            string answer = text.marks.Take() + " '" + text.text + "'";
            UIGraphicChecks.Frame();
            text.text = null;
            answer += "|" + text.marks.Take();
            text.alignByGeometry = true;
            answer += "|" + text.marks.Take();
            UIGraphicChecks.Frame();
            text.fontSize = text.fontSize;
            answer += "|" + text.marks.Take();
            int own = font.fontSize;
            text.fontSize = own / 2;
            answer += "|" + F(text.pixelsPerUnit);
            text.fontSize = 0;
            answer += " " + F(text.pixelsPerUnit);
            return answer;
        }

        // The text's helper after a population: "<vertices> <indices>".
        static string Populated(TestText text, string value)
        {
            VertexHelper vh = new VertexHelper();
            text.text = value;
            text.Populate(vh);
            string answer = vh.vertexCount + " " + vh.indexCount;
            vh.Dispose();
            return answer;
        }

        // "<'ab'>|<''>" on a fixed-advance font.
        public static string TextMeshes(Font font)
        {
            TestText text = UIGraphicChecks.Drawn<TestText>("text", s_Canvas.transform, Vector2.zero, new Vector2(100, 20));
            text.font = font;
            return Populated(text, "ab") + "|" + Populated(text, "");
        }

        // On a pixel-perfect canvas, a text at a fractional position: "<one offset for all> <it snaps
        // the first vertex> <offset not zero>".
        public static string TextSnapping(Font font)
        {
            TestText text = UIGraphicChecks.Drawn<TestText>("text", s_Canvas.transform, new Vector2(0.3f, 0.6f), new Vector2(100, 20));
            text.font = font;
            text.text = "abc";
            text.gameObject.AddComponent<MeshProbe>();
            UIGraphicChecks.Frame();
            IList<UIVertex> laidOut = text.cachedTextGenerator.verts;
            float unitsPerPixel = 1 / text.pixelsPerUnit;
            Vector2 offset = (Vector2)MeshProbe.s_Vertices[0].position - (Vector2)laidOut[0].position * unitsPerPixel;
            bool same = MeshProbe.s_Vertices.Count == laidOut.Count;
            for (int i = 0; same && i < laidOut.Count; i++)
            {
                Vector2 moved = (Vector2)MeshProbe.s_Vertices[i].position - (Vector2)laidOut[i].position * unitsPerPixel;
                same = Mathf.Abs(moved.x - offset.x) < 1e-4f && Mathf.Abs(moved.y - offset.y) < 1e-4f;
            }
            Vector2 scaled = (Vector2)laidOut[0].position * unitsPerPixel;
            Vector2 snap = text.PixelAdjustPoint(scaled) - scaled;
            bool snapped = Mathf.Abs(snap.x - offset.x) < 1e-4f && Mathf.Abs(snap.y - offset.y) < 1e-4f;
            return same + " " + snapped + " " + (offset != Vector2.zero);
        }

        // With a dynamic font at scale factor 2: "<pixels per unit> <vertices and indices of the
        // label>".
        public static string DynamicText(Font font)
        {
            s_Canvas.scaleFactor = 2;
            TestText text = UIGraphicChecks.Drawn<TestText>("label", s_Canvas.transform, Vector2.zero, new Vector2(400, 40));
            text.font = font;
            text.text = "Hello";
            string answer = F(text.pixelsPerUnit) + " " + Populated(text, "Hello");
            s_Canvas.scaleFactor = 1;
            return answer;
        }

        // Two texts on one font: "<tracked after disabling one>|<after disabling both>|<after enabling one>".
        public static string FontTracking(Font font)
        {
            TestText a = UIGraphicChecks.Drawn<TestText>("a", s_Canvas.transform, Vector2.zero, new Vector2(100, 20));
            TestText b = UIGraphicChecks.Drawn<TestText>("b", s_Canvas.transform, Vector2.zero, new Vector2(100, 20));
            a.font = font;
            b.font = font;
            a.text = "ab";
            a.enabled = false;
            string answer = FontUpdateTracker.IsTracking(font).ToString();
            b.enabled = false;
            answer += "|" + FontUpdateTracker.IsTracking(font);
            a.enabled = true;
            UIGraphicChecks.Frame();
            a.marks.Take();
            Font.InvokeTextureRebuilt_Internal(font);
            answer += "|" + FontUpdateTracker.IsTracking(font) + " " + a.marks.Take();
            return answer;
        }
    }
}
