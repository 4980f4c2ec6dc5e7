using System;
using System.Collections.Generic;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;
using VuzadEngine.Serialization;

namespace VuzadEngine.UI
{
    // A component that substitutes the material a graphic renders with.
    public interface IMaterialModifier
    {
        Material ModifyMaterial(Material baseMaterial);
    }

    // A component that changes a graphic's generated mesh before it reaches the canvas renderer.
    public interface IMeshModifier
    {
        [Obsolete("use IMeshModifier.ModifyMesh (VertexHelper verts) instead", false)]
        void ModifyMesh(Mesh mesh);
        void ModifyMesh(VertexHelper verts);
    }

    // The base of everything the UI draws: decides when the mesh, material and texture of its
    // object must be rebuilt, builds them in the pre-render stage of the frame's rebuild, hands them
    // to the canvas renderer and keeps itself registered with its canvas for the raycasters.
    [RequireComponent(typeof(RectTransform))]
    [RequireComponent(typeof(CanvasRenderer))]
    public abstract partial class Graphic : UIBehaviour, ICanvasRebuildTarget
    {
        const string kWorkMeshName = "Shared UI Mesh";
        // Hidden, never saved and never unloaded as unused.
        internal const HideFlags kHiddenForever = (HideFlags)61;

        static Material s_DefaultMaterial = null;
        static Texture2D s_WhiteTexture = null;
        static Mesh s_Mesh;
        static readonly VertexHelper s_VertexHelper = new VertexHelper();

        [FormerlySerializedAs("m_Mat")]
        [SerializeField] protected Material m_Material;
        [SerializeField] Color m_Color = Color.white;
        [NonSerialized] protected bool m_SkipNextLayoutDirty;
        [NonSerialized] protected bool m_SkipNextMaterialDirty;
        [SerializeField] bool m_RaycastTarget = true;

        [NonSerialized] RectTransform m_RectTransform;
        [NonSerialized] CanvasRenderer m_CanvasRenderer;
        [NonSerialized] Canvas m_Canvas;
        [NonSerialized] bool m_VertsDirty;
        [NonSerialized] bool m_MaterialDirty;
        [NonSerialized] protected VuzadEventCallback m_OnDirtyLayoutCallback;
        [NonSerialized] protected VuzadEventCallback m_OnDirtyVertsCallback;
        [NonSerialized] protected VuzadEventCallback m_OnDirtyMaterialCallback;
        [NonSerialized] readonly TweenRunner<ColorTween> m_ColorFadeRunner;

        protected Graphic()
        {
            m_ColorFadeRunner = new TweenRunner<ColorTween>();
            m_ColorFadeRunner.Init(this);
            legacyMeshPath = true;
        }

        protected bool legacyMeshPath { get; set; }

        public static Material sharedDefaultMaterial
        {
            get
            {
                if (s_DefaultMaterial == null)
                    s_DefaultMaterial = Canvas.GetDefaultCanvasMaterial();
                return s_DefaultMaterial;
            }
        }

        protected static Mesh sharedWorkMesh
        {
            get
            {
                // Made once and kept for the process; its hide flags keep it from being unloaded.
                if (ReferenceEquals(s_Mesh, null))
                {
                    s_Mesh = new Mesh();
                    s_Mesh.name = kWorkMeshName;
                    s_Mesh.hideFlags = kHiddenForever;
                }
                return s_Mesh;
            }
        }

        protected static VertexHelper sharedVertexHelper
        {
            get { return s_VertexHelper; }
        }

        public static Texture2D sharedWhiteTexture
        {
            get { return s_WhiteTexture; }
        }

        public virtual Color color
        {
            get { return m_Color; }
            set
            {
                if (SameColor(m_Color, value))
                    return;
                m_Color = value;
                MarkVerticesDirty();
            }
        }

        public virtual bool raycastTarget
        {
            get { return m_RaycastTarget; }
            set { m_RaycastTarget = value; }
        }

        public bool verticesDirty
        {
            get { return m_VertsDirty; }
        }

        public bool materialDirty
        {
            get { return m_MaterialDirty; }
        }

        public int depth
        {
            get { return canvasRenderer.absoluteDepth; }
        }

