using System;
using VuzadEngine;

namespace VuzadSamples
{
    public enum TiltTarget
    {
        AxisValue = 0,
        MouseX = 1,
        MouseY = 2,
        MouseZ = 3,
    }

    public enum TiltAround
    {
        ForwardAxis = 0,
        SidewaysAxis = 1,
    }

    [Serializable]
    public class TiltMapping
    {
        public TiltTarget target;
        public string axisName = VirtualInputLayer.kHorizontal;
    }

    // The device's tilt as a value -1..1 (full at fullTiltAngle degrees either way), written into
    // an axis or one component of the virtual mouse position (scaled by the screen width).
    public class TiltAxis : MonoBehaviour
    {
        const float kDegrees = 57.29578f;

        public TiltMapping mapping;
        public TiltAround tiltAround = TiltAround.ForwardAxis;
        public float fullTiltAngle = 25.0f;
        public float centreOffset = 0.0f;
        internal NamedAxis m_SteerAxis;

        void OnEnable()
        {
            if (mapping.target != TiltTarget.AxisValue)
                return;
            m_SteerAxis = new NamedAxis(mapping.axisName);
            VirtualInputLayer.RegisterAxis(m_SteerAxis);
        }

        void Update()
        {
            float angle = 0.0f;
            Vector3 acceleration = Input.acceleration;
            if (acceleration != Vector3.zero)
            {
                float across = tiltAround == TiltAround.ForwardAxis ? acceleration.x : acceleration.z;
                // 0 - y rather than -y: a device lying flat has y = 0, and atan2(0, -0) would be
                // 180 degrees instead of level.
                angle = Mathf.Atan2(across, 0.0f - acceleration.y) * kDegrees + centreOffset;
            }
            float value = Mathf.InverseLerp(-fullTiltAngle, fullTiltAngle, angle) * 2.0f - 1.0f;
            switch (mapping.target)
            {
                case TiltTarget.AxisValue:
                    m_SteerAxis.SetValue(value);
                    break;
                case TiltTarget.MouseX:
                    VirtualInputLayer.SetVirtualMouseX(value * Screen.width);
                    break;
                case TiltTarget.MouseY:
                    VirtualInputLayer.SetVirtualMouseY(value * Screen.width);
                    break;
                case TiltTarget.MouseZ:
                    VirtualInputLayer.SetVirtualMouseZ(value * Screen.width);
                    break;
            }
        }

        void OnDisable()
        {
            if (m_SteerAxis != null)
                m_SteerAxis.Unregister();
        }
    }
}
