using VuzadEngine;

namespace ScriptingTests
{
    // Flags whose byte is neither 0 nor 1, as a damaged file's field can leave in a managed
    // object, passed to the engine's bindings.
    public static class ManagedFlagBytes
    {
        public static unsafe void SetEnabled(Renderer renderer, int raw)
        {
            byte stored = (byte)raw;
            renderer.enabled = *(bool*)&stored;
        }
    }
}
