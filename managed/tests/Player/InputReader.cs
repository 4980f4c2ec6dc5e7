using VuzadEngine;

namespace PlayerFixture
{
    // Prints the accelerometer whenever it changes ("accel <x> <y> <z>") and every key that went
    // down in a frame ("keydown <update> <code>"); "k" opens the on-screen keyboard, whose status
    // and text are printed when either changes ("keyboard <status> <text>").
    public class InputReader : MonoBehaviour
    {
        int m_Updates;
        Vector3 m_Acceleration;
        TouchScreenKeyboard m_Keyboard;
        string m_Seen;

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
                {
                    Debug.Log("keydown " + m_Updates + " " + code);
                    if (code == 'k' && m_Keyboard == null)
                        m_Keyboard = TouchScreenKeyboard.Open("", TouchScreenKeyboardType.Default, true, false, false, false, "name", 8);
                }
            if (m_Keyboard != null)
            {
                string seen = (int)m_Keyboard.status + " " + m_Keyboard.text;
                if (seen != m_Seen)
                {
                    m_Seen = seen;
                    Debug.Log("keyboard " + seen);
                }
            }
        }
    }
}
