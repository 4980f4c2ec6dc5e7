using System;
using System.Reflection;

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
    }
}