        public RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_RectTransform, null))
                    m_RectTransform = GetComponent<RectTransform>();
                return m_RectTransform;
            }
        }

        public CanvasRenderer canvasRenderer
        {
            get
            {
                if (ReferenceEquals(m_CanvasRenderer, null))
                    m_CanvasRenderer = GetComponent<CanvasRenderer>();
                return m_CanvasRenderer;
            }
        }

        public Canvas canvas
        {
            get
            {
                if (m_Canvas == null)
                    FindCanvas();
                return m_Canvas;
            }
        }

        public virtual Material defaultMaterial
        {
            get { return sharedDefaultMaterial; }
        }

        public virtual Material material
        {
            get { return m_Material != null ? m_Material : defaultMaterial; }
            set
            {
                if (m_Material == value)
                    return;
                m_Material = value;
                MarkMaterialDirty();
            }
        }

        // The material after every material modifier of the object, in component order.
        public virtual Material renderingMaterial
        {
            get
            {
                List<Component> components = ListPool<Component>.Get();
                GetComponents(typeof(IMaterialModifier), components);
                Material current = material;
                for (int i = 0; i < components.Count; i++)
                    current = ((IMaterialModifier)components[i]).ModifyMaterial(current);
                ListPool<Component>.Release(components);
                return current;
            }
        }

        public virtual Texture mainTexture
        {
            get { return s_WhiteTexture; }
        }

        Transform ICanvasRebuildTarget.transform
        {
            get { return transform; }
        }

        // Component by component, exactly.
        internal static bool SameColor(Color a, Color b)
        {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }

        public static Color BlackWithAlpha(float alpha)
        {
            return new Color(0, 0, 0, alpha);
        }

        public virtual void MarkAllDirty()
        {
            if (m_SkipNextLayoutDirty)
                m_SkipNextLayoutDirty = false;
            else
                MarkLayoutDirty();
            if (m_SkipNextMaterialDirty)
                m_SkipNextMaterialDirty = false;
            else
                MarkMaterialDirty();
            MarkVerticesDirty();
        }

        public virtual void MarkLayoutDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            if (m_OnDirtyLayoutCallback != null)
                m_OnDirtyLayoutCallback();
        }

        public virtual void MarkVerticesDirty()
        {
            if (!IsActive())
                return;
            m_VertsDirty = true;
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
            if (m_OnDirtyVertsCallback != null)
                m_OnDirtyVertsCallback();
        }

        public virtual void MarkMaterialDirty()
        {
            if (!IsActive())
                return;
            m_MaterialDirty = true;
            CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
            if (m_OnDirtyMaterialCallback != null)
                m_OnDirtyMaterialCallback();
        }


        public void AddLayoutDirtyListener(VuzadEventCallback action) { m_OnDirtyLayoutCallback += action; }
        public void RemoveLayoutDirtyListener(VuzadEventCallback action) { m_OnDirtyLayoutCallback -= action; }
        public void AddVerticesDirtyListener(VuzadEventCallback action) { m_OnDirtyVertsCallback += action; }
        public void RemoveVerticesDirtyListener(VuzadEventCallback action) { m_OnDirtyVertsCallback -= action; }
        public void AddMaterialDirtyListener(VuzadEventCallback action) { m_OnDirtyMaterialCallback += action; }
        public void RemoveMaterialDirtyListener(VuzadEventCallback action) { m_OnDirtyMaterialCallback -= action; }

        protected override void OnRectTransformDimensionsChange()
        {
            if (!gameObject.activeInHierarchy)
                return;
            if (CanvasUpdateRegistry.IsLayoutPassRunning())
            {
                MarkVerticesDirty();
                return;
            }
            MarkVerticesDirty();
            MarkLayoutDirty();
        }

        protected override void OnBeforeTransformParentChanged()
        {
            GraphicRegistry.RemoveGraphic(canvas, this);
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            m_Canvas = null;
            if (!IsActive())
                return;
            FindCanvas();
            GraphicRegistry.AddGraphic(canvas, this);
            MarkAllDirty();
        }

        // The nearest active and enabled canvas on the object or above it; an empty search clears
        // the cache, a search without an enabled canvas leaves it as it was.
        void FindCanvas()
        {
            List<Canvas> list = ListPool<Canvas>.Get();
            gameObject.GetComponentsInParent(false, list);
            if (list.Count == 0)
            {
                m_Canvas = null;
            }
            else
            {
                for (int i = 0; i < list.Count; i++)
                {
                    if (list[i].isActiveAndEnabled)
                    {
                        m_Canvas = list[i];
                        break;
                    }
                }
            }
            ListPool<Canvas>.Release(list);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            FindCanvas();
            GraphicRegistry.AddGraphic(canvas, this);
            if (s_WhiteTexture == null)
                s_WhiteTexture = Texture2D.whiteTexture;
            MarkAllDirty();
        }

        protected override void OnDisable()
        {
            GraphicRegistry.RemoveGraphic(canvas, this);
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (canvasRenderer != null)
                canvasRenderer.Clear();
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        protected override void OnCanvasHierarchyChanged()
        {
            Canvas currentCanvas = m_Canvas;
            m_Canvas = null;
            if (!IsActive())
                return;
            FindCanvas();
            if (currentCanvas != m_Canvas)
            {
                GraphicRegistry.RemoveGraphic(currentCanvas, this);
                if (IsActive())
                    GraphicRegistry.AddGraphic(canvas, this);
            }
        }

        protected override void OnDidApplyAnimationProperties()
        {
            MarkAllDirty();
        }

        // Work that a culled rebuild skipped is queued again once the renderer is visible.
        public virtual void OnCullStateChanged()
        {
            if (!canvasRenderer.cull && (m_VertsDirty || m_MaterialDirty))
                CanvasUpdateRegistry.RegisterForGraphicRebuild(this);
        }

        // Only the pre-render stage works: geometry first, then material.
        public virtual void Rebuild(CanvasRebuildStage stage)
        {
            if (canvasRenderer == null || canvasRenderer.cull)
                return;
            if (stage != CanvasRebuildStage.PreRender)
                return;
            if (m_VertsDirty)
            {
                ApplyGeometry();
                m_VertsDirty = false;
            }
            if (m_MaterialDirty)
            {
                ApplyMaterial();
                m_MaterialDirty = false;
            }
        }

        public virtual void OnLayoutRebuildDone()
        {
        }

        public virtual void OnGraphicRebuildDone()
        {
        }

        protected virtual void ApplyMaterial()
        {
            if (!IsActive())
                return;
            canvasRenderer.materialCount = 1;
            canvasRenderer.SetMaterial(renderingMaterial, 0);
            canvasRenderer.SetTexture(mainTexture);
        }

        protected virtual void ApplyGeometry()
        {
            if (legacyMeshPath)
                GenerateMeshLegacy();
            else
                GenerateMeshWithHelper();
        }


        bool HasDrawableRect()
        {
            return rectTransform != null && rectTransform.rect.width >= 0 && rectTransform.rect.height >= 0;
        }

        void GenerateMeshWithHelper()
        {
            if (HasDrawableRect())
                OnPopulateMesh(s_VertexHelper);
            else
                s_VertexHelper.Clear();
            List<Component> components = ListPool<Component>.Get();
            GetComponents(typeof(IMeshModifier), components);
            for (int i = 0; i < components.Count; i++)
                ((IMeshModifier)components[i]).ModifyMesh(s_VertexHelper);
            ListPool<Component>.Release(components);
            s_VertexHelper.FillMesh(sharedWorkMesh);
            canvasRenderer.SetMesh(sharedWorkMesh);
        }

#pragma warning disable 618
        void GenerateMeshLegacy()
        {
            if (HasDrawableRect())
                OnPopulateMesh(sharedWorkMesh);
            else
                sharedWorkMesh.Clear();
            List<Component> components = ListPool<Component>.Get();
            GetComponents(typeof(IMeshModifier), components);
            for (int i = 0; i < components.Count; i++)
                ((IMeshModifier)components[i]).ModifyMesh(sharedWorkMesh);
            ListPool<Component>.Release(components);
            canvasRenderer.SetMesh(sharedWorkMesh);
        }
#pragma warning restore 618

        [Obsolete("Use OnPopulateMesh instead.", true)]
        protected virtual void OnFillVertexBuffer(List<UIVertex> vertices)
        {
        }

        [Obsolete("Use OnPopulateMesh(VertexHelper vh) instead.", false)]
        protected virtual void OnPopulateMesh(Mesh m)
        {
            OnPopulateMesh(s_VertexHelper);
            s_VertexHelper.FillMesh(m);
        }

        // One quad over the (pixel-adjusted) rect in the graphic's colour.
        protected virtual void OnPopulateMesh(VertexHelper vh)
        {
            Rect r = PixelAdjustedRect();
            Vector4 v = new Vector4(r.x, r.y, r.x + r.width, r.y + r.height);
            Color32 color32 = color;
            vh.Clear();
            vh.AddVertex(new Vector3(v.x, v.y), color32, new Vector2(0f, 0f));
            vh.AddVertex(new Vector3(v.x, v.w), color32, new Vector2(0f, 1f));
            vh.AddVertex(new Vector3(v.z, v.w), color32, new Vector2(1f, 1f));
            vh.AddVertex(new Vector3(v.z, v.y), color32, new Vector2(1f, 0f));
            vh.AddTriangle(0, 1, 2);
            vh.AddTriangle(2, 3, 0);
        }

        public virtual void ApplyNativeSize()
        {
        }


        public virtual bool PassesRaycastFilters(Vector2 sp, Camera eventCamera)
        {
            if (!isActiveAndEnabled)
                return false;
            Transform t = transform;
            List<Component> components = ListPool<Component>.Get();
            bool ignoreParentGroups = false;
            bool continueUp = true;
            while (t != null)
            {
                t.GetComponents(components);
                for (int i = 0; i < components.Count; i++)
                {
                    Canvas c = components[i] as Canvas;
                    if (c != null && c.overrideSorting)
                        continueUp = false;
                    IRaycastLocationFilter filter = components[i] as IRaycastLocationFilter;
                    if (filter == null)
                        continue;
                    bool passes = true;
                    CanvasGroup group = components[i] as CanvasGroup;
                    if (group != null)
                    {
                        if (ignoreParentGroups)
                            continue;
                        passes = filter.AcceptsRaycastAt(sp, eventCamera);
                        if (passes && group.ignoreParentGroups)
                            ignoreParentGroups = true;
                    }
                    else
                    {
                        passes = filter.AcceptsRaycastAt(sp, eventCamera);
                    }
                    if (!passes)
                    {
                        ListPool<Component>.Release(components);
                        return false;
                    }
                }
                t = continueUp ? t.parent : null;
            }
            ListPool<Component>.Release(components);
            return true;
        }

        bool UsesRawRect()
        {
            Canvas c = canvas;
            return c == null || c.renderMode == RenderMode.WorldSpace || c.scaleFactor == 0.0f || !c.pixelPerfect;
        }

        public Vector2 PixelAdjustPoint(Vector2 point)
        {
            if (UsesRawRect())
                return point;
            return RectTransformUtility.PixelAdjustPoint(point, transform, canvas);
        }

        public Rect PixelAdjustedRect()
        {
            if (UsesRawRect())
                return rectTransform.rect;
            return RectTransformUtility.PixelAdjustRect(rectTransform, canvas);
        }

        public virtual void FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha)
        {
            FadeToColor(targetColor, duration, ignoreTimeScale, useAlpha, true);
        }

        public virtual void FadeToColor(Color targetColor, float duration, bool ignoreTimeScale, bool useAlpha, bool useRGB)
        {
            if (canvasRenderer == null || (!useRGB && !useAlpha))
                return;
            Color currentColor = canvasRenderer.GetColor();
            if (SameColor(currentColor, targetColor))
            {
                m_ColorFadeRunner.StopTween();
                return;
            }
            ColorTweenChannels mode = (useRGB && useAlpha) ? ColorTweenChannels.All : (useRGB ? ColorTweenChannels.RGB : ColorTweenChannels.Alpha);
            ColorTween colorTween = new ColorTween { duration = duration, startColor = currentColor, targetColor = targetColor };
            colorTween.AddOnChangedCallback(canvasRenderer.SetColor);
            colorTween.ignoreTimeScale = ignoreTimeScale;
            colorTween.tweenMode = mode;
            m_ColorFadeRunner.StartTween(colorTween);
        }

        public virtual void FadeToAlpha(float alpha, float duration, bool ignoreTimeScale)
        {
            FadeToColor(BlackWithAlpha(alpha), duration, ignoreTimeScale, true, false);
        }
    }
}
