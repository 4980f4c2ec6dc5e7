using System;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    public enum ScrollMovement
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    }

    public enum ScrollbarVisibility
    {
        Permanent = 0,
        AutoHide = 1,
        AutoHideAndExpandViewport = 2,
    }

    // Moves a content rect inside a view rect by dragging, the wheel and two optional scrollbars.
    // Past the edges the content is free, pulled back by a spring or held; after a drag it glides
    // and slows down. Scrollbars that hide themselves may also give their room to the view while
    // the content fits. All boxes are in the view's local space.
    [AddComponentMenu("UI/Scroll Rect")]
    public class ScrollRect : UIBehaviour, IInitializePotentialDragHandler, IBeginDragHandler, IEndDragHandler, IDragHandler, IScrollHandler, ICanvasRebuildTarget,
                              ILayoutSizeProvider, IChildLayoutDriver
    {
        [Serializable]
        public class ScrollRectEvent : VuzadEvent<Vector2>
        {
        }

        const float kMaxFloat = 3.4028235e38f;

        [SerializeField]
        RectTransform m_Content;
        [SerializeField]
        bool m_Horizontal = true;
        [SerializeField]
        bool m_Vertical = true;
        [SerializeField]
        ScrollMovement m_MovementType = ScrollMovement.Elastic;
        [SerializeField]
        float m_Elasticity = 0.1f;
        [SerializeField]
        bool m_Inertia = true;
        [SerializeField]
        float m_DecelerationRate = 0.135f;
        [SerializeField]
        float m_ScrollSensitivity = 1.0f;
        [SerializeField]
        RectTransform m_Viewport;
        [SerializeField]
        Scrollbar m_HorizontalScrollbar;
        [SerializeField]
        Scrollbar m_VerticalScrollbar;
        [SerializeField]
        ScrollbarVisibility m_HorizontalScrollbarVisibility;
        [SerializeField]
        ScrollbarVisibility m_VerticalScrollbarVisibility;
        [SerializeField]
        float m_HorizontalScrollbarSpacing;
        [SerializeField]
        float m_VerticalScrollbarSpacing;
        [SerializeField]
        ScrollRectEvent m_OnValueChanged = new ScrollRectEvent();

        Vector2 m_PointerStartLocalCursor = Vector2.zero;
        protected Vector2 m_ContentStartPosition = Vector2.zero;
        RectTransform m_ViewRect;
        protected Bounds m_ContentBounds;
        Bounds m_ViewBounds;
        Vector2 m_Velocity;
        bool m_Dragging;
        bool m_Scrolling;
        Vector2 m_PrevPosition = Vector2.zero;
        Bounds m_PrevContentBounds;
        Bounds m_PrevViewBounds;
        [NonSerialized]
        bool m_HasRebuiltLayout = false;
        bool m_HSliderExpand;
        bool m_VSliderExpand;
        float m_HSliderHeight;
        float m_VSliderWidth;
        [NonSerialized]
        RectTransform m_Rect;
        RectTransform m_HorizontalScrollbarRect;
        RectTransform m_VerticalScrollbarRect;
        readonly Vector3[] m_Corners = new Vector3[4];

        protected ScrollRect()
        {
        }

        public RectTransform content { get { return m_Content; } set { m_Content = value; } }
        public bool horizontal { get { return m_Horizontal; } set { m_Horizontal = value; } }
        public bool vertical { get { return m_Vertical; } set { m_Vertical = value; } }
        public ScrollMovement movementType { get { return m_MovementType; } set { m_MovementType = value; } }
        public float elasticity { get { return m_Elasticity; } set { m_Elasticity = value; } }
        public bool inertia { get { return m_Inertia; } set { m_Inertia = value; } }
        public float decelerationRate { get { return m_DecelerationRate; } set { m_DecelerationRate = value; } }
        public float scrollSensitivity { get { return m_ScrollSensitivity; } set { m_ScrollSensitivity = value; } }
        public ScrollRectEvent onValueChanged { get { return m_OnValueChanged; } set { m_OnValueChanged = value; } }

        public RectTransform viewport
        {
            get { return m_Viewport; }
            set
            {
                m_Viewport = value;
                MarkLayoutAndCacheDirty();
            }
        }

        public Scrollbar horizontalScrollbar
        {
            get { return m_HorizontalScrollbar; }
            set
            {
                if (m_HorizontalScrollbar)
                    m_HorizontalScrollbar.onValueChanged.RemoveListener(OnHorizontalScrollbarValue);
                m_HorizontalScrollbar = value;
                if (m_HorizontalScrollbar)
                    m_HorizontalScrollbar.onValueChanged.AddListener(OnHorizontalScrollbarValue);
                MarkLayoutAndCacheDirty();
            }
        }

        public Scrollbar verticalScrollbar
        {
            get { return m_VerticalScrollbar; }
            set
            {
                if (m_VerticalScrollbar)
                    m_VerticalScrollbar.onValueChanged.RemoveListener(OnVerticalScrollbarValue);
                m_VerticalScrollbar = value;
                if (m_VerticalScrollbar)
                    m_VerticalScrollbar.onValueChanged.AddListener(OnVerticalScrollbarValue);
                MarkLayoutAndCacheDirty();
            }
        }

        public ScrollbarVisibility horizontalScrollbarVisibility
        {
            get { return m_HorizontalScrollbarVisibility; }
            set
            {
                m_HorizontalScrollbarVisibility = value;
                MarkLayoutAndCacheDirty();
            }
        }

        public ScrollbarVisibility verticalScrollbarVisibility
        {
            get { return m_VerticalScrollbarVisibility; }
            set
            {
                m_VerticalScrollbarVisibility = value;
                MarkLayoutAndCacheDirty();
            }
        }

        public float horizontalScrollbarSpacing
        {
            get { return m_HorizontalScrollbarSpacing; }
            set
            {
                m_HorizontalScrollbarSpacing = value;
                MarkLayoutDirty();
            }
        }

        public float verticalScrollbarSpacing
        {
            get { return m_VerticalScrollbarSpacing; }
            set
            {
                m_VerticalScrollbarSpacing = value;
                MarkLayoutDirty();
            }
        }

        // A view rect once taken stays in use while it exists, even when the viewport changes.
        protected RectTransform viewRect
        {
            get
            {
                if (m_ViewRect == null)
                    m_ViewRect = m_Viewport;
                if (m_ViewRect == null)
                    m_ViewRect = (RectTransform)transform;
                return m_ViewRect;
            }
        }

        public Vector2 velocity
        {
            get { return m_Velocity; }
            set { m_Velocity = value; }
        }

        RectTransform rectTransform
        {
            get
            {
                if (m_Rect == null)
                    m_Rect = GetComponent<RectTransform>();
                return m_Rect;
            }
        }

        public virtual void Rebuild(CanvasRebuildStage executing)
        {
            if (executing == CanvasRebuildStage.PreLayout)
                RefreshCachedLayoutData();
            if (executing == CanvasRebuildStage.PostLayout)
            {
                UpdateBounds();
                UpdateScrollbarValues(Vector2.zero);
                RememberPreviousState();
                m_HasRebuiltLayout = true;
            }
        }

        public virtual void OnLayoutRebuildDone()
        {
        }

        public virtual void OnGraphicRebuildDone()
        {
        }

        void RefreshCachedLayoutData()
        {
            Transform transform = this.transform;
            m_HorizontalScrollbarRect = m_HorizontalScrollbar == null ? null : m_HorizontalScrollbar.transform as RectTransform;
            m_VerticalScrollbarRect = m_VerticalScrollbar == null ? null : m_VerticalScrollbar.transform as RectTransform;
            bool viewIsChild = (viewRect.parent == transform);
            bool hScrollbarIsChild = (!m_HorizontalScrollbarRect || m_HorizontalScrollbarRect.parent == transform);
            bool vScrollbarIsChild = (!m_VerticalScrollbarRect || m_VerticalScrollbarRect.parent == transform);
            bool allAreChildren = (viewIsChild && hScrollbarIsChild && vScrollbarIsChild);
            m_HSliderExpand = allAreChildren && m_HorizontalScrollbarRect && horizontalScrollbarVisibility == ScrollbarVisibility.AutoHideAndExpandViewport;
            m_VSliderExpand = allAreChildren && m_VerticalScrollbarRect && verticalScrollbarVisibility == ScrollbarVisibility.AutoHideAndExpandViewport;
            m_HSliderHeight = (m_HorizontalScrollbarRect == null ? 0 : m_HorizontalScrollbarRect.rect.height);
            m_VSliderWidth = (m_VerticalScrollbarRect == null ? 0 : m_VerticalScrollbarRect.rect.width);
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            if (m_HorizontalScrollbar)
                m_HorizontalScrollbar.onValueChanged.AddListener(OnHorizontalScrollbarValue);
            if (m_VerticalScrollbar)
                m_VerticalScrollbar.onValueChanged.AddListener(OnVerticalScrollbarValue);
            CanvasUpdateRegistry.RegisterForLayoutRebuild(this);
            MarkLayoutDirty();
        }

        protected override void OnDisable()
        {
            CanvasUpdateRegistry.UnregisterFromRebuild(this);
            if (m_HorizontalScrollbar)
                m_HorizontalScrollbar.onValueChanged.RemoveListener(OnHorizontalScrollbarValue);
            if (m_VerticalScrollbar)
                m_VerticalScrollbar.onValueChanged.RemoveListener(OnVerticalScrollbarValue);
            m_Dragging = false;
            m_HasRebuiltLayout = false;
            m_Velocity = Vector2.zero;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
            base.OnDisable();
        }

        public override bool IsActive()
        {
            return base.IsActive() && m_Content != null;
        }

        // The bounds are read from finished layout: outside the layout pass, an update of every
        // canvas runs the first layout.
        void EnsureLayoutBuilt()
        {
            if (!m_HasRebuiltLayout && !CanvasUpdateRegistry.IsLayoutPassRunning())
                Canvas.UpdateCanvasesNow();
        }

        public virtual void StopMovement()
        {
            m_Velocity = Vector2.zero;
        }

        public virtual void OnScroll(PointerEventData data)
        {
            if (!IsActive())
                return;
            EnsureLayoutBuilt();
            UpdateBounds();
            Vector2 delta = data.scrollDelta;
            // The wheel's down is positive; the view's up is.
            delta.y *= -1;
            if (vertical && !horizontal)
            {
                if (Mathf.Abs(delta.x) > Mathf.Abs(delta.y))
                    delta.y = delta.x;
                delta.x = 0;
            }
            if (horizontal && !vertical)
            {
                if (Mathf.Abs(delta.y) > Mathf.Abs(delta.x))
                    delta.x = delta.y;
                delta.y = 0;
            }
            if (data.IsScrolling())
                m_Scrolling = true;
            Vector2 position = m_Content.anchoredPosition;
            position += delta * m_ScrollSensitivity;
            if (m_MovementType == ScrollMovement.Clamped)
                position += OffsetToFitView(position - m_Content.anchoredPosition);
            MoveContentTo(position);
            UpdateBounds();
        }

        public virtual void OnInitializePotentialDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            m_Velocity = Vector2.zero;
        }

        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            if (!IsActive())
                return;
            UpdateBounds();
            m_PointerStartLocalCursor = Vector2.zero;
            RectTransformUtility.ScreenPointToLocalPointInRectangle(viewRect, eventData.position, eventData.pressEventCamera, out m_PointerStartLocalCursor);
            m_ContentStartPosition = m_Content.anchoredPosition;
            m_Dragging = true;
        }

        public virtual void OnEndDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            m_Dragging = false;
        }

        // Clamped content stops at the edge, elastic content follows past it by the rubber band,
        // unrestricted content follows the pointer exactly.
        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!m_Dragging)
                return;
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            if (!IsActive())
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(viewRect, eventData.position, eventData.pressEventCamera, out localCursor))
                return;
            UpdateBounds();
            Vector2 pointerDelta = localCursor - m_PointerStartLocalCursor;
            Vector2 position = m_ContentStartPosition + pointerDelta;
            Vector2 offset = OffsetToFitView(position - m_Content.anchoredPosition);
            position += offset;
            if (m_MovementType == ScrollMovement.Elastic)
            {
                if (offset.x != 0)
                    position.x = position.x - RubberBand(offset.x, m_ViewBounds.size.x);
                if (offset.y != 0)
                    position.y = position.y - RubberBand(offset.y, m_ViewBounds.size.y);
            }
            MoveContentTo(position);
        }

        // A move along an axis whose movement is off keeps that coordinate.
        protected virtual void MoveContentTo(Vector2 position)
        {
            if (!m_Horizontal)
                position.x = m_Content.anchoredPosition.x;
            if (!m_Vertical)
                position.y = m_Content.anchoredPosition.y;
            if (position != m_Content.anchoredPosition)
            {
                m_Content.anchoredPosition = position;
                UpdateBounds();
            }
        }

        // The spring back, the glide and the change notification, once per frame after the
        // frame's updates, whatever moved the content.
        protected virtual void LateUpdate()
        {
            if (!m_Content)
                return;
            EnsureLayoutBuilt();
            UpdateBounds();
            float deltaTime = Time.unscaledDeltaTime;
            Vector2 offset = OffsetToFitView(Vector2.zero);
            if (!m_Dragging && (offset != Vector2.zero || m_Velocity != Vector2.zero))
            {
                Vector2 position = m_Content.anchoredPosition;
                for (int axis = 0; axis < 2; axis++)
                {
                    if (m_MovementType == ScrollMovement.Elastic && offset[axis] != 0)
                    {
                        float speed = m_Velocity[axis];
                        float smoothTime = m_Elasticity;
                        if (m_Scrolling)
                            smoothTime *= 3.0f;
                        position[axis] = Mathf.SmoothDamp(m_Content.anchoredPosition[axis], m_Content.anchoredPosition[axis] + offset[axis], ref speed, smoothTime,
                                                          Mathf.Infinity, deltaTime);
                        if (Mathf.Abs(speed) < 1)
                            speed = 0;
                        m_Velocity[axis] = speed;
                    }
                    else if (m_Inertia)
                    {
                        m_Velocity[axis] *= Mathf.Pow(m_DecelerationRate, deltaTime);
                        if (Mathf.Abs(m_Velocity[axis]) < 1)
                            m_Velocity[axis] = 0;
                        position[axis] += m_Velocity[axis] * deltaTime;
                    }
                    else
                    {
                        m_Velocity[axis] = 0;
                    }
                }
                if (m_MovementType == ScrollMovement.Clamped)
                {
                    offset = OffsetToFitView(position - m_Content.anchoredPosition);
                    position += offset;
                }
                MoveContentTo(position);
            }
            if (m_Dragging && m_Inertia)
            {
                Vector3 newVelocity = (m_Content.anchoredPosition - m_PrevPosition) / deltaTime;
                m_Velocity = Vector3.Lerp(m_Velocity, newVelocity, deltaTime * 10);
            }
            if (m_ViewBounds != m_PrevViewBounds || m_ContentBounds != m_PrevContentBounds || m_Content.anchoredPosition != m_PrevPosition)
            {
                UpdateScrollbarValues(offset);
                UISystemProfilerApi.AddMarker("ScrollRect.value", this);
                m_OnValueChanged.Invoke(normalizedPosition);
                RememberPreviousState();
            }
            UpdateScrollbarVisibility();
            m_Scrolling = false;
        }

        protected void RememberPreviousState()
        {
            if (m_Content == null)
                m_PrevPosition = Vector2.zero;
            else
                m_PrevPosition = m_Content.anchoredPosition;
            m_PrevViewBounds = m_ViewBounds;
            m_PrevContentBounds = m_ContentBounds;
        }

        // A bar's size is the visible share of the content, less what is pulled past an edge.
        void UpdateScrollbarValues(Vector2 offset)
        {
            if (m_HorizontalScrollbar)
            {
                if (m_ContentBounds.size.x > 0)
                    m_HorizontalScrollbar.size = Mathf.Clamp01((m_ViewBounds.size.x - Mathf.Abs(offset.x)) / m_ContentBounds.size.x);
                else
                    m_HorizontalScrollbar.size = 1;
                m_HorizontalScrollbar.value = horizontalNormalizedPosition;
            }
            if (m_VerticalScrollbar)
            {
                if (m_ContentBounds.size.y > 0)
                    m_VerticalScrollbar.size = Mathf.Clamp01((m_ViewBounds.size.y - Mathf.Abs(offset.y)) / m_ContentBounds.size.y);
                else
                    m_VerticalScrollbar.size = 1;
                m_VerticalScrollbar.value = verticalNormalizedPosition;
            }
        }

        public Vector2 normalizedPosition
        {
            get { return new Vector2(horizontalNormalizedPosition, verticalNormalizedPosition); }
            set
            {
                SetNormalizedPosition(value.x, 0);
                SetNormalizedPosition(value.y, 1);
            }
        }

        public float horizontalNormalizedPosition
        {
            get { return NormalizedPositionOnAxis(0); }
            set { SetNormalizedPosition(value, 0); }
        }

        public float verticalNormalizedPosition
        {
            get { return NormalizedPositionOnAxis(1); }
            set { SetNormalizedPosition(value, 1); }
        }

        // Content that fits reads 1 when the view's edge is past the content's, else 0.
        float NormalizedPositionOnAxis(int axis)
        {
            UpdateBounds();
            float contentSize = m_ContentBounds.size[axis];
            float viewSize = m_ViewBounds.size[axis];
            if (contentSize <= viewSize || Mathf.Approximately(contentSize, viewSize))
                return (m_ViewBounds.min[axis] > m_ContentBounds.min[axis]) ? 1 : 0;
            return (m_ViewBounds.min[axis] - m_ContentBounds.min[axis]) / (contentSize - viewSize);
        }

        void OnHorizontalScrollbarValue(float value)
        {
            SetNormalizedPosition(value, 0);
        }

        void OnVerticalScrollbarValue(float value)
        {
            SetNormalizedPosition(value, 1);
        }

        // Moves of 0.01 or less are ignored, which also ends the echo of a bar's own notification.
        protected virtual void SetNormalizedPosition(float value, int axis)
        {
            EnsureLayoutBuilt();
            UpdateBounds();
            float hiddenLength = m_ContentBounds.size[axis] - m_ViewBounds.size[axis];
            float contentBoundsMinPosition = m_ViewBounds.min[axis] - value * hiddenLength;
            float newLocalPosition = m_Content.localPosition[axis] + contentBoundsMinPosition - m_ContentBounds.min[axis];
            Vector3 localPosition = m_Content.localPosition;
            if (Mathf.Abs(localPosition[axis] - newLocalPosition) > 0.01f)
            {
                localPosition[axis] = newLocalPosition;
                m_Content.localPosition = localPosition;
                m_Velocity[axis] = 0;
                UpdateBounds();
            }
        }

        // Approaches, and never reaches, one view size.
        static float RubberBand(float overStretching, float viewSize)
        {
            return (1 - (1 / ((Mathf.Abs(overStretching) * 0.55f / viewSize) + 1))) * viewSize * Mathf.Sign(overStretching);
        }

        protected override void OnRectTransformDimensionsChange()
        {
            MarkLayoutDirty();
        }

        public bool horizontalScrollingNeeded
        {
            get
            {
                if (Application.isPlaying)
                    return m_ContentBounds.size.x > m_ViewBounds.size.x + 0.01f;
                return true;
            }
        }

        public bool verticalScrollingNeeded
        {
            get
            {
                if (Application.isPlaying)
                    return m_ContentBounds.size.y > m_ViewBounds.size.y + 0.01f;
                return true;
            }
        }

        public virtual void ComputeHorizontalSizes()
        {
        }

        public virtual void ComputeVerticalSizes()
        {
        }

        public virtual float minWidth { get { return -1; } }
        public virtual float preferredWidth { get { return -1; } }
        public virtual float flexibleWidth { get { return -1; } }
        public virtual float minHeight { get { return -1; } }
        public virtual float preferredHeight { get { return -1; } }
        public virtual float flexibleHeight { get { return -1; } }
        public virtual int layoutPriority { get { return -1; } }

        // A bar that expands the view gives its room back while the content fits: the view is
        // first laid out at full size, then narrowed for each bar whose axis needs scrolling.
        public virtual void DriveHorizontal()
        {
            if (m_HSliderExpand || m_VSliderExpand)
            {
                viewRect.anchorMin = Vector2.zero;
                viewRect.anchorMax = Vector2.one;
                viewRect.sizeDelta = Vector2.zero;
                viewRect.anchoredPosition = Vector2.zero;
                LayoutRebuilder.RebuildLayoutNow(content);
                RecomputeBoxes();
            }
            if (m_VSliderExpand && verticalScrollingNeeded)
            {
                viewRect.sizeDelta = new Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), viewRect.sizeDelta.y);
                LayoutRebuilder.RebuildLayoutNow(content);
                RecomputeBoxes();
            }
            if (m_HSliderExpand && horizontalScrollingNeeded)
            {
                viewRect.sizeDelta = new Vector2(viewRect.sizeDelta.x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing));
                RecomputeBoxes();
            }
            // The horizontal bar appeared after the vertical one was found not needed.
            if (m_VSliderExpand && verticalScrollingNeeded && viewRect.sizeDelta.x == 0 && viewRect.sizeDelta.y < 0)
                viewRect.sizeDelta = new Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), viewRect.sizeDelta.y);
        }

        public virtual void DriveVertical()
        {
            LayOutScrollbars();
            RecomputeBoxes();
        }

        // The view's box and the content's, the latter not grown to the view.
        void RecomputeBoxes()
        {
            m_ViewBounds = new Bounds(viewRect.rect.center, viewRect.rect.size);
            m_ContentBounds = ComputeContentBounds();
        }

        void UpdateScrollbarVisibility()
        {
            ShowOrHideScrollbar(verticalScrollingNeeded, m_Vertical, m_VerticalScrollbarVisibility, m_VerticalScrollbar);
            ShowOrHideScrollbar(horizontalScrollingNeeded, m_Horizontal, m_HorizontalScrollbarVisibility, m_HorizontalScrollbar);
        }

        static void ShowOrHideScrollbar(bool xScrollingNeeded, bool xAxisEnabled, ScrollbarVisibility scrollbarVisibility, Scrollbar scrollbar)
        {
            if (scrollbar)
            {
                bool active = scrollbarVisibility == ScrollbarVisibility.Permanent ? xAxisEnabled : xScrollingNeeded;
                if (scrollbar.gameObject.activeSelf != active)
                    scrollbar.gameObject.SetActive(active);
            }
        }

        void LayOutScrollbars()
        {
            if (m_VSliderExpand && m_HorizontalScrollbar)
            {
                m_HorizontalScrollbarRect.anchorMin = new Vector2(0, m_HorizontalScrollbarRect.anchorMin.y);
                m_HorizontalScrollbarRect.anchorMax = new Vector2(1, m_HorizontalScrollbarRect.anchorMax.y);
                m_HorizontalScrollbarRect.anchoredPosition = new Vector2(0, m_HorizontalScrollbarRect.anchoredPosition.y);
                if (verticalScrollingNeeded)
                    m_HorizontalScrollbarRect.sizeDelta = new Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), m_HorizontalScrollbarRect.sizeDelta.y);
                else
                    m_HorizontalScrollbarRect.sizeDelta = new Vector2(0, m_HorizontalScrollbarRect.sizeDelta.y);
            }
            if (m_HSliderExpand && m_VerticalScrollbar)
            {
                m_VerticalScrollbarRect.anchorMin = new Vector2(m_VerticalScrollbarRect.anchorMin.x, 0);
                m_VerticalScrollbarRect.anchorMax = new Vector2(m_VerticalScrollbarRect.anchorMax.x, 1);
                m_VerticalScrollbarRect.anchoredPosition = new Vector2(m_VerticalScrollbarRect.anchoredPosition.x, 0);
                if (horizontalScrollingNeeded)
                    m_VerticalScrollbarRect.sizeDelta = new Vector2(m_VerticalScrollbarRect.sizeDelta.x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing));
                else
                    m_VerticalScrollbarRect.sizeDelta = new Vector2(m_VerticalScrollbarRect.sizeDelta.x, 0);
            }
        }

        // The content's box, grown to at least the view's size away from the content's pivot.
        protected void UpdateBounds()
        {
            m_ViewBounds = new Bounds(viewRect.rect.center, viewRect.rect.size);
            m_ContentBounds = ComputeContentBounds();
            if (m_Content == null)
                return;
            Vector3 contentSize = m_ContentBounds.size;
            Vector3 contentPos = m_ContentBounds.center;
            Vector2 contentPivot = m_Content.pivot;
            PadContentBoundsToView(ref m_ViewBounds, ref contentPivot, ref contentSize, ref contentPos);
            m_ContentBounds.size = contentSize;
            m_ContentBounds.center = contentPos;
        }

        static void PadContentBoundsToView(ref Bounds viewBounds, ref Vector2 contentPivot, ref Vector3 contentSize, ref Vector3 contentPos)
        {
            Vector3 excess = viewBounds.size - contentSize;
            if (excess.x > 0)
            {
                contentPos.x -= excess.x * (contentPivot.x - 0.5f);
                contentSize.x = viewBounds.size.x;
            }
            if (excess.y > 0)
            {
                contentPos.y -= excess.y * (contentPivot.y - 0.5f);
                contentSize.y = viewBounds.size.y;
            }
        }

        Bounds ComputeContentBounds()
        {
            if (m_Content == null)
                return new Bounds();
            m_Content.GetWorldCorners(m_Corners);
            Matrix4x4 viewWorldToLocalMatrix = viewRect.worldToLocalMatrix;
            return BoundsInView(m_Corners, ref viewWorldToLocalMatrix);
        }

        static Bounds BoundsInView(Vector3[] corners, ref Matrix4x4 viewWorldToLocalMatrix)
        {
            Vector3 vMin = new Vector3(kMaxFloat, kMaxFloat, kMaxFloat);
            Vector3 vMax = new Vector3(-kMaxFloat, -kMaxFloat, -kMaxFloat);
            for (int j = 0; j < 4; j++)
            {
                Vector3 v = viewWorldToLocalMatrix.MultiplyPoint3x4(corners[j]);
                vMin = Vector3.Min(v, vMin);
                vMax = Vector3.Max(v, vMax);
            }
            Bounds bounds = new Bounds(vMin, Vector3.zero);
            bounds.Encapsulate(vMax);
            return bounds;
        }

        // The correction that would bring the content, moved by delta, back inside the view; the x
        // axis tests its min side first, the y axis its max side first.
        Vector2 OffsetToFitView(Vector2 delta)
        {
            Vector2 offset = Vector2.zero;
            if (m_MovementType == ScrollMovement.Unrestricted)
                return offset;
            Bounds viewBounds = m_ViewBounds;
            Vector2 min = m_ContentBounds.min;
            Vector2 max = m_ContentBounds.max;
            if (m_Horizontal)
            {
                min.x += delta.x;
                max.x += delta.x;
                float maxOffset = viewBounds.max.x - max.x;
                float minOffset = viewBounds.min.x - min.x;
                if (minOffset < -0.001f)
                    offset.x = minOffset;
                else if (maxOffset > 0.001f)
                    offset.x = maxOffset;
            }
            if (m_Vertical)
            {
                min.y += delta.y;
                max.y += delta.y;
                float maxOffset = viewBounds.max.y - max.y;
                float minOffset = viewBounds.min.y - min.y;
                if (maxOffset > 0.001f)
                    offset.y = maxOffset;
                else if (minOffset < -0.001f)
                    offset.y = minOffset;
            }
            return offset;
        }

        protected void MarkLayoutDirty()
        {
            if (!IsActive())
                return;
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }

        protected void MarkLayoutAndCacheDirty()
        {
            if (!IsActive())
                return;
            CanvasUpdateRegistry.RegisterForLayoutRebuild(this);
            LayoutRebuilder.RequestLayoutRebuild(rectTransform);
        }
    }
}
