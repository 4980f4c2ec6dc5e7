using System;
using VuzadEngine.Events;
using VuzadEngine.EventSystems;

namespace VuzadEngine.UI
{
    public enum SliderDirection
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    }

    // Edits a value between a minimum and a maximum, optionally whole numbers only: a fill
    // stretches from one end of its container and a handle sits at the matching place; pressing,
    // dragging and moves along the axis change the value.
    [AddComponentMenu("UI/Slider")]
    public class Slider : Selectable, IDragHandler, IInitializePotentialDragHandler, ICanvasRebuildTarget
    {
        [Serializable]
        public class SliderEvent : VuzadEvent<float>
        {
        }

        enum Axis
        {
            Horizontal = 0,
            Vertical = 1,
        }

        [SerializeField]
        RectTransform m_FillRect;
        [SerializeField]
        RectTransform m_HandleRect;
        [SerializeField]
        SliderDirection m_Direction = SliderDirection.LeftToRight;
        [SerializeField]
        float m_MinValue = 0;
        [SerializeField]
        float m_MaxValue = 1;
        [SerializeField]
        bool m_WholeNumbers = false;
        [SerializeField]
        protected float m_Value;
        [SerializeField]
        SliderEvent m_OnValueChanged = new SliderEvent();

        ImageGraphic m_FillImage;
        Transform m_FillTransform;
        RectTransform m_FillContainerRect;
        Transform m_HandleTransform;
        RectTransform m_HandleContainerRect;
        Vector2 m_Offset = Vector2.zero;

        protected Slider()
        {
        }

        public RectTransform fillRect
        {
            get { return m_FillRect; }
            set
            {
                if (PropertyChange.SetReference(ref m_FillRect, value))
                {
                    UpdateCachedReferences();
                    UpdateVisuals();
                }
            }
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

        public SliderDirection direction
        {
            get { return m_Direction; }
            set
            {
                if (PropertyChange.SetValue(ref m_Direction, value))
                    UpdateVisuals();
            }
        }

        public float minValue
        {
            get { return m_MinValue; }
            set
            {
                if (PropertyChange.SetValue(ref m_MinValue, value))
                {
                    Set(m_Value, true);
                    UpdateVisuals();
                }
            }
        }

        public float maxValue
        {
            get { return m_MaxValue; }
            set
            {
                if (PropertyChange.SetValue(ref m_MaxValue, value))
                {
                    Set(m_Value, true);
                    UpdateVisuals();
                }
            }
        }

        public bool wholeNumbers
        {
            get { return m_WholeNumbers; }
            set
            {
                if (PropertyChange.SetValue(ref m_WholeNumbers, value))
                {
                    Set(m_Value, true);
                    UpdateVisuals();
                }
            }
        }

        public virtual float value
        {
            get { return wholeNumbers ? Mathf.Round(m_Value) : m_Value; }
            set { Set(value, true); }
        }

        public virtual void SetValueWithoutNotify(float input)
        {
            Set(input, false);
        }

        public float normalizedValue
        {
            get
            {
                if (Mathf.Approximately(minValue, maxValue))
                    return 0;
                return Mathf.InverseLerp(minValue, maxValue, value);
            }
            set { this.value = Mathf.Lerp(minValue, maxValue, value); }
        }

        public SliderEvent onValueChanged
        {
            get { return m_OnValueChanged; }
            set { m_OnValueChanged = value; }
        }

        public float stepSize
        {
            get { return wholeNumbers ? 1 : (maxValue - minValue) * 0.1f; }
        }

        Axis axis
        {
            get { return (m_Direction == SliderDirection.LeftToRight || m_Direction == SliderDirection.RightToLeft) ? Axis.Horizontal : Axis.Vertical; }
        }

        bool reverseValue
        {
            get { return m_Direction == SliderDirection.RightToLeft || m_Direction == SliderDirection.TopToBottom; }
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
            Set(m_Value, false);
            UpdateVisuals();
        }

        // An animation may have written the value or the rects directly: the value is clamped
        // again and a change of the shown fraction is announced.
        protected override void OnDidApplyAnimationProperties()
        {
            m_Value = ClampValue(m_Value);
            float oldNormalizedValue = normalizedValue;
            if (m_FillContainerRect != null)
            {
                if (m_FillImage != null && m_FillImage.imageType == ImageGraphic.ImageType.Filled)
                    oldNormalizedValue = m_FillImage.fillAmount;
                else
                    oldNormalizedValue = reverseValue ? 1 - m_FillRect.anchorMin[(int)axis] : m_FillRect.anchorMax[(int)axis];
            }
            else if (m_HandleContainerRect != null)
            {
                oldNormalizedValue = reverseValue ? 1 - m_HandleRect.anchorMin[(int)axis] : m_HandleRect.anchorMin[(int)axis];
            }
            UpdateVisuals();
            if (oldNormalizedValue != normalizedValue)
            {
                UISystemProfilerApi.AddMarker("Slider.value", this);
                onValueChanged.Invoke(m_Value);
            }
        }

        // A rect that is the slider's own is dropped.
        void UpdateCachedReferences()
        {
            if (m_FillRect != null && m_FillRect != transform as RectTransform)
            {
                m_FillTransform = m_FillRect.transform;
                m_FillImage = m_FillRect.GetComponent<ImageGraphic>();
                if (m_FillTransform.parent != null)
                    m_FillContainerRect = m_FillTransform.parent.GetComponent<RectTransform>();
            }
            else
            {
                m_FillRect = null;
                m_FillContainerRect = null;
                m_FillImage = null;
            }
            if (m_HandleRect != null && m_HandleRect != transform as RectTransform)
            {
                m_HandleTransform = m_HandleRect.transform;
                if (m_HandleTransform.parent != null)
                    m_HandleContainerRect = m_HandleTransform.parent.GetComponent<RectTransform>();
            }
            else
            {
                m_HandleRect = null;
                m_HandleContainerRect = null;
            }
        }

        // Clamps into the range; whole numbers round with halves to the even neighbour.
        float ClampValue(float input)
        {
            float newValue = Mathf.Clamp(input, minValue, maxValue);
            if (wholeNumbers)
                newValue = Mathf.Round(newValue);
            return newValue;
        }

        protected virtual void Set(float input, bool sendCallback = true)
        {
            float newValue = ClampValue(input);
            if (m_Value == newValue)
                return;
            m_Value = newValue;
            UpdateVisuals();
            if (sendCallback)
            {
                UISystemProfilerApi.AddMarker("Slider.value", this);
                m_OnValueChanged.Invoke(newValue);
            }
        }

        protected override void OnRectTransformDimensionsChange()
        {
            base.OnRectTransformDimensionsChange();
            if (!IsActive())
                return;
            UpdateVisuals();
        }

        // The fill runs from the minimum's end to the value (or a Filled image shows the fraction
        // with full anchors); the handle spans its container across the axis at the value.
        void UpdateVisuals()
        {
            if (m_FillContainerRect != null)
            {
                Vector2 anchorMin = Vector2.zero;
                Vector2 anchorMax = Vector2.one;
                if (m_FillImage != null && m_FillImage.imageType == ImageGraphic.ImageType.Filled)
                {
                    m_FillImage.fillAmount = normalizedValue;
                }
                else
                {
                    if (reverseValue)
                        anchorMin[(int)axis] = 1 - normalizedValue;
                    else
                        anchorMax[(int)axis] = normalizedValue;
                }
                m_FillRect.anchorMin = anchorMin;
                m_FillRect.anchorMax = anchorMax;
            }
            if (m_HandleContainerRect != null)
            {
                Vector2 anchorMin = Vector2.zero;
                Vector2 anchorMax = Vector2.one;
                anchorMin[(int)axis] = anchorMax[(int)axis] = (reverseValue ? (1 - normalizedValue) : normalizedValue);
                m_HandleRect.anchorMin = anchorMin;
                m_HandleRect.anchorMax = anchorMax;
            }
        }

        void UpdateDrag(PointerEventData eventData, Camera cam)
        {
            RectTransform clickRect = m_HandleContainerRect != null ? m_HandleContainerRect : m_FillContainerRect;
            if (clickRect == null || clickRect.rect.size[(int)axis] <= 0)
                return;
            Vector2 position;
            if (!DisplayPointer.DragPositionOnPressDisplay(eventData, out position))
                return;
            Vector2 localCursor;
            if (!RectTransformUtility.ScreenPointToLocalPointInRectangle(clickRect, position, cam, out localCursor))
                return;
            localCursor -= clickRect.rect.position;
            float val = Mathf.Clamp01((localCursor - m_Offset)[(int)axis] / clickRect.rect.size[(int)axis]);
            normalizedValue = reverseValue ? 1f - val : val;
        }

        bool MayDrag(PointerEventData eventData)
        {
            return IsActive() && IsInteractable() && eventData.button == PointerEventData.InputButton.Left;
        }

        // Grabbing the handle keeps the value and remembers where it was grabbed; a press on the
        // track moves the value to the pointer.
        public override void OnPointerDown(PointerEventData eventData)
        {
            if (!MayDrag(eventData))
                return;
            base.OnPointerDown(eventData);
            m_Offset = Vector2.zero;
            Vector2 pressPosition = eventData.pointerPressRaycast.screenPosition;
            if (m_HandleContainerRect != null && RectTransformUtility.ContainsScreenPoint(m_HandleRect, pressPosition, eventData.enterEventCamera))
            {
                Vector2 localMousePos;
                if (RectTransformUtility.ScreenPointToLocalPointInRectangle(m_HandleRect, pressPosition, eventData.pressEventCamera, out localMousePos))
                    m_Offset = localMousePos;
            }
            else
            {
                UpdateDrag(eventData, eventData.pressEventCamera);
            }
        }

        public virtual void OnDrag(PointerEventData eventData)
        {
            if (!MayDrag(eventData))
                return;
            UpdateDrag(eventData, eventData.pressEventCamera);
        }

        // Moves along the axis change the value while no control lies that way.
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
                        Set(reverseValue ? value + stepSize : value - stepSize);
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Right:
                    if (axis == Axis.Horizontal && FindSelectableRight() == null)
                        Set(reverseValue ? value - stepSize : value + stepSize);
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Up:
                    if (axis == Axis.Vertical && FindSelectableUp() == null)
                        Set(reverseValue ? value - stepSize : value + stepSize);
                    else
                        base.OnMove(eventData);
                    break;
                case MoveDirection.Down:
                    if (axis == Axis.Vertical && FindSelectableDown() == null)
                        Set(reverseValue ? value + stepSize : value - stepSize);
                    else
                        base.OnMove(eventData);
                    break;
                default:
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

        public void SetDirection(SliderDirection direction, bool includeRectLayouts)
        {
            Axis oldAxis = axis;
            bool oldReverse = reverseValue;
            this.direction = direction;
            if (includeRectLayouts)
                AxisControl.TurnLayouts(transform as RectTransform, axis != oldAxis, reverseValue != oldReverse, (int)axis);
        }
    }
}
