using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The handle of a started coroutine; the engine creates it and sets the native record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        private Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine(m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr ptr);
    }
}
