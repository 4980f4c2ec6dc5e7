using System;
using System.Collections.Generic;

namespace VuzadEngine.UI
{
    // Draws a string: the text generator lays it out in its pixels, the quads are scaled into
    // canvas units and the block as a whole is snapped to the pixel grid. Preferred sizes come from
    // a second generator, so layout queries never replace the drawn layout.
    [AddComponentMenu("UI/Text", 10)]
    public class Text : MaskableGraphic, ILayoutSizeProvider
    {
        // The engine's built-in font resource.
        const string kDefaultFontName = "Arial.ttf";

        [SerializeField] FontData m_FontData = FontData.defaultFontData;
        [SerializeField] protected string m_Text = String.Empty;
        TextGenerator m_TextCache;
        TextGenerator m_TextCacheForLayout;
        // Set while the mesh is built: the font texture rebuild the layout may cause must not
        // come back into this text.
        [NonSerialized] protected bool m_DisableFontTextureRebuiltCallback = false;
        readonly UIVertex[] m_TempVerts = new UIVertex[4];

        protected Text()
        {
            legacyMeshPath = false;
        }

        public TextGenerator cachedTextGenerator
        {
            get
            {
                if (m_TextCache == null)
                    m_TextCache = m_Text.Length != 0 ? new TextGenerator(m_Text.Length) : new TextGenerator();
                return m_TextCache;
            }
        }

        public TextGenerator cachedTextGeneratorForLayout
        {
            get
            {
                if (m_TextCacheForLayout == null)
                    m_TextCacheForLayout = new TextGenerator();
                return m_TextCacheForLayout;
            }
        }

        public override Texture mainTexture
        {
            get
            {
                if (font != null && font.material != null && font.material.mainTexture != null)
                    return font.material.mainTexture;
                if (m_Material != null)
                    return m_Material.mainTexture;
                return base.mainTexture;
            }
        }

        // Called when the font's glyph texture was rebuilt: the laid-out quads point into the old one.
        public void FontTextureChanged()
        {
            if (!this)
                return;
            if (m_DisableFontTextureRebuiltCallback)
                return;
            cachedTextGenerator.Invalidate();
            if (!IsActive())
                return;
            if (CanvasUpdateRegistry.IsGraphicPassRunning() || CanvasUpdateRegistry.IsLayoutPassRunning())
                ApplyGeometry();
            else
                MarkAllDirty();
        }

        public Font font
        {
            get { return m_FontData.font; }
            set
            {
                if (m_FontData.font == value)
                    return;
                FontUpdateTracker.UntrackText(this);
                m_FontData.font = value;
                FontUpdateTracker.TrackText(this);
                MarkAllDirty();
            }
        }

        // An empty text needs no new layout size of its own: only the vertices change.
        public virtual string text
        {
            get { return m_Text; }
            set
            {
                if (String.IsNullOrEmpty(value))
                {
                    if (String.IsNullOrEmpty(m_Text))
                        return;
                    m_Text = "";
                    MarkVerticesDirty();
                }
                else if (m_Text != value)
                {
                    m_Text = value;
                    MarkVerticesDirty();
                    MarkLayoutDirty();
                }
            }
        }

        // Stores a font-data value that changed, and marks vertices and layout.
        void SetFontSetting<T>(T current, T value, Action<T> store) where T : struct
        {
            if (EqualityComparer<T>.Default.Equals(current, value))
                return;
            store(value);
            MarkVerticesDirty();
            MarkLayoutDirty();
        }

        public bool supportRichText
        {
            get { return m_FontData.richText; }
            set { SetFontSetting(m_FontData.richText, value, v => m_FontData.richText = v); }
        }

        public bool resizeTextForBestFit
        {
            get { return m_FontData.bestFit; }
            set { SetFontSetting(m_FontData.bestFit, value, v => m_FontData.bestFit = v); }
        }

        public int resizeTextMinSize
        {
            get { return m_FontData.minSize; }
            set { SetFontSetting(m_FontData.minSize, value, v => m_FontData.minSize = v); }
        }

        public int resizeTextMaxSize
        {
            get { return m_FontData.maxSize; }
            set { SetFontSetting(m_FontData.maxSize, value, v => m_FontData.maxSize = v); }
        }

        public TextAnchor alignment
        {
            get { return m_FontData.alignment; }
            set { SetFontSetting(m_FontData.alignment, value, v => m_FontData.alignment = v); }
        }

