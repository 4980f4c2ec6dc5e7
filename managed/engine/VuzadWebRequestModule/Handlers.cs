using System;
using System.Runtime.InteropServices;

namespace VuzadEngine.Networking
{
    // The receiving end of a request. The managed object owns one reference of its native
    // handler and gives it back when disposed or collected; a request that still holds the
    // handler keeps it working.
    [StructLayout(LayoutKind.Sequential)]
    public partial class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal DownloadHandler()
        {
        }

        ~DownloadHandler() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }
    }

    // The download handler that collects the body in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer()
        {
            m_Ptr = Create(this);
        }
    }

    // The sending end of a request; the engine makes the native handlers.
    [StructLayout(LayoutKind.Sequential)]
    public partial class UploadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal UploadHandler()
        {
        }

        ~UploadHandler() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }
    }

    // The judge of a server certificate; the engine makes the native handlers.
    [StructLayout(LayoutKind.Sequential)]
    public partial class CertificateHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        internal CertificateHandler()
        {
        }

        ~CertificateHandler() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }
    }
}
