using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Key numbers as the input manager counts them; mouse button b is Mouse0 + b.
    public enum KeyCode
    {
        None = 0,
        Mouse0 = 323,
        Mouse1 = 324,
        Mouse2 = 325,
        Mouse3 = 326,
        Mouse4 = 327,
        Mouse5 = 328,
        Mouse6 = 329,
    }

    public enum IMECompositionMode
    {
        Auto = 0,
        On = 1,
        Off = 2,
    }

    public enum TouchPhase
    {
        Began = 0,
        Moved = 1,
        Stationary = 2,
        Ended = 3,
        Canceled = 4,
    }

    public enum TouchType
    {
        Direct = 0,
        Indirect = 1,
        Stylus = 2,
    }

    // One touch as the platform's touch table holds it (68 bytes).
    [StructLayout(LayoutKind.Sequential)]
    public struct Touch
    {
        int m_FingerId;
        Vector2 m_Position;
        Vector2 m_RawPosition;
        Vector2 m_PositionDelta;
        float m_TimeDelta;
        int m_TapCount;
        TouchPhase m_Phase;
        TouchType m_Type;
        float m_Pressure;
        float m_MaximumPossiblePressure;
        float m_Radius;
        float m_RadiusVariance;
        float m_AltitudeAngle;
        float m_AzimuthAngle;

        public int fingerId { get { return m_FingerId; } }
        public Vector2 position { get { return m_Position; } }
        public Vector2 rawPosition { get { return m_RawPosition; } }
        public Vector2 deltaPosition { get { return m_PositionDelta; } }
        public float deltaTime { get { return m_TimeDelta; } }
        public int tapCount { get { return m_TapCount; } }
        public TouchPhase phase { get { return m_Phase; } }
        public TouchType type { get { return m_Type; } }
        public float pressure { get { return m_Pressure; } }
        public float maximumPossiblePressure { get { return m_MaximumPossiblePressure; } }
        public float radius { get { return m_Radius; } }
        public float radiusVariance { get { return m_RadiusVariance; } }
        public float altitudeAngle { get { return m_AltitudeAngle; } }
        public float azimuthAngle { get { return m_AzimuthAngle; } }
    }

    // The legacy input queries: keys, named axes and buttons, the mouse, touches, text composition
    // and the accelerometer. The engine checks key codes and button indices.
    public partial class Input
    {
        public static bool GetKeyDown(KeyCode key)
        {
            return GetKeyDownInt(key);
        }

        public static Vector3 mousePosition
        {
            get
            {
                Vector3 ret = default(Vector3);
                get_mousePosition_Injected(out ret);
                return ret;
            }
        }

        public static Vector2 mouseScrollDelta
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_mouseScrollDelta_Injected(out ret);
                return ret;
            }
        }

        public static Vector2 compositionCursorPos
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_compositionCursorPos_Injected(out ret);
                return ret;
            }
            set { set_compositionCursorPos_Injected(ref value); }
        }

        public static Vector3 acceleration
        {
            get
            {
                Vector3 ret = default(Vector3);
                get_acceleration_Injected(out ret);
                return ret;
            }
        }

        public static Touch GetTouch(int index)
        {
            Touch ret = default(Touch);
            GetTouch_Injected(index, out ret);
            return ret;
        }

        // The touches of this frame, in snapshot order; the count is read once.
        public static Touch[] touches
        {
            get
            {
                int count = touchCount;
                if (count <= 0)
                    return new Touch[0];
                Touch[] all = new Touch[count];
                for (int i = 0; i < count; ++i)
                    GetTouch_Injected(i, out all[i]);
                return all;
            }
        }
    }
}
