namespace VuzadEngine.UI
{
    // Keeps its own rect at a width-to-height ratio: one side from the other, or fitting into or
    // covering the parent. It acts at once when enabled, changed or resized, not in the layout
    // rebuild.
    [AddComponentMenu("Layout/Aspect Ratio Fitter")]
    public class AspectRatioFitter : SelfSizingFitter
    {
        public enum AspectMode
        {
            None = 0,
            WidthControlsHeight = 1,
            HeightControlsWidth = 2,
            FitInParent = 3,
            EnvelopeParent = 4
        }

        [SerializeField] protected AspectMode m_AspectMode = AspectMode.None;
        [SerializeField] protected float m_AspectRatio = 1;

        protected AspectRatioFitter()
        {
        }

        public AspectMode aspectMode
        {
            get { return m_AspectMode; }
            set { SetAndRefit(ref m_AspectMode, value); }
        }

        // Width divided by height.
        public float aspectRatio
        {
            get { return m_AspectRatio; }
            set { SetAndRefit(ref m_AspectRatio, value); }
        }

        public override void DriveHorizontal()
        {
        }

        public override void DriveVertical()
        {
        }

        protected override void Refit()
        {
            if (!IsActive())
                return;
            RectTransform rect = rectTransform;
            switch (m_AspectMode)
            {
                case AspectMode.WidthControlsHeight:
                    rect.SetSizeWithCurrentAnchors(1, rect.rect.width / m_AspectRatio);
                    break;
                case AspectMode.HeightControlsWidth:
                    rect.SetSizeWithCurrentAnchors(0, rect.rect.height * m_AspectRatio);
                    break;
                case AspectMode.FitInParent:
                case AspectMode.EnvelopeParent:
                    FitToParent(rect);
                    break;
            }
        }

        // Stretched over the parent, then one side follows the ratio: the largest rect that fits,
        // or the smallest that covers.
        void FitToParent(RectTransform rect)
        {
            rect.anchorMin = Vector2.zero;
            rect.anchorMax = Vector2.one;
            rect.anchoredPosition = Vector2.zero;
            Vector2 parentSize = ParentSize();
            bool wide = parentSize.y * m_AspectRatio < parentSize.x;
            bool fit = m_AspectMode == AspectMode.FitInParent;
            Vector2 sizeDelta = Vector2.zero;
            if (wide != fit)
                sizeDelta.y = SizeDeltaFor(rect, parentSize, parentSize.x / m_AspectRatio, 1);
            else
                sizeDelta.x = SizeDeltaFor(rect, parentSize, parentSize.y * m_AspectRatio, 0);
            rect.sizeDelta = sizeDelta;
        }

        static float SizeDeltaFor(RectTransform rect, Vector2 parentSize, float size, int axis)
        {
            return size - parentSize[axis] * (rect.anchorMax[axis] - rect.anchorMin[axis]);
        }

        // (0, 0) when the parent is not a rect transform.
        Vector2 ParentSize()
        {
            RectTransform parent = rectTransform.parent as RectTransform;
            return parent == null ? Vector2.zero : parent.rect.size;
        }
    }
}
