using System;

namespace VuzadEngine.Events
{
    // Engine-object liveness as the listeners see it: a reference whose native object is gone
    // (never created or destroyed) counts as no object.
    static class EngineObjects
    {
        internal static bool IsLive(Object value)
        {
            return !ReferenceEquals(value, null) && value.m_CachedPtr != IntPtr.Zero;
        }
    }
}
