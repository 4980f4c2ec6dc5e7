using System;
using System.Collections;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    public enum ScrollbarDirection
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    }

    // A handle sliding along a track: the value runs from 0 to 1, the handle covers `size` of
    // the track and the value may be read in steps. Dragging the handle, holding the pointer on
    // the track and moves along the axis change it.
    [AddComponentMenu("UI/Scrollbar")]
    public class Scrollbar : Selectable, IBeginDragHandler, IDragHandler, IInitializePotentialDragHandler, ICanvasRebuildTarget
    {
        [Serializable]
        public class ScrollEvent : VuzadEvent<float>
        {
        }

        enum Axis
        {
            Horizontal = 0,
            Vertical = 1,
        }

        [SerializeField]
        RectTransform m_HandleRect;
        [SerializeField]
        ScrollbarDirection m_Direction = ScrollbarDirection.LeftToRight;
        [SerializeField]
        float m_Value;
        [SerializeField]
        float m_Size = 0.2f;
        [SerializeField]
        int m_NumberOfSteps = 0;
        [SerializeField]
        ScrollEvent m_OnValueChanged = new ScrollEvent();

        RectTransform m_ContainerRect;
        Vector2 m_Offset = Vector2.zero;
        Coroutine m_PointerDownRepeat;
        bool isPointerDownAndNotDragging = false;

        protected Scrollbar()
        {
        }

        public RectTransform handleRect
        {
            get { return m_HandleRect; }
            set
            {
                if (PropertyChange.SetReference(ref m_HandleRect, value))
                {
                    UpdateCachedReferences();
                    UpdateVisuals();
                }
            }
        }

        public ScrollbarDirection direction
        {
            get { return m_Direction; }
            set
            {
                if (PropertyChange.SetValue(ref m_Direction, value))
                    UpdateVisuals();
            }
        }

        // The stored value read in steps: halves go to the even step.
        public float value
        {
            get
            {
                float val = m_Value;
                if (m_NumberOfSteps > 1)
                    val = Mathf.Round(val * (m_NumberOfSteps - 1)) / (m_NumberOfSteps - 1);
                return val;
            }
            set { SetValue(value); }
        }

        public virtual void SetValueWithoutNotify(float input)
        {
            SetValue(input, false);
        }

        public float size
        {
            get { return m_Size; }
            set
            {
                if (PropertyChange.SetValue(ref m_Size, Mathf.Clamp01(value)))
                    UpdateVisuals();
            }
        }

        public int numberOfSteps
        {
            get { return m_NumberOfSteps; }
            set
            {
                if (PropertyChange.SetValue(ref m_NumberOfSteps, value))
                {
                    SetValue(m_Value);
                    UpdateVisuals();
                }
            }
        }

        public ScrollEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        public float stepSize
        {
            get { return (m_NumberOfSteps > 1) ? 1f / (m_NumberOfSteps - 1) : 0.1f; }
        }

        Axis axis
        {
            get { return (m_Direction == ScrollbarDirection.LeftToRight || m_Direction == ScrollbarDirection.RightToLeft) ? Axis.Horizontal : Axis.Vertical; }
        }

        bool reverseValue
        {
            get { return m_Direction == ScrollbarDirection.RightToLeft || m_Direction == ScrollbarDirection.TopToBottom; }
        }

        public virtual void Rebuild(CanvasRebuildStage executing)
        {
        }

        public virtual void OnLayoutRebuildDone()
        {
        }

        public virtual void OnGraphicRebuildDone()
        {
        }

        protected override void OnEnable()
        {
            base.OnEnable();
            UpdateCachedReferences();
            SetValue(m_Value, false);
            UpdateVisuals();
        }

        void UpdateCachedReferences()
        {
            if (m_HandleRect != null && m_HandleRect.parent != null)
                m_ContainerRect = m_HandleRect.parent.GetComponent<RectTransform>();
            else
                m_ContainerRect = null;
        }

        // Not clamped. The previous raw value is compared with the new stepped one, so a raw value
        // between steps followed by any value of the same step still counts as a change.
        void SetValue(float input, bool sendCallback = true)
        {
            float currentValue = m_Value;
            m_Value = input;
            if (currentValue == value)
                return;
            UpdateVisuals();
            if (sendCallback)
            {
                UISystemProfilerApi.AddMarker("Scrollbar.value", this);
                m_OnValueChanged.Invoke(value);
            }
        }

        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            if (!IsActive())
                return;
            UpdateVisuals();
        }

        // The handle spans the track across the axis and covers `size` of it along the axis;
        // values outside 0..1 show it at the end.
        void UpdateVisuals()
        {
            if (m_ContainerRect == null)
                return;
            Vector2 anchorMin = Vector2.zero;
            Vector2 anchorMax = Vector2.one;
            float movement = Mathf.Clamp01(value) * (1 - size);
            if (reverseValue)
            {
                anchorMin[(int)axis] = 1 - movement - size;
                anchorMax[(int)axis] = 1 - movement;
            }
            else
            {
                anchorMin[(int)axis] = movement;
                anchorMax[(int)axis] = movement + size;
            }
            m_HandleRect.anchorMin = anchorMin;
            m_HandleRect.anchorMax = anchorMax;
        }

        void UpdateDrag(PointerEventData eventData)
        {
            if (eventData.button != PointerEventData.InputButton.Left)
                return;
            if (m_ContainerRect == null)
                return;
            Vector2 position;
            if (!DisplayPointer.DragPositionOnPressDisplay(eventData, out position))
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(m_ContainerRect, position, eventData.pressEventCamera, out localCursor))
                return;
            Vector2 handleCenterRelativeToContainerCorner = localCursor - m_Offset - m_ContainerRect.rect.position;
            Vector2 handleCorner = handleCenterRelativeToContainerCorner - (m_HandleRect.rect.size - m_HandleRect.sizeDelta) * 0.5f;
            float parentSize = axis == Axis.Horizontal ? m_ContainerRect.rect.width : m_ContainerRect.rect.height;
            float remainingSize = parentSize * (1 - size);
            if (remainingSize <= 0)
                return;
            switch (m_Direction)
            {
                case ScrollbarDirection.LeftToRight:
                    SetValue(Mathf.Clamp01(handleCorner.x / remainingSize));
                    break;
                case ScrollbarDirection.RightToLeft:
                    SetValue(Mathf.Clamp01(1f - (handleCorner.x / remainingSize)));
                    break;
                case ScrollbarDirection.BottomToTop:
                    SetValue(Mathf.Clamp01(handleCorner.y / remainingSize));
                    break;
                case ScrollbarDirection.TopToBottom:
                    SetValue(Mathf.Clamp01(1f - (handleCorner.y / remainingSize)));
                    break;
            }
        }

        bool MayDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left;
        }

        // Remembers where in the handle the drag was grabbed, relative to the handle's centre.
        public virtual void OnBeginDrag(PointerEventData eventData)
        {
            isPointerDownAndNotDragging = false;
            if (!MayDrag(eventData))
                return;
            if (m_ContainerRect == null)
                return;
            m_Offset = Vector2.zero;
            Vector2 pressPosition = eventData.pointerPressRaycast.screenPosition;
            if (RectTransformUtility.ContainsScreenPoint(m_HandleRect, pressPosition, eventData.enterEventCamera))
            {
                Vector2 localMousePos;
                if (RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, pressPosition, eventData.pressEventCamera, out localMousePos))
                    m_Offset = localMousePos - m_HandleRect.rect.center;
            }
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!MayDrag(eventData))
                return;
            if (m_ContainerRect != null)
                UpdateDrag(eventData);
        }

        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!MayDrag(eventData))
                return;
            base.OnPointerDown(eventData);
            isPointerDownAndNotDragging = true;
            m_PointerDownRepeat = StartCoroutine(ClickRepeat(eventData));
        }

        // Pages one handle length per frame towards the press point, at once and without a
        // start-up delay, until the handle covers the point; the value is not clamped.
        protected IEnumerator ClickRepeat(PointerEventData eventData)
        {
            while (isPointerDownAndNotDragging)
            {
                Vector2 pressPosition = eventData.pointerPressRaycast.screenPosition;
                if (!RectTransformUtility.ContainsScreenPoint(m_HandleRect, pressPosition, eventData.enterEventCamera))
                {
                    Vector2 localMousePos;
                    if (RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, pressPosition, eventData.pressEventCamera, out localMousePos))
                    {
                        float axisCoordinate = axis == Axis.Horizontal ? localMousePos.x : localMousePos.y;
                        float change = axisCoordinate < 0 ? size : -size;
                        value += reverseValue ? change : -change;
                    }
                }
                yield return new WaitForEndOfFrame();
            }
            StopCoroutine(m_PointerDownRepeat);
        }

        public override void OnPointerUp(PointerEventData eventData)
        {
            base.OnPointerUp(eventData);
            isPointerDownAndNotDragging = false;
        }

        // Moves along the axis change the value by a step while no control lies that way.
        public override void OnMove(AxisEventData eventData)
        {
            if (!IsActive() || !IsInteractable())
            {
                base.OnMove(eventData);
                return;
            }
            switch (eventData.moveDir)
            {
                case MoveDirection.Left:
                    if (axis == Axis.Horizontal && FindSelectableLeft() == null)
                        SetValue(Mathf.Clamp01(reverseValue ? value + stepSize : value - stepSize));
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Right:
                    if (axis == Axis.Horizontal && FindSelectableRight() == null)
                        SetValue(Mathf.Clamp01(reverseValue ? value - stepSize : value + stepSize));
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Up:
                    if (axis == Axis.Vertical && FindSelectableUp() == null)
                        SetValue(Mathf.Clamp01(reverseValue ? value - stepSize : value + stepSize));
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Down:
                    if (axis == Axis.Vertical && FindSelectableDown() == null)
                        SetValue(Mathf.Clamp01(reverseValue ? value + stepSize : value - stepSize));
                    else
                        base.OnMove(eventData);
                    break;
            }
        }

        public override Selectable FindSelectableLeft()
        {
            return AxisControl.KeepsMovesAlong(navigation, axis == Axis.Horizontal, true) ? null : base.FindSelectableLeft();
        }

        public override Selectable FindSelectableRight()
        {
            return AxisControl.KeepsMovesAlong(navigation, axis == Axis.Horizontal, true) ? null : base.FindSelectableRight();
        }

        public override Selectable FindSelectableUp()
        {
            return AxisControl.KeepsMovesAlong(navigation, axis == Axis.Horizontal, false) ? null : base.FindSelectableUp();
        }

        public override Selectable FindSelectableDown()
        {
            return AxisControl.KeepsMovesAlong(navigation, axis == Axis.Horizontal, false) ? null : base.FindSelectableDown();
        }

        public virtual void OnInitializePotentialDrag(PointerEventData eventData)
        {
            eventData.useDragThreshold = false;
        }

        public void SetDirection(ScrollbarDirection direction, bool includeRectLayouts)
        {
            Axis oldAxis = axis;
            bool oldReverse = reverseValue;
            this.direction = direction;
            if (includeRectLayouts)
                AxisControl.TurnLayouts(transform as RectTransform, axis != oldAxis, reverseValue != oldReverse, (int)axis);
        }
    }
}
