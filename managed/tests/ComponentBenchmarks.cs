using System;
using System.Runtime.CompilerServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Loops the component benchmark times from native code: the engine's calls as the table
    // registers them, the same native functions registered raw by hand, and a plain managed call.
    public static class ComponentBenchmarks
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern Transform RawTransform(Component component);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RawFastPath(Component component, Type type, IntPtr oneFurtherThanResultValue);

        sealed class Holder
        {
            public Transform transform;
        }

        static Holder s_Holder = new Holder();

        [MethodImpl(MethodImplOptions.NoInlining)]
        static Transform Plain(Holder holder)
        {
            return holder.transform;
        }

        public static int TransformTable(Component component, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)component.transform != null ? 1 : 0;
            return found;
        }

        public static int TransformRaw(Component component, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)RawTransform(component) != null ? 1 : 0;
            return found;
        }

        public static int TransformPlain(Component component, int count)
        {
            s_Holder.transform = component.transform;
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)Plain(s_Holder) != null ? 1 : 0;
            return found;
        }

        public static unsafe int FastPathTable(Component component, int count)
        {
            Type type = typeof(Transform);
            IntPtr* slot = stackalloc IntPtr[1];
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                component.GetComponentFastPath(type, new IntPtr(slot + 1));
                found += slot[0] != IntPtr.Zero ? 1 : 0;
            }
            return found;
        }

        // The typed query (the stack-record fast path) and the query by runtime type.
        public static int TypedQuery(Component component, int count)
        {
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)component.GetComponent<Transform>() != null ? 1 : 0;
            return found;
        }

        public static int ByTypeQuery(Component component, int count)
        {
            Type type = typeof(Transform);
            int found = 0;
            for (int i = 0; i < count; ++i)
                found += (object)component.GetComponent(type) != null ? 1 : 0;
            return found;
        }

        public static unsafe int FastPathRaw(Component component, int count)
        {
            Type type = typeof(Transform);
            IntPtr* slot = stackalloc IntPtr[1];
            int found = 0;
            for (int i = 0; i < count; ++i)
            {
                RawFastPath(component, type, new IntPtr(slot + 1));
                found += slot[0] != IntPtr.Zero ? 1 : 0;
            }
            return found;
        }
    }
}
