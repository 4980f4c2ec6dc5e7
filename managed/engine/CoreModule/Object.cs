using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The managed wrapper of a native engine object. Sequential layout keeps the native pointer
    // in the first field, right after the 16-byte object header, where the engine reads it.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        internal IntPtr m_CachedPtr;
    }
}
