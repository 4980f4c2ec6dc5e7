using System;
using System.Runtime.CompilerServices;

namespace ScriptingTests
{
    public static class UnloadCalls
    {
        public static VuzadEngine.AsyncOperation Unload() { return VuzadEngine.Resources.UnloadUnusedAssets(); }
    }

    // Holds an engine object in a field the serialization never visits.
    public class AssetHolder : VuzadEngine.MonoBehaviour
    {
        [NonSerialized] public VuzadEngine.Object held;

        public void Hold(VuzadEngine.Object asset) { held = asset; }
    }
}
