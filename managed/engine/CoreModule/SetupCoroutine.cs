using System;
using System.Collections;
using System.Reflection;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // Calls the engine makes from managed code.
    internal static class SetupCoroutine
    {
        // Calls the instance method of the name on the behaviour, with the argument when there is one.
        public static object InvokeMember(object behaviour, string name, object variable)
        {
            object[] args = variable != null ? new object[] { variable } : null;
            const BindingFlags flags = BindingFlags.InvokeMethod | BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic;
            return behaviour.GetType().InvokeMember(name, flags, null, behaviour, args, null, null, null);
        }

        // One step of a coroutine: MoveNext's result is stored at the address.
        public static void InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            if (returnValueAddress == IntPtr.Zero)
                throw new ArgumentException("The address for the result of MoveNext must not be zero.", "returnValueAddress");
            Marshal.WriteByte(returnValueAddress, enumerator.MoveNext() ? (byte)1 : (byte)0);
        }
    }
}