        // Moves the glyphs only; the layout size stays.
        public bool alignByGeometry
        {
            get { return m_FontData.alignByGeometry; }
            set
            {
                if (m_FontData.alignByGeometry == value)
                    return;
                m_FontData.alignByGeometry = value;
                MarkVerticesDirty();
            }
        }

        public int fontSize
        {
            get { return m_FontData.fontSize; }
            set { SetFontSetting(m_FontData.fontSize, value, v => m_FontData.fontSize = v); }
        }

        public HorizontalWrapMode horizontalOverflow
        {
            get { return m_FontData.horizontalOverflow; }
            set { SetFontSetting(m_FontData.horizontalOverflow, value, v => m_FontData.horizontalOverflow = v); }
        }

        public VerticalWrapMode verticalOverflow
        {
            get { return m_FontData.verticalOverflow; }
            set { SetFontSetting(m_FontData.verticalOverflow, value, v => m_FontData.verticalOverflow = v); }
        }

        public float lineSpacing
        {
            get { return m_FontData.lineSpacing; }
            set { SetFontSetting(m_FontData.lineSpacing, value, v => m_FontData.lineSpacing = v); }
        }

        public FontStyle fontStyle
        {
            get { return m_FontData.fontStyle; }
            set { SetFontSetting(m_FontData.fontStyle, value, v => m_FontData.fontStyle = v); }
        }

        // Generator pixels per canvas unit: the canvas's scale for dynamic fonts, the ratio of the
        // font's own size to the asked one for fixed fonts.
        public float pixelsPerUnit
        {
            get
            {
                Canvas localCanvas = canvas;
                if (!localCanvas)
                    return 1;
                if (!font || font.dynamic)
                    return localCanvas.scaleFactor;
                if (m_FontData.fontSize <= 0 || font.fontSize <= 0)
                    return 1;
                return font.fontSize / (float)m_FontData.fontSize;
            }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            cachedTextGenerator.Invalidate();
            FontUpdateTracker.TrackText(this);
        }

        protected override void OnDisable()
        {
            FontUpdateTracker.UntrackText(this);
            base.OnDisable();
        }

        protected override void ApplyGeometry()
        {
            if (font != null)
                base.ApplyGeometry();
        }

        public void AssignDefaultFont()
        {
            font = Resources.GetBuiltinResource<Font>(kDefaultFontName);
        }

        // Size, range and style overrides go to dynamic fonts only.
        public TextGenerationSettings GetGenerationSettings(Vector2 extents)
        {
            TextGenerationSettings settings = new TextGenerationSettings();
            settings.generationExtents = extents;
            if (font != null && font.dynamic)
            {
                settings.fontSize = m_FontData.fontSize;
                settings.resizeTextMinSize = m_FontData.minSize;
                settings.resizeTextMaxSize = m_FontData.maxSize;
            }
            settings.textAnchor = m_FontData.alignment;
            settings.alignByGeometry = m_FontData.alignByGeometry;
            settings.scaleFactor = pixelsPerUnit;
            settings.color = color;
            settings.font = font;
            settings.pivot = rectTransform.pivot;
            settings.richText = m_FontData.richText;
            settings.lineSpacing = m_FontData.lineSpacing;
            settings.fontStyle = m_FontData.fontStyle;
            settings.resizeTextForBestFit = m_FontData.bestFit;
            settings.updateBounds = false;
            settings.horizontalOverflow = (int)m_FontData.horizontalOverflow;
            settings.verticalOverflow = (int)m_FontData.verticalOverflow;
            settings.generateOutOfBounds = false;
            return settings;
        }

        public static Vector2 GetTextAnchorPivot(TextAnchor anchor)
        {
            switch (anchor)
            {
                case TextAnchor.UpperLeft: return new Vector2(0, 1);
                case TextAnchor.UpperCenter: return new Vector2(0.5f, 1);
                case TextAnchor.UpperRight: return new Vector2(1, 1);
                case TextAnchor.MiddleLeft: return new Vector2(0, 0.5f);
                case TextAnchor.MiddleCenter: return new Vector2(0.5f, 0.5f);
                case TextAnchor.MiddleRight: return new Vector2(1, 0.5f);
                case TextAnchor.LowerLeft: return new Vector2(0, 0);
                case TextAnchor.LowerCenter: return new Vector2(0.5f, 0);
                case TextAnchor.LowerRight: return new Vector2(1, 0);
                default: return Vector2.zero;
            }
        }

