using VuzadEngine;

namespace PlayerPhysicsFixture
{
    // Prints "mouse down <game object>" for each OnMouseDown message its game object receives.
    public class MouseDownLogger : MonoBehaviour
    {
        void OnMouseDown()
        {
            Debug.Log("mouse down " + gameObject.name);
        }
    }
}
