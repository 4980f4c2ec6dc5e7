using System;
using System.Runtime.InteropServices;

namespace VuzadEngine
{
    // The handle of a started coroutine; the engine creates it and sets the native record.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        private Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine(m_Ptr);
        }
    }
}
