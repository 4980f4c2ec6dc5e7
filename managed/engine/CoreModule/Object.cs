using System;
using System.Runtime.CompilerServices;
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

        // Where the native object keeps its instance ID: -1 until the first GetInstanceID asks the
        // engine. Written without a lock: every writer stores the same value.
        static int OffsetOfInstanceIDInCPlusPlusObject = -1;

        // The native object's instance ID, read in place; 0 when no native object is bound.
        public int GetInstanceID()
        {
            if (m_CachedPtr == IntPtr.Zero)
                return 0;
            if (OffsetOfInstanceIDInCPlusPlusObject == -1)
                OffsetOfInstanceIDInCPlusPlusObject = GetOffsetOfInstanceIDInCPlusPlusObject();
            return Marshal.ReadInt32(m_CachedPtr, OffsetOfInstanceIDInCPlusPlusObject);
        }

        // The native object's address; zero when none is bound.
        internal IntPtr GetCachedPtr()
        {
            return m_CachedPtr;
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
        // No engine call and no allocation: scripts compare objects every frame, so the
        // comparison and its operators are inlined into their callers.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static bool CompareObjects(Object lhs, Object rhs)
        {
            // The same reference, or both null.
            if ((object)lhs == (object)rhs)
                return true;
            if ((object)rhs == null)
                return !HasLiveNativeObject(lhs);
            if ((object)lhs == null)
                return !HasLiveNativeObject(rhs);
            return false;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        static bool HasLiveNativeObject(Object o)
        {
            return o.m_CachedPtr != IntPtr.Zero;
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator ==(Object x, Object y)
        {
            return CompareObjects(x, y);
        }

        [MethodImpl(MethodImplOptions.AggressiveInlining)]
        public static bool operator !=(Object x, Object y)
        {
            return !CompareObjects(x, y);
        }

        // True for a live object: `if (obj)` is false for a destroyed one.
        [MethodImpl(MethodImplOptions.AggressiveInlining)]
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
        static void ThrowIfArgumentNull(object arg, string message)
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
            ThrowIfArgumentNull(original, kNullSourceMessage);
            return CheckClone(Internal_CloneSingle(original));
        }

        // A parent that equals null (absent or destroyed) leaves the clone without one.
        public static Object Instantiate(Object original, Transform parent, bool worldPositionStays)
        {
            if (parent == null)
                return Instantiate(original);
            ThrowIfArgumentNull(original, kNullSourceMessage);
            return CheckClone(Internal_CloneSingleWithParent(original, parent, worldPositionStays));
        }

        public static Object Instantiate(Object original, Vector3 position, Quaternion rotation)
        {
            ThrowIfArgumentNull(original, kNullSourceMessage);
            if (original is ScriptableObject)
                throw new ArgumentException(kScriptableWithPlacementMessage);
            return CheckClone(Internal_InstantiateSingle(original, position, rotation));
        }

        static Object Internal_InstantiateSingle(Object data, Vector3 pos, Quaternion rot)
        {
            return Internal_InstantiateSingle_Injected(data, ref pos, ref rot);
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
