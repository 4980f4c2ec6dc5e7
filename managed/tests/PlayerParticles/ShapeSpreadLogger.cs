using VuzadEngine;

namespace PlayerParticleFixture
{
    // Emits from the shape-module systems of the scene in Start and, in frame 6, logs where their
    // particles spread: "shape <name> <min x> <min y> <min z> <max x> <max y> <max z>" from the
    // bounds of the renderer beside each system.
    public class ShapeSpreadLogger : MonoBehaviour
    {
        static readonly string[] kSystems = {"SphereShellV4", "ConeShellV4", "HemisphereV5", "ConeV6"};

        void Start()
        {
            foreach (string name in kSystems)
            {
                GameObject found = GameObject.Find(name);
                ParticleSystem system = found != null ? found.GetComponent<ParticleSystem>() : null;
                if (system == null)
                    Debug.Log("shape " + name + " missing");
                else
                    system.Emit(300);
            }
        }

        void Update()
        {
            if (Time.frameCount != 6)
                return;
            foreach (string name in kSystems)
            {
                GameObject found = GameObject.Find(name);
                Renderer renderer = found != null ? found.GetComponent<Renderer>() : null;
                if (renderer == null)
                {
                    Debug.Log("shape " + name + " missing");
                    continue;
                }
                Bounds bounds = renderer.bounds;
                Vector3 min = bounds.min, max = bounds.max;
                Debug.Log("shape " + name + " " + min.x + " " + min.y + " " + min.z + " " + max.x + " " + max.y + " " + max.z);
            }
        }
    }
}
