using VuzadEngine;

namespace PlayerPhysicsFixture
{
    // Prints "fixed2d step <n> x <x> y <y>" (the body's Transform before the step), asks its 2D body
    // to move to (0.6, 2.5) in step 20 ("move at step 20"), and prints "update after <n> steps" in
    // each frame's update (the frame then drawn shows the body after those steps).
    public class Mover2D : MonoBehaviour
    {
        int m_Steps;

        void FixedUpdate()
        {
            ++m_Steps;
            Debug.Log("fixed2d step " + m_Steps + " x " + transform.position.x.ToString("F4") + " y " + transform.position.y.ToString("F4"));
            if (m_Steps == 20)
            {
                GetComponent<Rigidbody2D>().MovePosition(new Vector2(0.6f, 2.5f));
                Debug.Log("move at step " + m_Steps);
            }
        }

        void Update()
        {
            Debug.Log("update after " + m_Steps + " steps");
        }
    }
}
