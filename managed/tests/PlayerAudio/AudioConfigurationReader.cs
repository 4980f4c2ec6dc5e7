using VuzadEngine;

namespace PlayerAudioFixture
{
    // Prints "audio configuration changed <deviceWasChanged>" for every configuration change the
    // audio settings report while the behaviour is enabled.
    public class AudioConfigurationReader : MonoBehaviour
    {
        void OnEnable()
        {
            AudioSettings.OnAudioConfigurationChanged += OnChanged;
            Debug.Log("audio configuration reader ready");
        }

        void OnDisable()
        {
            AudioSettings.OnAudioConfigurationChanged -= OnChanged;
        }

        void OnChanged(bool deviceWasChanged)
        {
            Debug.Log("audio configuration changed " + deviceWasChanged);
        }
    }
}
