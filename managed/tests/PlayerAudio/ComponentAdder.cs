using VuzadEngine;

namespace PlayerAudioFixture
{
    // Adds a component to its own object at 0.5 s, 1 s and 1.5 s of play, so that the object's
    // audio components hear of each addition; just before the last one it stops the object's
    // sources. Says what it did.
    public class ComponentAdder : MonoBehaviour
    {
        int m_Added;

        void Update()
        {
            if (m_Added == 3 || Time.time < 0.5f * (m_Added + 1))
                return;
            if (m_Added == 2)
            {
                foreach (AudioSource source in GetComponents<AudioSource>())
                    source.Stop();
                Debug.Log("sources stopped");
            }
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
