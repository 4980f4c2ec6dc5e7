using VuzadEngine;
using VuzadEngine.Audio;

namespace PlayerAudioFixture
{
    // Drives the mixer's exposed "ChildVolume" from script: reads it at start, sets it to -80 dB
    // (silence) once a second has passed and reads it back, and asks for a name the mixer lacks.
    public class MixerChecks : MonoBehaviour
    {
        public AudioMixer mixer;
        bool m_Silenced;

        void Start()
        {
            float volume;
            bool found = mixer.GetFloat("ChildVolume", out volume);
            Debug.Log("mixer child volume " + found + " " + volume);
            Debug.Log("mixer unknown name " + mixer.SetFloat("NoSuchName", 1.0f));
        }

        void Update()
        {
            if (m_Silenced || Time.time < 1.0f)
                return;
            m_Silenced = true;
            bool set = mixer.SetFloat("ChildVolume", -80.0f);
            float volume;
            bool found = mixer.GetFloat("ChildVolume", out volume);
            Debug.Log("mixer silenced " + set + " read back " + found + " " + volume + " at time " + Time.time.ToString("F4", System.Globalization.CultureInfo.InvariantCulture));
        }
    }
}
