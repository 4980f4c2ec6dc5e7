using VuzadEngine;

namespace PlayerPhysicsFixture
{
    // Prints "particle collision <other game object> frame <frame count>" for each particle
    // collision message its game object receives.
    public class ParticleHitLogger : MonoBehaviour
    {
        void OnParticleCollision(GameObject other)
        {
            Debug.Log("particle collision " + other.name + " frame " + Time.frameCount);
        }
    }
}
