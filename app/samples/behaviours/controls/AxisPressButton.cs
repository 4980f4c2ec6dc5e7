using VuzadEngine;
using VuzadEngine.EventSystems;

namespace VuzadSamples
{
    // A press button that pushes an axis towards its push value on each press event and back
    // towards 0 on each release event, by at most responseRate x the frame's delta time.
    public class AxisPressButton : MonoBehaviour, IPointerDownHandler, IPointerUpHandler
    {
        public string axisName = VirtualInputLayer.kHorizontal;
        public float pushValue = 1.0f;
        public float responseRate = 3.0f;
        internal NamedAxis m_Axis;

        void OnEnable()
        {
            if (VirtualInputLayer.AxisExists(axisName))
            {
                m_Axis = VirtualInputLayer.AxisReference(axisName);
                return;
            }
            m_Axis = new NamedAxis(axisName);
            VirtualInputLayer.RegisterAxis(m_Axis);
        }

        void OnDisable()
        {
            m_Axis.Unregister();
        }

        public void OnPointerDown(PointerEventData eventData)
        {
            m_Axis.SetValue(Mathf.MoveTowards(m_Axis.Value, pushValue, responseRate * Time.deltaTime));
        }

        public void OnPointerUp(PointerEventData eventData)
        {
            m_Axis.SetValue(Mathf.MoveTowards(m_Axis.Value, 0.0f, responseRate * Time.deltaTime));
        }
    }
}
