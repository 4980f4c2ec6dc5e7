using System;
using System.Collections.Generic;
using VuzadEngine.Serialization;
using VuzadEngine.U2D;

namespace VuzadEngine.UI
{
    // Draws a sprite on a canvas: plain, nine-sliced, tiled or partly filled (the mesh builders are
    // in ImageMeshes.cs). Converts sprite pixels to canvas units, reports its sprite's size to the
    // layout system, can refuse raycasts where the sprite is transparent, and re-dirties itself when
    // the atlas its sprite lives in is loaded.
    [AddComponentMenu("UI/Image", 11)]
    public partial class ImageGraphic : MaskableGraphic, ISerializationCallbackReceiver, ILayoutSizeProvider, IRaycastLocationFilter
    {
        public enum ImageType
        {
            Simple = 0,
            Sliced = 1,
            Tiled = 2,
            Filled = 3
        }

        public enum FillMethod
        {
            Horizontal = 0,
            Vertical = 1,
            Radial90 = 2,
            Radial180 = 3,
            Radial360 = 4
        }

        const float kDefaultReferencePixelsPerUnit = 100.0f;

        static Material s_ETC1DefaultUI = null;
        static readonly List<ImageGraphic> s_ImagesAwaitingAtlas = new List<ImageGraphic>();
        static bool s_AtlasHandlerInstalled;

        [FormerlySerializedAs("m_Frame")]
        [SerializeField] Sprite m_Sprite;
        [NonSerialized] Sprite m_OverrideSprite;
        [SerializeField] ImageType m_Type = ImageType.Simple;
        [SerializeField] bool m_PreserveAspect = false;
        [SerializeField] bool m_FillCenter = true;
        [SerializeField] FillMethod m_FillMethod = FillMethod.Radial360;
        [SerializeField] float m_FillAmount = 1.0f;
        [SerializeField] bool m_FillClockwise = true;
        [SerializeField] int m_FillOrigin;
        float m_AlphaHitTestMinimumThreshold = 0;
        bool m_Tracked;
        [SerializeField] bool m_UseSpriteMesh;
        [SerializeField] float m_PixelsPerUnitMultiplier = 1.0f;
        float m_CachedReferencePixelsPerUnit = kDefaultReferencePixelsPerUnit;

        protected ImageGraphic()
        {
            legacyMeshPath = false;
        }

        public Sprite sprite
        {
            get { return m_Sprite; }
            set
            {
                if (m_Sprite != null)
                {
                    if (m_Sprite == value)
                        return;
                    // A swap to a sprite of the same size and texture needs no layout or material work.
                    Vector2 size = m_Sprite.rect.size;
                    Vector2 newSize = value != null ? value.rect.size : Vector2.zero;
                    m_SkipNextLayoutDirty = size.x == newSize.x && size.y == newSize.y;
                    m_SkipNextMaterialDirty = m_Sprite.texture == (value != null ? value.texture : null);
                }
                else
                {
                    if (value == null)
                        return;
                    m_SkipNextLayoutDirty = value.rect.size == Vector2.zero;
                    m_SkipNextMaterialDirty = value.texture == null;
                }
                m_Sprite = value;
                MarkAllDirty();
                TrackSprite();
            }
        }

        public Sprite overrideSprite
        {
            get { return m_OverrideSprite; }
            set
            {
                if (m_OverrideSprite == value)
                    return;
                m_OverrideSprite = value;
                MarkAllDirty();
                TrackSprite();
            }
        }

        // The override sprite when set, else the sprite.
        public Sprite activeSprite
        {
            get { return m_OverrideSprite != null ? m_OverrideSprite : sprite; }
        }

        public ImageType imageType
        {
            get { return m_Type; }
            set
            {
                if (PropertyChange.SetValue(ref m_Type, value))
                    MarkVerticesDirty();
            }
        }

        public bool preserveAspect
        {
            get { return m_PreserveAspect; }
            set
            {
                if (PropertyChange.SetValue(ref m_PreserveAspect, value))
                    MarkVerticesDirty();
            }
        }

        public bool fillCenter
        {
            get { return m_FillCenter; }
            set
            {
                if (PropertyChange.SetValue(ref m_FillCenter, value))
                    MarkVerticesDirty();
            }
        }

        // A new method starts from its first edge or corner.
        public FillMethod fillMethod
        {
            get { return m_FillMethod; }
            set
            {
                if (PropertyChange.SetValue(ref m_FillMethod, value))
                {
                    MarkVerticesDirty();
                    m_FillOrigin = 0;
                }
            }
        }

        public float fillAmount
        {
            get { return m_FillAmount; }
            set
            {
                if (PropertyChange.SetValue(ref m_FillAmount, Mathf.Clamp(value, 0.0f, 1.0f)))
                    MarkVerticesDirty();
            }
        }

        public bool fillClockwise
        {
            get { return m_FillClockwise; }
            set
            {
                if (PropertyChange.SetValue(ref m_FillClockwise, value))
                    MarkVerticesDirty();
            }
        }

