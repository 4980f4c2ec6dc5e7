using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The 7-bit flags an object carries; the engine keeps the low 7 bits of what is set.
    [Flags]
    public enum HideFlags
    {
        None = 0,
        // The object survives the unloading of scenes and is left out of object searches.
        DontUnloadWithScene = 4,
    }

    // The managed wrapper of a native engine object. Sequential layout keeps the native pointer
    // in the first field, right after the 16-byte object header, where the engine reads it.
    [StructLayout(LayoutKind.Sequential)]
    public partial class Object
    {
        internal IntPtr m_CachedPtr;

        // Asked of the engine on first use (never 0: the native object starts with its class
        // pointer), so that no class initialiser depends on the engine's calls.
        static int s_InstanceIDOffset;

        // The native object's instance ID, read in place; 0 when no native object is bound.
        public int GetInstanceID()
        {
            if (m_CachedPtr == IntPtr.Zero)
                return 0;
            if (s_InstanceIDOffset == 0)
                s_InstanceIDOffset = GetOffsetOfInstanceIDInCPlusPlusObject();
            return Marshal.ReadInt32(m_CachedPtr, s_InstanceIDOffset);
        }

        public string name
        {
            get { return GetName(this); }
            set { SetName(this, value); }
        }

        public override string ToString()
        {
            return ToString(this);
        }

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        public static void DestroyImmediate(Object obj)
        {
            DestroyImmediate(obj, false);
        }

        public static Object Instantiate(Object original)
        {
            return Internal_CloneSingle(original);
        }

        public static Object Instantiate(Object original, Transform parent, bool worldPositionStays)
        {
            return Internal_CloneSingleWithParent(original, parent, worldPositionStays);
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            return Internal_InstantiateSingle_Injected(original, ref position, ref rotation);
        }
    }
}
