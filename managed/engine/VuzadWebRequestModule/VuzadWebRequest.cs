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

        ~VuzadWebRequest()
        {
            ReleaseNative();
        }

        public void Dispose()
        {
            ReleaseNative();
            GC.SuppressFinalize(this);
        }

        void ReleaseNative()
        {
            if (m_Ptr != IntPtr.Zero)
            {
                Release();
                m_Ptr = IntPtr.Zero;
            }
        }
    }

    // The operation a script waits on while its request runs; made by the engine.
    [StructLayout(LayoutKind.Sequential)]
    public class VuzadWebRequestAsyncOperation : AsyncOperation
    {
    }
}
