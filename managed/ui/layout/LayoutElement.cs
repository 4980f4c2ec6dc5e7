using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // Sizes set by hand for the layout of the parent; -1 leaves a size to the other providers.
    [AddComponentMenu("Layout/Layout Element")]
    [RequireComponent(typeof(RectTransform))]
    public class LayoutElement : UIBehaviour, ILayoutSizeProvider, ILayoutExcludable
    {
        [SerializeField] bool m_IgnoreLayout = false;
        [SerializeField] float m_MinWidth = -1;
        [SerializeField] float m_MinHeight = -1;
        [SerializeField] float m_PreferredWidth = -1;
        [SerializeField] float m_PreferredHeight = -1;
        [SerializeField] float m_FlexibleWidth = -1;
        [SerializeField] float m_FlexibleHeight = -1;
        [SerializeField] int m_LayoutPriority = 1;

        protected LayoutElement()
        {
        }

        public virtual bool ignoreLayout
        {
            get { return m_IgnoreLayout; }
            set { if (PropertyChange.SetValue(ref m_IgnoreLayout, value)) RequestRelayout(); }
        }

        public virtual void ComputeHorizontalSizes()
        {
        }

        public virtual void ComputeVerticalSizes()
        {
        }

        public virtual float minWidth
        {
            get { return m_MinWidth; }
            set { if (PropertyChange.SetValue(ref m_MinWidth, value)) RequestRelayout(); }
        }

        public virtual float minHeight
        {
            get { return m_MinHeight; }
            set { if (PropertyChange.SetValue(ref m_MinHeight, value)) RequestRelayout(); }
        }

        public virtual float preferredWidth
        {
            get { return m_PreferredWidth; }
            set { if (PropertyChange.SetValue(ref m_PreferredWidth, value)) RequestRelayout(); }
        }

        public virtual float preferredHeight
        {
            get { return m_PreferredHeight; }
            set { if (PropertyChange.SetValue(ref m_PreferredHeight, value)) RequestRelayout(); }
        }

        public virtual float flexibleWidth
        {
            get { return m_FlexibleWidth; }
            set { if (PropertyChange.SetValue(ref m_FlexibleWidth, value)) RequestRelayout(); }
        }

        public virtual float flexibleHeight
        {
            get { return m_FlexibleHeight; }
            set { if (PropertyChange.SetValue(ref m_FlexibleHeight, value)) RequestRelayout(); }
        }

        public virtual int layoutPriority
        {
            get { return m_LayoutPriority; }
            set { if (PropertyChange.SetValue(ref m_LayoutPriority, value)) RequestRelayout(); }
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            RequestRelayout();
        }

        protected override void OnTransformParentChanged()
        {
            RequestRelayout();
        }

        protected override void OnDisable()
        {
            RequestRelayout();
            base.OnDisable();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            RequestRelayout();
        }

        protected override void OnBeforeTransformParentChanged()
        {
            RequestRelayout();
        }

        protected void RequestRelayout()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(transform as RectTransform);
        }
    }
}