        public int fillOrigin
        {
            get { return m_FillOrigin; }
            set
            {
                if (PropertyChange.SetValue(ref m_FillOrigin, value))
                    MarkVerticesDirty();
            }
        }

        // The lowest sprite alpha under the pointer that still counts as a hit; 0 accepts the whole rect.
        public float alphaHitTestMinimumThreshold
        {
            get { return m_AlphaHitTestMinimumThreshold; }
            set { m_AlphaHitTestMinimumThreshold = value; }
        }

        [Obsolete("eventAlphaThreshold has been deprecated. Use alphaHitTestMinimumThreshold instead.")]
        public float eventAlphaThreshold
        {
            get { return 1 - alphaHitTestMinimumThreshold; }
            set { alphaHitTestMinimumThreshold = 1 - value; }
        }

        public bool useSpriteMesh
        {
            get { return m_UseSpriteMesh; }
            set
            {
                if (PropertyChange.SetValue(ref m_UseSpriteMesh, value))
                    MarkVerticesDirty();
            }
        }

        public float pixelsPerUnitMultiplier
        {
            get { return m_PixelsPerUnitMultiplier; }
            set { m_PixelsPerUnitMultiplier = Mathf.Max(0.01f, value); }
        }

        public bool hasBorder
        {
            get { return activeSprite != null && activeSprite.border.sqrMagnitude > 0.0f; }
        }

        // Sprite pixels per canvas unit; without a canvas the last reference value seen is used.
        public float pixelsPerUnit
        {
            get
            {
                float spritePixelsPerUnit = 100;
                if (activeSprite)
                    spritePixelsPerUnit = activeSprite.pixelsPerUnit;
                if (canvas)
                    m_CachedReferencePixelsPerUnit = canvas.referencePixelsPerUnit;
                return spritePixelsPerUnit / m_CachedReferencePixelsPerUnit;
            }
        }

        protected float multipliedPixelsPerUnit
        {
            get { return pixelsPerUnit * m_PixelsPerUnitMultiplier; }
        }

        internal bool isTrackedForAtlas
        {
            get { return m_Tracked; }
        }

        internal static int imagesAwaitingAtlasCount
        {
            get { return s_ImagesAwaitingAtlas.Count; }
        }

        // The material of sprites whose alpha lives in a texture of its own.
        public static Material etc1DefaultMaterial
        {
            get
            {
                if (s_ETC1DefaultUI == null)
                    s_ETC1DefaultUI = Canvas.GetETC1SupportedCanvasMaterial();
                return s_ETC1DefaultUI;
            }
        }

        public override Material material
        {
            get
            {
                if (m_Material != null)
                    return m_Material;
                if (activeSprite && activeSprite.associatedAlphaSplitTexture != null)
                    return etc1DefaultMaterial;
                return defaultMaterial;
            }
            set { base.material = value; }
        }

        public override Texture mainTexture
        {
            get
            {
                if (activeSprite == null)
                {
                    if (material != null && material.mainTexture != null)
                        return material.mainTexture;
                    return sharedWhiteTexture;
                }
                return activeSprite.texture;
            }
        }

        public void DisableSpriteOptimizations()
        {
            m_SkipNextLayoutDirty = false;
            m_SkipNextMaterialDirty = false;
        }

        public void OnBeforeSerialize()
        {
        }

        // Stored data may hold an origin the method does not have, or an amount out of range.
        public void OnAfterDeserialize()
        {
            if (m_FillOrigin < 0)
                m_FillOrigin = 0;
            else if ((m_FillMethod == FillMethod.Horizontal || m_FillMethod == FillMethod.Vertical) && m_FillOrigin > 1)
                m_FillOrigin = 0;
            else if (m_FillOrigin > 3)
                m_FillOrigin = 0;
            m_FillAmount = Mathf.Clamp(m_FillAmount, 0f, 1f);
        }

        // The sprite's size in canvas units, without the pixels-per-unit multiplier.
        public override void ApplyNativeSize()
        {
            if (activeSprite == null)
                return;
            float w = activeSprite.rect.width / pixelsPerUnit;
            float h = activeSprite.rect.height / pixelsPerUnit;
            rectTransform.anchorMax = rectTransform.anchorMin;
            rectTransform.sizeDelta = new Vector2(w, h);
            MarkAllDirty();
        }

        // A sprite without its own alpha texture leaves the renderer's as it was.
        protected override void ApplyMaterial()
        {
            base.ApplyMaterial();
            if (activeSprite == null)
            {
                canvasRenderer.SetAlphaTexture(null);
                return;
            }
            Texture2D alphaTexture = activeSprite.associatedAlphaSplitTexture;
            if (alphaTexture != null)
                canvasRenderer.SetAlphaTexture(alphaTexture);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            TrackSprite();
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            if (m_Tracked)
                s_ImagesAwaitingAtlas.Remove(this);
        }

        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            DisableSpriteOptimizations();
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            DisableSpriteOptimizations();
        }

