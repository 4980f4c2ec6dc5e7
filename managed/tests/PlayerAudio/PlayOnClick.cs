using VuzadEngine;
using VuzadEngine.UI;

namespace PlayerAudioFixture
{
    // Plays its source when the button on its object is clicked, and says so.
    public class PlayOnClick : MonoBehaviour
    {
        public AudioSource source;

        void Start()
        {
            GetComponent<Button>().onClick.AddListener(() =>
            {
                source.Play();
                Debug.Log("play clicked");
            });
        }
    }

    // Plays every audio source of its object when it starts.
    public class PlayOnStart : MonoBehaviour
    {
        void Start()
        {
            foreach (AudioSource source in GetComponents<AudioSource>())
                source.Play();
        }
    }
}
