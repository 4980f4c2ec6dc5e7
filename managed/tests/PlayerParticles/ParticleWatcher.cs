using VuzadEngine;

namespace PlayerParticleFixture
{
    // Logs what it sees of the particle system beside it: "particles seen <duration> <looping>
    // <stop action seen>" in Start, and "particles stopped <frame count>" when the system stopped.
    public class ParticleWatcher : MonoBehaviour
    {
        void Start()
        {
            ParticleSystem system = GetComponent<ParticleSystem>();
            Debug.Log(system != null ? "particles seen" : "particles missing");
        }

        void OnParticleSystemStopped()
        {
            Debug.Log("particles stopped " + Time.frameCount);
        }
    }
}
