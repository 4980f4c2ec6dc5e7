using System;
using System.Runtime.InteropServices;

namespace VuzadEngine.Networking
{
    // A web request: the managed object owns the creator's reference of its native request and
    // gives it back when disposed or collected. The externs come from the internal-call table.
    [StructLayout(LayoutKind.Sequential)]
    public partial class VuzadWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;

        public VuzadWebRequest()
        {
            m_Ptr = Create();
        }

        ~VuzadWebRequest() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }
    }

    // The operation a script waits on while its request runs; made by the engine.
    [StructLayout(LayoutKind.Sequential)]
    public class VuzadWebRequestAsyncOperation : AsyncOperation
    {
    }

    // The reference a managed object holds on its native object, given back once.
    internal static class NativeOwnership
    {
        internal static void Release(ref IntPtr pointer, Action release)
        {
            if (pointer == IntPtr.Zero)
                return;
            release();
            pointer = IntPtr.Zero;
        }
    }
}
