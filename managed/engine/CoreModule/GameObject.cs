using System;
using System.Runtime.CompilerServices;

namespace VuzadEngine
{
    // The scene object components are attached to.
    public sealed class GameObject : Object
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponent(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInChildren(Type type, bool includeInactive);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern Component GetComponentInParent(Type type);

        [MethodImpl(MethodImplOptions.InternalCall)]
        public extern bool CompareTag(string tag);
    }
}
