using VuzadEngine;

namespace PlayerFixture
{
    // Prints the screen size and the device ("device <model>|<operating system>") once, then every
    // touch of every frame that has touches:
    // "touch <update> <phase> <raw x> <raw y> <x> <y> <delta x> <delta y>".
    public class TouchReader : MonoBehaviour
    {
        int m_Updates;

        void Start()
        {
            Debug.Log("screen " + Screen.width + " " + Screen.height);
            Debug.Log("device " + SystemInfo.deviceModel + "|" + SystemInfo.operatingSystem);
        }

        void Update()
        {
            ++m_Updates;
            foreach (Touch touch in Input.touches)
                Debug.Log("touch " + m_Updates + " " + (int)touch.phase + " " + touch.rawPosition.x + " " + touch.rawPosition.y + " " +
                          touch.position.x + " " + touch.position.y + " " + touch.deltaPosition.x + " " + touch.deltaPosition.y);
        }
    }
}
