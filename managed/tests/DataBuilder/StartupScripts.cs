using System.Runtime.CompilerServices;
using VuzadEngine;

namespace BuilderFixture
{
    // Methods run while the player starts: each notes its name. Two share a load type, so that
    // their order in the list shows; one is not marked.
    public static class Startup
    {
        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.SubsystemRegistration)]
        static void Register() { Journal.Add("Startup.Register"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterAssembliesLoaded)]
        static void Assemblies() { Journal.Add("Startup.Assemblies"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSplashScreen)]
        static void Splash() { Journal.Add("Startup.Splash"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void Before() { Journal.Add("Startup.Before"); }

        // The attribute's default load type: after the scene load.
        [RuntimeInitializeOnLoadMethod]
        static void After() { Journal.Add("Startup.After"); }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.AfterSceneLoad)]
        static void AlsoAfter() { Journal.Add("Startup.AlsoAfter"); }

        static void Unmarked() { Journal.Add("Startup.Unmarked"); }
    }

    // Stands in for the scene calls of the engine's scripting API; the loading test registers it.
    public static class SceneCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DontDestroyOnLoad(Object target);
    }
}

namespace BuilderFixture.Porch
{
    // The second scene's root: kept across scene loads from its awakening on.
    public class Lantern : MonoBehaviour
    {
        void Awake()
        {
            Journal.Add("Lantern.Awake");
            SceneCalls.DontDestroyOnLoad(this);
        }

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void Light() { Journal.Add("Lantern.Light"); }
    }
}