        // The generator's quads in canvas units, all moved by the one offset that puts the first
        // vertex on the pixel grid.
        protected override void OnPopulateMesh(VertexHelper toFill)
        {
            if (font == null)
                return;
            m_DisableFontTextureRebuiltCallback = true;
            Vector2 extents = rectTransform.rect.size;
            TextGenerationSettings settings = GetGenerationSettings(extents);
            cachedTextGenerator.PopulateWithErrors(text, settings, gameObject);
            IList<UIVertex> verts = cachedTextGenerator.verts;
            float unitsPerPixel = 1 / pixelsPerUnit;
            int vertCount = verts.Count;
            if (vertCount <= 0)
            {
                toFill.Clear();
                m_DisableFontTextureRebuiltCallback = false;
                return;
            }
            Vector2 roundingOffset = new Vector2(verts[0].position.x, verts[0].position.y) * unitsPerPixel;
            roundingOffset = PixelAdjustPoint(roundingOffset) - roundingOffset;
            bool offset = roundingOffset != Vector2.zero;
            toFill.Clear();
            for (int i = 0; i < vertCount; ++i)
            {
                int tempVertsIndex = i & 3;
                m_TempVerts[tempVertsIndex] = verts[i];
                m_TempVerts[tempVertsIndex].position *= unitsPerPixel;
                if (offset)
                {
                    m_TempVerts[tempVertsIndex].position.x += roundingOffset.x;
                    m_TempVerts[tempVertsIndex].position.y += roundingOffset.y;
                }
                if (tempVertsIndex == 3)
                    toFill.AddQuad(m_TempVerts);
            }
            m_DisableFontTextureRebuiltCallback = false;
        }

        public virtual void ComputeHorizontalSizes()
        {
        }

        public virtual void ComputeVerticalSizes()
        {
        }

        public virtual float minWidth
        {
            get { return 0; }
        }

        public virtual float preferredWidth
        {
            get
            {
                TextGenerationSettings settings = GetGenerationSettings(Vector2.zero);
                return cachedTextGeneratorForLayout.GetPreferredWidth(m_Text, settings) / pixelsPerUnit;
            }
        }

        public virtual float flexibleWidth
        {
            get { return -1; }
        }

        public virtual float minHeight
        {
            get { return 0; }
        }

        public virtual float preferredHeight
        {
            get
            {
                TextGenerationSettings settings = GetGenerationSettings(new Vector2(PixelAdjustedRect().size.x, 0.0f));
                return cachedTextGeneratorForLayout.GetPreferredHeight(m_Text, settings) / pixelsPerUnit;
            }
        }

        public virtual float flexibleHeight
        {
            get { return -1; }
        }

        public virtual int layoutPriority
        {
            get { return 0; }
        }
    }

    // Every enabled text with a font, by font, to redraw them when the font's texture is rebuilt;
    // subscribed to the engine's rebuild event while it holds any font.
    public static class FontUpdateTracker
    {
        static readonly Dictionary<Font, HashSet<Text>> s_Tracked = new Dictionary<Font, HashSet<Text>>();

        internal static bool IsTracking(Font font)
        {
            return s_Tracked.ContainsKey(font);
        }

        public static void TrackText(Text t)
        {
            if (t.font == null)
                return;
            HashSet<Text> texts;
            if (!s_Tracked.TryGetValue(t.font, out texts))
            {
                if (s_Tracked.Count == 0)
                    Font.textureRebuilt += RebuildForFont;
                texts = new HashSet<Text>();
                s_Tracked.Add(t.font, texts);
            }
            texts.Add(t);
        }

        static void RebuildForFont(Font f)
        {
            HashSet<Text> texts;
            if (!s_Tracked.TryGetValue(f, out texts))
                return;
            foreach (Text text in texts)
                text.FontTextureChanged();
        }

        public static void UntrackText(Text t)
        {
            if (t.font == null)
                return;
            HashSet<Text> texts;
            if (!s_Tracked.TryGetValue(t.font, out texts))
                return;
            texts.Remove(t);
            if (texts.Count != 0)
                return;
            s_Tracked.Remove(t.font);
            if (s_Tracked.Count == 0)
                Font.textureRebuilt -= RebuildForFont;
        }
    }
}