        // Sliced and tiled meshes and sizes depend on the canvas's reference pixels per unit.
        protected override void OnCanvasHierarchyChanged()
        {
            base.OnCanvasHierarchyChanged();
            if (canvas == null)
            {
                m_CachedReferencePixelsPerUnit = kDefaultReferencePixelsPerUnit;
            }
            else if (canvas.referencePixelsPerUnit != m_CachedReferencePixelsPerUnit)
            {
                m_CachedReferencePixelsPerUnit = canvas.referencePixelsPerUnit;
                if (imageType == ImageType.Sliced || imageType == ImageType.Tiled)
                {
                    MarkVerticesDirty();
                    MarkLayoutDirty();
                }
            }
        }

        // A sprite whose atlas is not loaded yet has no texture: the image waits for the atlas.
        void TrackSprite()
        {
            if (activeSprite != null && activeSprite.texture == null)
            {
                TrackImage(this);
                m_Tracked = true;
            }
        }

        static void TrackImage(ImageGraphic image)
        {
            if (!s_AtlasHandlerInstalled)
            {
                SpriteAtlasManager.atlasRegistered += RebuildImagesForAtlas;
                s_AtlasHandlerInstalled = true;
            }
            s_ImagesAwaitingAtlas.Add(image);
        }

        // Destroyed images are dropped without being called.
        static void RebuildImagesForAtlas(SpriteAtlas atlas)
        {
            for (int i = s_ImagesAwaitingAtlas.Count - 1; i >= 0; i--)
            {
                ImageGraphic image = s_ImagesAwaitingAtlas[i];
                if (image == null)
                {
                    s_ImagesAwaitingAtlas.RemoveAt(i);
                    continue;
                }
                if (atlas.CanBindTo(image.activeSprite))
                {
                    image.MarkAllDirty();
                    s_ImagesAwaitingAtlas.RemoveAt(i);
                }
            }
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

        // Sliced and tiled images want their borders; the others the whole sprite.
        public virtual float preferredWidth
        {
            get
            {
                if (activeSprite == null)
                    return 0;
                if (imageType == ImageType.Sliced || imageType == ImageType.Tiled)
                    return SpriteUtility.GetMinSize(activeSprite).x / pixelsPerUnit;
                return activeSprite.rect.size.x / pixelsPerUnit;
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
                if (activeSprite == null)
                    return 0;
                if (imageType == ImageType.Sliced || imageType == ImageType.Tiled)
                    return SpriteUtility.GetMinSize(activeSprite).y / pixelsPerUnit;
                return activeSprite.rect.size.y / pixelsPerUnit;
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

        // The sprite's alpha under the point against the threshold. A texture that scripts cannot
        // read is logged and leaves the whole rect hittable.
        public virtual bool AcceptsRaycastAt(Vector2 screenPoint, Camera eventCamera)
        {
            float threshold = alphaHitTestMinimumThreshold;
            if (threshold <= 0)
                return true;
            if (threshold > 1)
                return false;
            if (activeSprite == null)
                return true;
            Vector2 local;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(rectTransform, screenPoint, eventCamera, out local))
                return false;
            Rect rect = PixelAdjustedRect();
            local.x += rectTransform.pivot.x * rect.width;
            local.y += rectTransform.pivot.y * rect.height;
            local = MapCoordinate(local, rect);
            Rect textureRect = activeSprite.textureRect;
            Texture2D texture = activeSprite.texture;
            float u = (textureRect.x + local.x) / texture.width;
            float v = (textureRect.y + local.y) / texture.height;
            try
            {
                return texture.GetPixelBilinear(u, v).a >= threshold;
            }
            catch (VuzadException e)
            {
                Debug.LogError("The alpha hit test of this image cannot read its sprite's texture, so the whole rect takes hits: " + e.Message, this);
                return true;
            }
        }

        // A point of the drawn rect (from its lower-left corner) in the sprite's pixels.
        Vector2 MapCoordinate(Vector2 local, Rect rect)
        {
            Rect spriteRect = activeSprite.rect;
            if (imageType == ImageType.Simple || imageType == ImageType.Filled)
                return new Vector2(local.x * spriteRect.width / rect.width, local.y * spriteRect.height / rect.height);
            Vector4 border = activeSprite.border;
            Vector4 adjustedBorder = AdjustedBorders(border / pixelsPerUnit, rect);
            for (int i = 0; i < 2; i++)
            {
                float rectSize = rect.size[i];
                float spriteSize = spriteRect.size[i];
                if (local[i] <= adjustedBorder[i])
                    continue;
                if (rectSize - local[i] <= adjustedBorder[i + 2])
                {
                    local[i] -= rectSize - spriteSize;
                    continue;
                }
                if (imageType == ImageType.Sliced)
                {
                    float f = Mathf.InverseLerp(adjustedBorder[i], rectSize - adjustedBorder[i + 2], local[i]);
                    local[i] = Mathf.Lerp(border[i], spriteSize - border[i + 2], f);
                }
                else
                {
                    local[i] -= adjustedBorder[i];
                    local[i] = Mathf.Repeat(local[i], spriteSize - border[i] - border[i + 2]);
                    local[i] += border[i];
                }
            }
            return local;
        }
    }
}
