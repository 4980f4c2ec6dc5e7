using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the binding helpers' tests.
    public static class BindingCalls
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RefusingCall_Injected(bool refuse, ref Vector3 result);

        // "<exception type>|<message>|<result x>", or "none||<result x>".
        public static string CallRefusing(bool refuse)
        {
            Vector3 result = new Vector3(0.0f, 0.0f, 0.0f);
            try
            {
                RefusingCall_Injected(refuse, ref result);
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message + "|" + result.x;
            }
            return "none||" + result.x;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void RequireObject(VuzadEngine.Object target, bool declaredNotNull);

        // "<exception type>|<message>", or "none|".
        public static string CallRequire(VuzadEngine.Object target, bool declaredNotNull)
        {
            try
            {
                RequireObject(target, declaredNotNull);
            }
            catch (Exception e)
            {
                return e.GetType().FullName + "|" + e.Message;
            }
            return "none|";
        }

        public static int MarshalSize(Type type)
        {
            return Marshal.SizeOf(type);
        }
    }
}
