using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Sizes its own rect to the min or preferred size the layout reports for it, inside the
    // layout rebuilds it asks for.
    [AddComponentMenu("Layout/Content Size Fitter")]
    [RequireComponent(typeof(RectTransform))]
    public class ContentSizeFitter : UIBehaviour, ISelfLayoutDriver
    {
        public enum FitMode
        {
            Unconstrained = 0,
            MinSize = 1,
            PreferredSize = 2
        }

        [SerializeField] protected FitMode m_HorizontalFit = FitMode.Unconstrained;
        [SerializeField] protected FitMode m_VerticalFit = FitMode.Unconstrained;

        [System.NonSerialized] RectTransform m_Rect;

        protected ContentSizeFitter()
        {
        }

        public FitMode horizontalFit
        {
            get { return m_HorizontalFit; }
            set { if (PropertyChange.SetValue(ref m_HorizontalFit, value)) SetDirty(); }
        }

        public FitMode verticalFit
        {
            get { return m_VerticalFit; }
            set { if (PropertyChange.SetValue(ref m_VerticalFit, value)) SetDirty(); }
        }

        RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_Rect, null))
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            SetDirty();
        }

        protected override void OnDisable()
        {
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        protected override void OnRectTransformDimensionsChange()
        {
            SetDirty();
        }

        public virtual void DriveHorizontal()
        {
            FitAlongAxis(0);
        }

        public virtual void DriveVertical()
        {
            FitAlongAxis(1);
        }

        void FitAlongAxis(int axis)
        {
            FitMode fit = axis == 0 ? m_HorizontalFit : m_VerticalFit;
            if (fit == FitMode.Unconstrained)
                return;
            float size = fit == FitMode.MinSize ? LayoutUtility.MinSizeOf(rectTransform, axis) : LayoutUtility.PreferredSizeOf(rectTransform, axis);
            rectTransform.SetSizeWithCurrentAnchors(axis, size);
        }

        protected void SetDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }
    }
}
