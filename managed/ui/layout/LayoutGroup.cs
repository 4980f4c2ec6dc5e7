using System.Collections;
using System.Collections.Generic;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    // The base of the groups that arrange their child rects: it reports the size of its content
    // to its own parent and places its children. The subclasses compute the totals and place.
    [DisallowMultipleComponent]
    [RequireComponent(typeof(RectTransform))]
    public abstract class LayoutGroup : UIBehaviour, ILayoutSizeProvider, IChildLayoutDriver
    {
        [SerializeField] protected RectOffset m_Padding = new RectOffset();
        [SerializeField] protected TextAnchor m_ChildAlignment = TextAnchor.UpperLeft;

        [System.NonSerialized] RectTransform m_Rect;
        Vector2 m_TotalMinSize = Vector2.zero;
        Vector2 m_TotalPreferredSize = Vector2.zero;
        Vector2 m_TotalFlexibleSize = Vector2.zero;
        [System.NonSerialized] readonly List<RectTransform> m_LayoutChildren = new List<RectTransform>();
        [System.NonSerialized] readonly List<Component> m_Excludables = new List<Component>();

        protected LayoutGroup()
        {
            if (m_Padding == null)
                m_Padding = new RectOffset();
        }

        public RectOffset padding
        {
            get { return m_Padding; }
            set { SetAndRelayout(ref m_Padding, value); }
        }

        public TextAnchor childAlignment
        {
            get { return m_ChildAlignment; }
            set { SetAndRelayout(ref m_ChildAlignment, value); }
        }

        protected RectTransform rectTransform
        {
            get
            {
                if (ReferenceEquals(m_Rect, null))
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        protected List<RectTransform> layoutChildren
        {
            get { return m_LayoutChildren; }
        }

        public Vector2 totalMinSize
        {
            get { return m_TotalMinSize; }
        }

        public Vector2 totalPreferredSize
        {
            get { return m_TotalPreferredSize; }
        }

        public Vector2 totalFlexibleSize
        {
            get { return m_TotalFlexibleSize; }
        }

        public virtual float minWidth { get { return m_TotalMinSize.x; } }
        public virtual float preferredWidth { get { return m_TotalPreferredSize.x; } }
        public virtual float flexibleWidth { get { return m_TotalFlexibleSize.x; } }
        public virtual float minHeight { get { return m_TotalMinSize.y; } }
        public virtual float preferredHeight { get { return m_TotalPreferredSize.y; } }
        public virtual float flexibleHeight { get { return m_TotalFlexibleSize.y; } }
        public virtual int layoutPriority { get { return 0; } }

        // Rebuilds the children that take part: active rect-transform children, less those whose
        // every excludable component (enabled or not) says to ignore them.
        public virtual void ComputeHorizontalSizes()
        {
            m_LayoutChildren.Clear();
            RectTransform rect = rectTransform;
            for (int i = 0; i < rect.childCount; i++)
            {
                RectTransform child = rect.GetChild(i) as RectTransform;
                if (child == null || !child.gameObject.activeInHierarchy)
                    continue;
                child.GetComponents(typeof(ILayoutExcludable), m_Excludables);
                bool takesPart = m_Excludables.Count == 0;
                for (int j = 0; j < m_Excludables.Count && !takesPart; j++)
                    takesPart = !((ILayoutExcludable)m_Excludables[j]).ignoreLayout;
                if (takesPart)
                    m_LayoutChildren.Add(child);
            }
            m_Excludables.Clear();
        }

        public abstract void ComputeVerticalSizes();
        public abstract void DriveHorizontal();
        public abstract void DriveVertical();

        protected void StoreAxisTotals(float totalMin, float totalPreferred, float totalFlexible, int axis)
        {
            m_TotalMinSize[axis] = totalMin;
            m_TotalPreferredSize[axis] = totalPreferred;
            m_TotalFlexibleSize[axis] = totalFlexible;
        }

        // Left or top 0, centre or middle 0.5, right or bottom 1.
        protected float AlignmentOnAxis(int axis)
        {
            int alignment = (int)childAlignment;
            return axis == 0 ? (alignment % 3) * 0.5f : (alignment / 3) * 0.5f;
        }

        // Where a block of the given size (padding not included) starts on the axis; a negative
        // surplus overflows away from the aligned side.
        protected float StartOffsetOnAxis(int axis, float requiredSpaceWithoutPadding)
        {
            float requiredSpace = requiredSpaceWithoutPadding + (axis == 0 ? padding.horizontal : padding.vertical);
            float surplus = rectTransform.rect.size[axis] - requiredSpace;
            return (axis == 0 ? padding.left : padding.top) + surplus * AlignmentOnAxis(axis);
        }

        // Keeps the child's own size on the axis.
        protected void PlaceChildOnAxis(RectTransform child, int axis, float position)
        {
            PlaceChildOnAxisKeepingSize(child, axis, position, 1.0f);
        }

        // The same with the child's scale on the axis (a size-taking overload has this signature).
        protected void PlaceChildOnAxisKeepingSize(RectTransform child, int axis, float position, float scaleFactor)
        {
            if (child == null)
                return;
            PlaceChildOnAxis(child, axis, position, child.sizeDelta[axis], scaleFactor);
        }

        protected void PlaceChildOnAxis(RectTransform child, int axis, float position, float size)
        {
            PlaceChildOnAxis(child, axis, position, size, 1.0f);
        }

        // Anchors the child at the group's top left; positions run rightwards from the left edge
        // and downwards from the top edge.
        protected void PlaceChildOnAxis(RectTransform child, int axis, float position, float size, float scaleFactor)
        {
            if (child == null)
                return;
            Vector2 topLeft = new Vector2(0.0f, 1.0f);
            child.anchorMin = topLeft;
            child.anchorMax = topLeft;
            Vector2 sizeDelta = child.sizeDelta;
            sizeDelta[axis] = size;
            child.sizeDelta = sizeDelta;
            Vector2 anchoredPosition = child.anchoredPosition;
            float pivot = child.pivot[axis];
            anchoredPosition[axis] = axis == 0 ? position + size * pivot * scaleFactor : -position - size * (1.0f - pivot) * scaleFactor;
            child.anchoredPosition = anchoredPosition;
        }

        // True when no group above places this one.
        protected bool isTopmostGroup
        {
            get
            {
                Transform parent = transform.parent;
                if (parent == null)
                    return true;
                return parent.GetComponent(typeof(IChildLayoutDriver)) == null;
            }
        }

        // Stores a changed value and asks for a relayout.
        protected void SetAndRelayout<T>(ref T currentValue, T newValue)
        {
            if (PropertyChange.SetLayoutProperty(ref currentValue, newValue))
                RequestRelayout();
        }

        // Inside the layout pass a new request would be lost, so it waits a frame.
        protected void RequestRelayout()
        {
            if (!IsActive())
                return;
            if (!CanvasUpdateRegistry.IsLayoutPassRunning())
            {
                LayoutRebuilder.RequestLayoutRebuild(rectTransform);
                return;
            }
            StartCoroutine(RequestRelayoutNextFrame(rectTransform));
        }

        IEnumerator RequestRelayoutNextFrame(RectTransform rect)
        {
            yield return null;
            LayoutRebuilder.RequestLayoutRebuild(rect);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            RequestRelayout();
        }

        protected override void OnDisable()
        {
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        protected override void OnDidApplyAnimationProperties()
        {
            RequestRelayout();
        }

        // A nested group is laid out again by its parent.
        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            if (isTopmostGroup)
                RequestRelayout();
        }

        protected virtual void OnTransformChildrenChanged()
        {
            RequestRelayout();
        }
    }
}
