using VuzadEngine;

namespace PlayerFixture
{
    // Prints the accelerometer whenever it changes ("accel <x> <y> <z>") and every key that went
    // down in a frame ("keydown <update> <code>").
    public class InputReader : MonoBehaviour
    {
        int m_Updates;
        Vector3 m_Acceleration;

        void Update()
        {
            ++m_Updates;
            Vector3 acceleration = Input.acceleration;
            if (acceleration.x != m_Acceleration.x || acceleration.y != m_Acceleration.y || acceleration.z != m_Acceleration.z)
            {
                m_Acceleration = acceleration;
                Debug.Log("accel " + acceleration.x + " " + acceleration.y + " " + acceleration.z);
            }
            for (int code = 1; code < 670; ++code)
                if (Input.GetKeyDown((KeyCode)code))
                    Debug.Log("keydown " + m_Updates + " " + code);
        }
    }
}
