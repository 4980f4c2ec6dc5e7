using VuzadEngine;

namespace PlayerAudioFixture
{
    // Adds a component to its own object at 0.5 s and at 1 s of play, so that the object's audio
    // components hear of each addition, and says so.
    public class ComponentAdder : MonoBehaviour
    {
        int m_Added;

        void Update()
        {
            if (m_Added == 2 || Time.time < 0.5f * (m_Added + 1))
                return;
            gameObject.AddComponent(typeof(AddedComponent));
            ++m_Added;
            Debug.Log("component added " + m_Added);
        }
    }

    // The component the adder adds: a script without any audio callback.
    public class AddedComponent : MonoBehaviour
    {
    }
}
