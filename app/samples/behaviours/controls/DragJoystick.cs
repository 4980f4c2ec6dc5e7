using VuzadEngine;
using VuzadEngine.EventSystems;

namespace VuzadSamples
{
    // A knob dragged within moveRange pixels of where it started; the axes read the offset over
    // the range, so a knob moved right and up by the whole range reads (1, 1).
    public class DragJoystick : MonoBehaviour, IPointerDownHandler, IPointerUpHandler, IDragHandler
    {
        public int moveRange = 100;
        public AxesUsed axesUsed = AxesUsed.Both;
        public string horizontalName = VirtualInputLayer.kHorizontal;
        public string verticalName = VirtualInputLayer.kVertical;
        internal Vector3 m_Origin;
        internal ControlAxes m_Axes;

        void OnEnable()
        {
            m_Axes = ControlAxes.Register(axesUsed, horizontalName, verticalName);
        }

        void Start()
        {
            m_Origin = transform.position;
        }

        void UpdateAxes(Vector3 position)
        {
            Vector3 delta = m_Origin - position;
            delta.y = -delta.y;
            delta /= moveRange;
            m_Axes.Set(-delta.x, delta.y);
        }

        // The offset of one direction, truncated to whole pixels and kept within the range.
        int Offset(float pointer, float origin)
        {
            return Mathf.Clamp((int)(pointer - origin), -moveRange, moveRange);
        }

        public void OnDrag(PointerEventData eventData)
        {
            Vector3 offset = Vector3.zero;
            if (m_Axes.m_UseHorizontal)
                offset.x = Offset(eventData.position.x, m_Origin.x);
            if (m_Axes.m_UseVertical)
                offset.y = Offset(eventData.position.y, m_Origin.y);
            transform.position = m_Origin + offset;
            UpdateAxes(transform.position);
        }

        public void OnPointerUp(PointerEventData eventData)
        {
            transform.position = m_Origin;
            UpdateAxes(m_Origin);
        }

        public void OnPointerDown(PointerEventData eventData)
        {
        }

        void OnDisable()
        {
            if (m_Axes.m_UseHorizontal)
                m_Axes.m_Horizontal.Unregister();
            if (m_Axes.m_UseVertical)
                m_Axes.m_Vertical.Unregister();
        }
    }
}
