namespace VuzadEngine.UI
{
    // A row or a column: along its axis the children follow one another with spacing, across it
    // each child fills the inner size as far as its own sizes allow.
    public abstract class HorizontalOrVerticalLayoutGroup : LayoutGroup
    {
        [SerializeField] protected float m_Spacing = 0;
        [SerializeField] protected bool m_ChildForceExpandWidth = true;
        [SerializeField] protected bool m_ChildForceExpandHeight = true;
        [SerializeField] protected bool m_ChildControlWidth = true;
        [SerializeField] protected bool m_ChildControlHeight = true;
        [SerializeField] protected bool m_ChildScaleWidth = false;
        [SerializeField] protected bool m_ChildScaleHeight = false;

        public float spacing
        {
            get { return m_Spacing; }
            set { SetAndRelayout(ref m_Spacing, value); }
        }

        public bool expandChildWidth
        {
            get { return m_ChildForceExpandWidth; }
            set { SetAndRelayout(ref m_ChildForceExpandWidth, value); }
        }

        public bool expandChildHeight
        {
            get { return m_ChildForceExpandHeight; }
            set { SetAndRelayout(ref m_ChildForceExpandHeight, value); }
        }

        public bool controlChildWidth
        {
            get { return m_ChildControlWidth; }
            set { SetAndRelayout(ref m_ChildControlWidth, value); }
        }

        public bool controlChildHeight
        {
            get { return m_ChildControlHeight; }
            set { SetAndRelayout(ref m_ChildControlHeight, value); }
        }

        public bool useChildScaleWidth
        {
            get { return m_ChildScaleWidth; }
            set { SetAndRelayout(ref m_ChildScaleWidth, value); }
        }

        public bool useChildScaleHeight
        {
            get { return m_ChildScaleHeight; }
            set { SetAndRelayout(ref m_ChildScaleHeight, value); }
        }

        // False for a row, true for a column.
        protected abstract bool isVertical { get; }

        public override void ComputeHorizontalSizes()
        {
            base.ComputeHorizontalSizes();
            ComputeAxisTotals(0, isVertical);
        }

        public override void ComputeVerticalSizes()
        {
            ComputeAxisTotals(1, isVertical);
        }

        public override void DriveHorizontal()
        {
            PlaceChildrenOnAxis(0, isVertical);
        }

        public override void DriveVertical()
        {
            PlaceChildrenOnAxis(1, isVertical);
        }

        bool ControlsOnAxis(int axis)
        {
            return axis == 0 ? m_ChildControlWidth : m_ChildControlHeight;
        }

        bool ExpandsOnAxis(int axis)
        {
            return axis == 0 ? m_ChildForceExpandWidth : m_ChildForceExpandHeight;
        }

        bool ScalesOnAxis(int axis)
        {
            return axis == 0 ? m_ChildScaleWidth : m_ChildScaleHeight;
        }

        float ScaleOnAxis(RectTransform child, int axis)
        {
            return ScalesOnAxis(axis) ? child.localScale[axis] : 1.0f;
        }

        // Across the axis the largest child decides; along it the children add up with spacing.
        protected void ComputeAxisTotals(int axis, bool vertical)
        {
            float padding = axis == 0 ? this.padding.horizontal : this.padding.vertical;
            bool control = ControlsOnAxis(axis);
            bool expand = ExpandsOnAxis(axis);
            float totalMin = padding;
            float totalPreferred = padding;
            float totalFlexible = 0;
            bool across = vertical ^ (axis == 1);
            for (int i = 0; i < layoutChildren.Count; i++)
            {
                RectTransform child = layoutChildren[i];
                float min, preferred, flexible;
                ChildSizesOnAxis(child, axis, control, expand, out min, out preferred, out flexible);
                float scale = ScaleOnAxis(child, axis);
                min *= scale;
                preferred *= scale;
                flexible *= scale;
                if (across)
                {
                    totalMin = System.Math.Max(min + padding, totalMin);
                    totalPreferred = System.Math.Max(preferred + padding, totalPreferred);
                    totalFlexible = System.Math.Max(flexible, totalFlexible);
                }
                else
                {
                    totalMin += min + spacing;
                    totalPreferred += preferred + spacing;
                    totalFlexible += flexible;
                }
            }
            if (!across && layoutChildren.Count > 0)
            {
                totalMin -= spacing;
                totalPreferred -= spacing;
            }
            totalPreferred = System.Math.Max(totalMin, totalPreferred);
            StoreAxisTotals(totalMin, totalPreferred, totalFlexible, axis);
        }

