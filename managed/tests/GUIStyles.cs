using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ScriptingTests
{
    // The style class a test GUI module hands out: a native style behind the first field, and the
    // after-read hook the engine calls by name.
    [StructLayout(LayoutKind.Sequential)]
    public class GUIStyle
    {
        internal IntPtr m_Ptr;

        public static int s_AfterDeserializeCalls;
        public static bool s_ThrowAfterDeserialize;

        public GUIStyle()
        {
            m_Ptr = Internal_Create();
        }

        ~GUIStyle()
        {
            Internal_Destroy(m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Internal_Create();

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(IntPtr ptr);

        void InternalOnAfterDeserialize()
        {
            ++s_AfterDeserializeCalls;
            if (s_ThrowAfterDeserialize)
                throw new InvalidOperationException("style hook failed");
        }

        public static int AfterDeserializeCalls() { return s_AfterDeserializeCalls; }

        public static void Reset(bool throwAfterDeserialize)
        {
            s_AfterDeserializeCalls = 0;
            s_ThrowAfterDeserialize = throwAfterDeserialize;
        }
    }

    // A style class that inherits the hook.
    public class DerivedGUIStyle : GUIStyle
    {
    }
}
