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

        const string kNullSourceMessage = "The object to instantiate is null.";
        const string kScriptableWithPlacementMessage = "A scriptable object cannot be instantiated at a position and rotation.";
        const string kDestroyedCloneMessage = "The instantiated object was destroyed while it was being created.";

        // Engine-object equality: a reference whose native object is gone (destroyed, or never
        // bound) equals null; two references are otherwise equal only when they are the same.
        // No engine call and no allocation: scripts compare objects every frame.
        static bool CompareObjects(Object lhs, Object rhs)
        {
            bool lhsNull = ReferenceEquals(lhs, null);
            bool rhsNull = ReferenceEquals(rhs, null);
            if (lhsNull && rhsNull)
                return true;
            if (rhsNull)
                return !HasLiveNativeObject(lhs);
            if (lhsNull)
                return !HasLiveNativeObject(rhs);
            return ReferenceEquals(lhs, rhs);
        }

        static bool HasLiveNativeObject(Object o)
        {
            return o.m_CachedPtr != IntPtr.Zero;
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareObjects(x, y);
        }

        // True for a live object: `if (obj)` is false for a destroyed one.
        public static implicit operator bool(Object exists)
        {
            return !CompareObjects(exists, null);
        }

        // Anything that is not an engine object never equals one; null equals a dead object.
        public override bool Equals(object other)
        {
            Object otherObject = other as Object;
            if (ReferenceEquals(otherObject, null) && other != null)
                return false;
            return CompareObjects(this, otherObject);
        }

        // The wrapper's identity hash, unchanged when the native object goes.
        public override int GetHashCode()
        {
            return base.GetHashCode();
        }

        // A reference test, not engine equality: a destroyed object still passes.
        static void CheckNullArgument(object arg, string message)
        {
            if (arg == null)
                throw new ArgumentException(message);
        }

        static Object CheckClone(Object clone)
        {
            if (clone == null)
                throw new VuzadException(kDestroyedCloneMessage);
            return clone;
        }

        public static Object Instantiate(Object original)
        {
            CheckNullArgument(original, kNullSourceMessage);
            return CheckClone(Internal_CloneSingle(original));
        }

        // A parent that equals null (absent or destroyed) leaves the clone without one.
        public static Object Instantiate(Object original, Transform parent, bool worldPositionStays)
        {
            if (parent == null)
                return Instantiate(original);
            CheckNullArgument(original, kNullSourceMessage);
            return CheckClone(Internal_CloneSingleWithParent(original, parent, worldPositionStays));
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            CheckNullArgument(original, kNullSourceMessage);
            if (original is ScriptableObject)
                throw new ArgumentException(kScriptableWithPlacementMessage);
            return CheckClone(Internal_InstantiateSingle_Injected(original, ref position, ref rotation));
        }

        // The first live object of the type, or null; a type the engine refuses gives no array.
        public static Object FindObjectOfType(Type type)
        {
            Object[] objects = FindObjectsOfType(type);
            if (objects == null)
                throw new NullReferenceException();
            return objects.Length > 0 ? objects[0] : null;
        }
    }
}