        // Between the min and the preferred totals every child shrinks by the same fraction of its
        // own range; above the preferred total the surplus goes by flexible size, or, without any,
        // the block is aligned as a whole.
        protected void PlaceChildrenOnAxis(int axis, bool vertical)
        {
            float size = rectTransform.rect.size[axis];
            bool control = ControlsOnAxis(axis);
            bool expand = ExpandsOnAxis(axis);
            float alignment = AlignmentOnAxis(axis);
            bool across = vertical ^ (axis == 1);
            float min, preferred, flexible;
            if (across)
            {
                float innerSize = size - (axis == 0 ? padding.horizontal : padding.vertical);
                for (int i = 0; i < layoutChildren.Count; i++)
                {
                    RectTransform child = layoutChildren[i];
                    ChildSizesOnAxis(child, axis, control, expand, out min, out preferred, out flexible);
                    float scale = ScaleOnAxis(child, axis);
                    float required = Mathf.Clamp(innerSize, min, flexible > 0 ? size : preferred);
                    float start = StartOffsetOnAxis(axis, required * scale);
                    if (control)
                        PlaceChildOnAxis(child, axis, start, required, scale);
                    else
                        PlaceChildOnAxisKeepingSize(child, axis, start + (required - child.sizeDelta[axis]) * alignment, scale);
                }
                return;
            }
            float pos = axis == 0 ? padding.left : padding.top;
            float surplus = size - totalPreferredSize[axis];
            float itemFlexibleMultiplier = 0;
            if (surplus > 0)
            {
                if (totalFlexibleSize[axis] == 0)
                    pos = StartOffsetOnAxis(axis, totalPreferredSize[axis] - (axis == 0 ? padding.horizontal : padding.vertical));
                else if (totalFlexibleSize[axis] > 0)
                    itemFlexibleMultiplier = surplus / totalFlexibleSize[axis];
            }
            float minMaxLerp = 0;
            if (totalMinSize[axis] != totalPreferredSize[axis])
                minMaxLerp = Mathf.Clamp((size - totalMinSize[axis]) / (totalPreferredSize[axis] - totalMinSize[axis]), 0.0f, 1.0f);
            for (int i = 0; i < layoutChildren.Count; i++)
            {
                RectTransform child = layoutChildren[i];
                ChildSizesOnAxis(child, axis, control, expand, out min, out preferred, out flexible);
                float scale = ScaleOnAxis(child, axis);
                float childSize = Mathf.Lerp(min, preferred, minMaxLerp) + flexible * itemFlexibleMultiplier;
                if (control)
                    PlaceChildOnAxis(child, axis, pos, childSize, scale);
                else
                    PlaceChildOnAxisKeepingSize(child, axis, pos + (childSize - child.sizeDelta[axis]) * alignment, scale);
                pos += childSize * scale + spacing;
            }
        }

        // Controlled children report their layout sizes; others their own size and no flexible
        // size. Expanding gives every child a flexible size of at least 1.
        void ChildSizesOnAxis(RectTransform child, int axis, bool control, bool expand, out float min, out float preferred, out float flexible)
        {
            if (control)
            {
                min = LayoutUtility.MinSizeOf(child, axis);
                preferred = LayoutUtility.PreferredSizeOf(child, axis);
                flexible = LayoutUtility.FlexibleSizeOf(child, axis);
            }
            else
            {
                min = child.sizeDelta[axis];
                preferred = min;
                flexible = 0;
            }
            if (expand)
                flexible = System.Math.Max(flexible, 1.0f);
        }
    }

    [AddComponentMenu("Layout/Horizontal Layout Group")]
    public class HorizontalLayoutGroup : HorizontalOrVerticalLayoutGroup
    {
        protected HorizontalLayoutGroup()
        {
        }

        protected override bool isVertical
        {
            get { return false; }
        }
    }

    [AddComponentMenu("Layout/Vertical Layout Group")]
    public class VerticalLayoutGroup : HorizontalOrVerticalLayoutGroup
    {
        protected VerticalLayoutGroup()
        {
        }

        protected override bool isVertical
        {
            get { return true; }
        }
    }
}
