using VuzadEngine;
using VuzadEngine.EventSystems;
using VuzadEngine.UI;

namespace VuzadSamples
{
    public enum PadStyle
    {
        Absolute = 0,
        Relative = 1,
        Swipe = 2,
    }

    // A touch area whose axes give the unit direction of the finger from the pad's centre
    // (Absolute), from the press point (Relative) or from the previous frame's touch (Swipe),
    // scaled by the sensitivities.
    public class TouchDragPad : MonoBehaviour, IPointerDownHandler, IPointerUpHandler
    {
        public AxesUsed axesUsed = AxesUsed.Both;
        public PadStyle padStyle = PadStyle.Absolute;
        public string horizontalName = VirtualInputLayer.kHorizontal;
        public string verticalName = VirtualInputLayer.kVertical;
        public float sensitivityX = 1.0f;
        public float sensitivityY = 1.0f;
        internal ControlAxes m_Axes;
        internal bool m_Dragging;
        internal int m_TouchId = -1;
        internal Vector2 m_PreviousTouch;
        internal Vector3 m_Center;
        Graphic m_PadGraphic;

        void OnEnable()
        {
            m_Axes = ControlAxes.Register(axesUsed, horizontalName, verticalName);
        }

        void Start()
        {
            m_PadGraphic = GetComponent<Graphic>();
            m_Center = m_PadGraphic.transform.position;
        }

        void UpdateAxes(Vector3 value)
        {
            value = value.normalized;
            m_Axes.Set(value.x, value.y);
        }

        public void OnPointerDown(PointerEventData eventData)
        {
            m_Dragging = true;
            m_TouchId = eventData.pointerId;
            if (padStyle != PadStyle.Absolute)
                m_Center = new Vector3(eventData.position.x, eventData.position.y, 0.0f);
        }

        void Update()
        {
            if (!m_Dragging)
                return;
            if (m_TouchId == -1 || Input.touchCount < m_TouchId + 1)
                return;
            Vector2 touch = Input.touches[m_TouchId].position;
            if (padStyle == PadStyle.Swipe)
            {
                m_Center = new Vector3(m_PreviousTouch.x, m_PreviousTouch.y, 0.0f);
                m_PreviousTouch = touch;
            }
            Vector2 delta = new Vector2(touch.x - m_Center.x, touch.y - m_Center.y).normalized;
            delta.x *= sensitivityX;
            delta.y *= sensitivityY;
            UpdateAxes(new Vector3(delta.x, delta.y, 0.0f));
        }

        public void OnPointerUp(PointerEventData eventData)
        {
            m_Dragging = false;
            m_TouchId = -1;
            UpdateAxes(Vector3.zero);
        }

        void OnDisable()
        {
            foreach (string name in new[] {horizontalName, verticalName})
                if (VirtualInputLayer.AxisExists(name))
                    VirtualInputLayer.UnregisterAxis(name);
        }
    }
}
