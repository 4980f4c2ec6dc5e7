namespace VuzadEngine.UI
{
    // Sizes its own rect to the min or preferred size the layout reports for it, inside the
    // layout rebuilds it asks for.
    [AddComponentMenu("Layout/Content Size Fitter")]
    public class ContentSizeFitter : SelfSizingFitter
    {
        public enum FitMode
        {
            Unconstrained = 0,
            MinSize = 1,
            PreferredSize = 2
        }

        [SerializeField] protected FitMode m_HorizontalFit = FitMode.Unconstrained;
        [SerializeField] protected FitMode m_VerticalFit = FitMode.Unconstrained;

        protected ContentSizeFitter()
        {
        }

        public FitMode horizontalFit
        {
            get { return m_HorizontalFit; }
            set { SetAndRefit(ref m_HorizontalFit, value); }
        }

        public FitMode verticalFit
        {
            get { return m_VerticalFit; }
            set { SetAndRefit(ref m_VerticalFit, value); }
        }

        public override void DriveHorizontal()
        {
            FitAlongAxis(0);
        }

        public override void DriveVertical()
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

        // Marks the rect's layout for rebuild, while active.
        protected override void Refit()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }
    }
}
