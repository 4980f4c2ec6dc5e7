using System;
using System.Runtime.InteropServices;
using System.Text;

namespace VuzadEngine.Networking
{
    // The receiving end of a request. The managed object owns one reference of its native
    // handler and gives it back when disposed or collected; a request that still holds the
    // handler keeps it working.
    [StructLayout(LayoutKind.Sequential)]
    public partial class DownloadHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        const string kCharsetParameter = "charset";

        internal DownloadHandler()
        {
        }

        ~DownloadHandler() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }

        public byte[] data { get { return GetData(); } }
        public string text { get { return GetText(); } }

        protected virtual byte[] GetData()
        {
            return null;
        }

        // Decoded again at every call, with the response's character set or UTF-8.
        protected virtual string GetText()
        {
            byte[] bytes = GetData();
            if (bytes == null || bytes.Length == 0)
                return "";
            return GetTextEncoder().GetString(bytes, 0, bytes.Length);
        }

        // The encoding the response's content type names in its character-set parameter, UTF-8
        // when it names none or one unknown here (with a warning).
        Encoding GetTextEncoder()
        {
            string contentType = GetContentType();
            if (string.IsNullOrEmpty(contentType))
                return Encoding.UTF8;
            int parameter = contentType.IndexOf(kCharsetParameter, StringComparison.OrdinalIgnoreCase);
            if (parameter < 0)
                return Encoding.UTF8;
            int equals = contentType.IndexOf('=', parameter);
            if (equals < 0)
                return Encoding.UTF8;
            // The value ends at the next parameter; a quoted value keeps its quotes up to there.
            string value = contentType.Substring(equals + 1);
            int end = value.IndexOf(';');
            if (end >= 0)
                value = value.Substring(0, end);
            value = value.Trim().Trim('\'', '"').Trim();
            try
            {
                return Encoding.GetEncoding(value);
            }
            catch (ArgumentException exception)
            {
                Debug.LogWarning(string.Format("The response's character set \"{0}\" is not supported ({1}); its text is decoded as UTF-8", value, exception.Message));
            }
            return Encoding.UTF8;
        }
    }

    // The download handler that collects the body in memory.
    [StructLayout(LayoutKind.Sequential)]
    public sealed partial class DownloadHandlerBuffer : DownloadHandler
    {
        public DownloadHandlerBuffer()
        {
            InternalCreateBuffer();
        }

        void InternalCreateBuffer()
        {
            m_Ptr = Create(this);
        }

        // A copy of everything received so far; empty when nothing was.
        protected override byte[] GetData()
        {
            return InternalGetData();
        }

        byte[] InternalGetData()
        {
            return InternalGetByteArray(this);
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

    // The judge of a server certificate; the engine makes the native handlers and asks the
    // managed object about a certificate's bytes through ValidateCertificateNative.
    [StructLayout(LayoutKind.Sequential)]
    public partial class CertificateHandler : IDisposable
    {
        internal IntPtr m_Ptr;

        protected CertificateHandler()
        {
        }

        ~CertificateHandler() { NativeOwnership.Release(ref m_Ptr, Release); }
        public void Dispose() { NativeOwnership.Release(ref m_Ptr, Release); GC.SuppressFinalize(this); }

        protected virtual bool ValidateCertificate(byte[] certificateData)
        {
            return false;
        }

        internal bool ValidateCertificateNative(byte[] certificateData)
        {
            return ValidateCertificate(certificateData);
        }
    }
}
