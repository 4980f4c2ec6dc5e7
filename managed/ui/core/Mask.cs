using System;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Writes its graphic's shape into the stencil buffer, one bit per nesting level, so that the
    // maskable graphics below it draw only inside that shape; after its children the canvas draws
    // the unmask copy, which restores the stencil for what follows.
    [AddComponentMenu("UI/Mask", 13)]
    public class Mask : UIBehaviour, IRaycastLocationFilter, IMaterialModifier
    {
        const string kTooDeepWarning = "Stencil masks nest at most 8 deep; this mask is drawn without writing the stencil.";
        const int kMaxDepth = 8;

        [NonSerialized] RectTransform m_RectTransform;
        [SerializeField] bool m_ShowMaskGraphic = true;
        [NonSerialized] Graphic m_Graphic;
        [NonSerialized] Material m_MaskMaterial;
        [NonSerialized] Material m_UnmaskMaterial;

        public RectTransform rectTransform
        {
            get { return m_RectTransform ?? (m_RectTransform = GetComponent<RectTransform>()); }
        }

        public bool showMaskGraphic
        {
            get { return m_ShowMaskGraphic; }
            set
            {
                if (m_ShowMaskGraphic == value)
                    return;
                m_ShowMaskGraphic = value;
                if (graphic != null)
                    graphic.MarkMaterialDirty();
            }
        }

        public Graphic graphic
        {
            get { return m_Graphic ?? (m_Graphic = GetComponent<Graphic>()); }
        }

        public virtual bool IsMaskingActive()
        {
            return IsActive() && graphic != null;
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            if (graphic != null)
            {
                graphic.canvasRenderer.hasPopInstruction = true;
                graphic.MarkMaterialDirty();
            }
            MaskUtilities.NotifyStencilChange(this);
        }

        protected override void OnDisable()
        {
            base.OnDisable();
            if (graphic != null)
            {
                graphic.MarkMaterialDirty();
                graphic.canvasRenderer.hasPopInstruction = false;
                graphic.canvasRenderer.popMaterialCount = 0;
            }
            StencilMaterial.Remove(m_MaskMaterial);
            m_MaskMaterial = null;
            StencilMaterial.Remove(m_UnmaskMaterial);
            m_UnmaskMaterial = null;
            MaskUtilities.NotifyStencilChange(this);
        }

        public virtual bool AcceptsRaycastAt(Vector2 sp, Camera eventCamera)
        {
            if (!isActiveAndEnabled)
                return true;
            return RectTransformUtility.ContainsScreenPoint(rectTransform, sp, eventCamera);
        }

        public virtual Material ModifyMaterial(Material baseMaterial)
        {
            if (!IsMaskingActive())
                return baseMaterial;
            Transform rootSortCanvas = MaskUtilities.FindRootSortingCanvas(transform);
            int stencilDepth = MaskUtilities.StencilDepth(transform, rootSortCanvas);
            if (stencilDepth >= kMaxDepth)
            {
                Debug.LogWarning(kTooDeepWarning, gameObject);
                return baseMaterial;
            }
            int desiredStencilBit = 1 << stencilDepth;
            int colorMask = m_ShowMaskGraphic ? StencilMaterial.kAllChannels : StencilMaterial.kNoChannels;
            if (desiredStencilBit == 1)
            {
                Replace(ref m_MaskMaterial, StencilMaterial.Add(baseMaterial, 1, StencilMaterial.kReplace, StencilMaterial.kAlways, colorMask));
                Replace(ref m_UnmaskMaterial, StencilMaterial.Add(baseMaterial, 1, StencilMaterial.kZero, StencilMaterial.kAlways, StencilMaterial.kNoChannels));
            }
            else
            {
                int below = desiredStencilBit - 1;
                int written = desiredStencilBit | below;
                Replace(ref m_MaskMaterial, StencilMaterial.Add(baseMaterial, written, StencilMaterial.kReplace, StencilMaterial.kEqual, colorMask, below, written));
                graphic.canvasRenderer.hasPopInstruction = true;
                Replace(ref m_UnmaskMaterial,
                        StencilMaterial.Add(baseMaterial, below, StencilMaterial.kReplace, StencilMaterial.kEqual, StencilMaterial.kNoChannels, below, written));
            }
            graphic.canvasRenderer.popMaterialCount = 1;
            graphic.canvasRenderer.SetPopMaterial(m_UnmaskMaterial, 0);
            return m_MaskMaterial;
        }

        // The new copy is taken before the old one is released, so a shared entry survives.
        static void Replace(ref Material held, Material taken)
        {
            StencilMaterial.Remove(held);
            held = taken;
        }
    }
}
