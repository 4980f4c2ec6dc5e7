using VuzadEngine;

namespace PlayerPhysicsFixture
{
    // Prints "collision enter|stay|exit <other game object> <contacts>" for each collision message
    // of its game object, "fixed step <n> y <height>" after each fixed step, and "update after
    // <n> steps" in each frame's update (the frame then drawn shows the box after those steps).
    public class CollisionLogger : MonoBehaviour
    {
        int m_Steps;

        void FixedUpdate()
        {
            ++m_Steps;
            Debug.Log("fixed step " + m_Steps + " y " + transform.position.y.ToString("F4"));
        }

        void Update()
        {
            Debug.Log("update after " + m_Steps + " steps");
        }

        void OnCollisionEnter(Collision collision)
        {
            Debug.Log("collision enter " + collision.collider.gameObject.name + " " + collision.contactCount);
        }

        void OnCollisionStay(Collision collision)
        {
            Debug.Log("collision stay " + collision.collider.gameObject.name);
        }

        void OnCollisionExit(Collision collision)
        {
            Debug.Log("collision exit " + collision.collider.gameObject.name);
        }
    }
}
