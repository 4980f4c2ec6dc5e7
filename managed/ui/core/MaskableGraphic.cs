using System;
using VuzadEngine.Events;

namespace VuzadEngine.UI
{
    // Something whose stencil depth follows the masks above it.
    public interface IMaskTarget
    {
        void RecalculateMasking();
    }

    // Something a rect mask clips and culls.
    public interface IClipTarget
    {
        GameObject gameObject { get; }
        void RecalculateClipping();
        RectTransform rectTransform { get; }
        void Cull(Rect clipRect, bool validRect);
        void SetClipRect(Rect value, bool validRect);
    }

    // A graphic that takes part in masking: it draws with a stencil-testing copy of its material
    // under stencil masks, and registers with the nearest rect mask for clipping and culling.
    public abstract class MaskableGraphic : Graphic, IMaterialModifier, IMaskTarget, IClipTarget
    {
        const string kCullMarker = "Culled UI graphic";

        [Serializable]
        public class CullStateChangedEvent : VuzadEvent<bool>
        {
        }

        [NonSerialized] protected bool m_ShouldRecalculateStencil = true;
        [NonSerialized] protected Material m_MaskMaterial;
        [NonSerialized] RectMask2D m_ParentMask;
        [SerializeField] bool m_Maskable = true;
        [SerializeField] CullStateChangedEvent m_OnCullStateChanged = new CullStateChangedEvent();
        [NonSerialized] protected int m_StencilValue;
        readonly Vector3[] m_Corners = new Vector3[4];

        public CullStateChangedEvent onCullStateChanged
        {
            get { return m_OnCullStateChanged; }
            set { m_OnCullStateChanged = value; }
        }

        public bool maskable
        {
            get { return m_Maskable; }
            set
            {
                if (value == m_Maskable)
                    return;
                m_Maskable = value;
                m_ShouldRecalculateStencil = true;
                MarkMaterialDirty();
            }
        }

        // The number of active stencil masks above the graphic, as last computed.
        public int stencilValue
        {
            get { return m_StencilValue; }
        }

        public virtual Material ModifyMaterial(Material baseMaterial)
        {
            if (m_ShouldRecalculateStencil)
            {
                Transform rootCanvas = MaskUtilities.FindRootSortingCanvas(transform);
                m_StencilValue = maskable ? MaskUtilities.StencilDepth(transform, rootCanvas) : 0;
                m_ShouldRecalculateStencil = false;
            }
            Mask maskComponent = GetComponent<Mask>();
            if (m_StencilValue > 0 && (maskComponent == null || !maskComponent.IsActive()))
            {
                int bits = (1 << m_StencilValue) - 1;
                Material maskMaterial = StencilMaterial.Add(baseMaterial, bits, StencilMaterial.kKeep, StencilMaterial.kEqual, StencilMaterial.kAllChannels, bits, 0);
                StencilMaterial.Remove(m_MaskMaterial);
                m_MaskMaterial = maskMaterial;
                return m_MaskMaterial;
            }
            return baseMaterial;
        }

        public virtual void Cull(Rect clipRect, bool validRect)
        {
            bool cull = !validRect || !clipRect.Overlaps(rootCanvasRect, true);
            UpdateCull(cull);
        }

        void UpdateCull(bool cull)
        {
            if (canvasRenderer.cull == cull)
                return;
            canvasRenderer.cull = cull;
            UISystemProfilerApi.AddMarker(kCullMarker, this);
            m_OnCullStateChanged.Invoke(cull);
            OnCullStateChanged();
        }

        public virtual void SetClipRect(Rect clipRect, bool validRect)
        {
            if (validRect)
                canvasRenderer.EnableRectClipping(clipRect);
            else
                canvasRenderer.DisableRectClipping();
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            m_ShouldRecalculateStencil = true;
            UpdateClipParent();
            MarkMaterialDirty();
            if (GetComponent<Mask>() != null)
                MaskUtilities.NotifyStencilChange(this);
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            m_ShouldRecalculateStencil = true;
            MarkMaterialDirty();
            UpdateClipParent();
            StencilMaterial.Remove(m_MaskMaterial);
            m_MaskMaterial = null;
            if (GetComponent<Mask>() != null)
                MaskUtilities.NotifyStencilChange(this);
        }

        protected override void OnTransformParentChanged()
        {
            base.OnTransformParentChanged();
            RecalculateAfterHierarchyChange();
        }

        protected override void OnCanvasHierarchyChanged()
        {
            base.OnCanvasHierarchyChanged();
            RecalculateAfterHierarchyChange();
        }

        void RecalculateAfterHierarchyChange()
        {
            if (!isActiveAndEnabled)
                return;
            m_ShouldRecalculateStencil = true;
            UpdateClipParent();
            MarkMaterialDirty();
        }

        // The graphic's bounding box in the space of the root canvas.
        Rect rootCanvasRect
        {
            get
            {
                rectTransform.GetWorldCorners(m_Corners);
                if (canvas)
                {
                    Matrix4x4 toRoot = canvas.rootCanvas.transform.worldToLocalMatrix;
                    for (int i = 0; i < 4; ++i)
                        m_Corners[i] = toRoot.MultiplyPoint(m_Corners[i]);
                }
                Vector2 min = m_Corners[0];
                Vector2 max = m_Corners[0];
                for (int i = 1; i < 4; ++i)
                {
                    min.x = Math.Min(m_Corners[i].x, min.x);
                    min.y = Math.Min(m_Corners[i].y, min.y);
                    max.x = Math.Max(m_Corners[i].x, max.x);
                    max.y = Math.Max(m_Corners[i].y, max.y);
                }
                return new Rect(min, max - min);
            }
        }

        void UpdateClipParent()
        {
            RectMask2D newParent = (maskable && IsActive()) ? MaskUtilities.FindParentRectMask(this) : null;
            if (m_ParentMask != null && (newParent != m_ParentMask || !newParent.IsActive()))
            {
                m_ParentMask.RemoveClipTarget(this);
                UpdateCull(false);
            }
            if (newParent != null && newParent.IsActive())
                newParent.AddClipTarget(this);
            m_ParentMask = newParent;
        }

        public virtual void RecalculateClipping()
        {
            UpdateClipParent();
        }

        public virtual void RecalculateMasking()
        {
            StencilMaterial.Remove(m_MaskMaterial);
            m_MaskMaterial = null;
            m_ShouldRecalculateStencil = true;
            MarkMaterialDirty();
        }
    }
}
