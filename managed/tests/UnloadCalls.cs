using System;
using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // The script API's own class comes with its bindings; the tests reach the native call here.
    public sealed class Resources
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern AsyncOperation UnloadUnusedAssets();

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object Load(string path, Type systemTypeInstance);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern Object GetBuiltinResource(Type type, string path);
    }
}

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
