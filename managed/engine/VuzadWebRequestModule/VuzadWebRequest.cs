using System;
using System.Globalization;
using System.Runtime.InteropServices;
using System.Text;
using VuzadEngineInternal;

namespace VuzadEngine.Networking
{
    // A web request: the managed object owns the creator's reference of its native request and
    // gives it back when disposed or collected; it owns the handlers attached to it unless a
    // script clears their dispose flags. The externs come from the internal-call table.
    [StructLayout(LayoutKind.Sequential)]
    public partial class VuzadWebRequest : IDisposable
    {
        internal IntPtr m_Ptr;
        internal DownloadHandler m_DownloadHandler;
        internal UploadHandler m_UploadHandler;
#pragma warning disable 0649
        // No operation of this module attaches a certificate handler or keeps the parsed URL.
        internal CertificateHandler m_CertificateHandler;
        internal Uri m_Uri;
#pragma warning restore 0649
        bool m_DisposeCertificateHandlerOnDispose;
        bool m_DisposeDownloadHandlerOnDispose;
        bool m_DisposeUploadHandlerOnDispose;

        public const string kHttpVerbGET = "GET";
        public const string kHttpVerbPOST = "POST";
        public const string kHttpVerbPUT = "PUT";
        public const string kHttpVerbHEAD = "HEAD";

        // Relative and host-only URLs are resolved against this base.
        internal const string kLocalBaseUrl = "http://localhost/";

        const string kMethodSentMessage = "The request's method cannot be changed: the request has already been sent";
        const string kUrlSentMessage = "The request's URL cannot be changed: the request has already been sent";
        const string kUploadHandlerSentMessage = "The request's upload handler cannot be changed: the request has already been sent";
        const string kDownloadHandlerSentMessage = "The request's download handler cannot be changed: the request has already been sent";

        public VuzadWebRequest()
        {
            m_Ptr = Create();
            InternalSetDefaults();
        }

        // The URL, the method and the two handlers are set in this order through their setters; one
        // that raises leaves a partly built request whose finaliser releases the native request.
        public VuzadWebRequest(string url, string method, DownloadHandler downloadHandler, UploadHandler uploadHandler)
        {
            m_Ptr = Create();
            InternalSetDefaults();
            this.url = url;
            this.method = method;
            this.downloadHandler = downloadHandler;
            this.uploadHandler = uploadHandler;
        }

        ~VuzadWebRequest()
        {
            DisposeHandlers();
            InternalDestroy();
        }

        public void Dispose()
        {
            DisposeHandlers();
            InternalDestroy();
            GC.SuppressFinalize(this);
        }

        internal void InternalSetDefaults()
        {
            m_DisposeDownloadHandlerOnDispose = true;
            m_DisposeUploadHandlerOnDispose = true;
            m_DisposeCertificateHandlerOnDispose = true;
        }

        public static VuzadWebRequest Get(string uri)
        {
            return new VuzadWebRequest(uri, kHttpVerbGET, new DownloadHandlerBuffer(), null);
        }

        public bool disposeCertificateHandlerOnDispose
        {
            get { return m_DisposeCertificateHandlerOnDispose; }
            set { m_DisposeCertificateHandlerOnDispose = value; }
        }

        public bool disposeDownloadHandlerOnDispose
        {
            get { return m_DisposeDownloadHandlerOnDispose; }
            set { m_DisposeDownloadHandlerOnDispose = value; }
        }

        public bool disposeUploadHandlerOnDispose
        {
            get { return m_DisposeUploadHandlerOnDispose; }
            set { m_DisposeUploadHandlerOnDispose = value; }
        }

        void InternalDestroy()
        {
            if (m_Ptr == IntPtr.Zero)
                return;
            Abort();
            Release();
            m_Ptr = IntPtr.Zero;
        }

        void DisposeHandlers()
        {
            if (m_DisposeDownloadHandlerOnDispose && m_DownloadHandler != null)
                m_DownloadHandler.Dispose();
            if (m_DisposeUploadHandlerOnDispose && m_UploadHandler != null)
                m_UploadHandler.Dispose();
            if (m_DisposeCertificateHandlerOnDispose && m_CertificateHandler != null)
                m_CertificateHandler.Dispose();
        }

        // The operation the native side made, told which request it runs; null when the request
        // was aborted before it was sent.
        public VuzadWebRequestAsyncOperation SendRequest()
        {
            VuzadWebRequestAsyncOperation operation = BeginWebRequest();
            if (operation != null)
                operation.webRequest = this;
            return operation;
        }

        // Standard verbs by their codes, whatever their case; any other verb upper-cased as a
        // custom one.
        public string method
        {
            set
            {
                if (string.IsNullOrEmpty(value))
                    throw new ArgumentException("A request's method cannot be null or empty");
                string verb = value.ToUpperInvariant();
                switch (verb)
                {
                    case kHttpVerbGET: InternalSetMethod(0); break;
                    case kHttpVerbPOST: InternalSetMethod(1); break;
                    case kHttpVerbPUT: InternalSetMethod(2); break;
                    case kHttpVerbHEAD: InternalSetMethod(3); break;
                    default: InternalSetCustomMethod(verb); break;
                }
            }
        }

        public string url
        {
            get { return GetUrl(); }
            set { InternalSetUrl(WebRequestUtils.NormalizeInitialUrl(value, kLocalBaseUrl)); }
        }

        public DownloadHandler downloadHandler
        {
            get { return m_DownloadHandler; }
            set { AttachHandler(ref m_DownloadHandler, value, kDownloadHandlerSentMessage, SetDownloadHandler); }
        }

        public UploadHandler uploadHandler
        {
            get { return m_UploadHandler; }
            set { AttachHandler(ref m_UploadHandler, value, kUploadHandlerSentMessage, SetUploadHandler); }
        }

        public CertificateHandler certificateHandler
        {
            get { return m_CertificateHandler; }
        }

        // Null unless the request ended with a network or an HTTP error.
        public string error
        {
            get
            {
                if (!isNetworkError && !isHttpError)
                    return null;
                if (isHttpError)
                    return HttpErrorText(responseCode);
                return GetWebErrorString(GetError());
            }
        }

        // The text of an HTTP error status, as the request and the legacy download class give it.
        internal static string HttpErrorText(long code)
        {
            return string.Format(CultureInfo.InvariantCulture, "HTTP/1.1 {0} {1}", code, GetHTTPStatusString(code));
        }

        public static string EscapeURL(string s, Encoding e)
        {
            if (s == null)
                return null;
            if (s == "")
                return "";
            if (e == null)
                return null;
            return e.GetString(UrlTranscoder.URLEncode(e.GetBytes(s)));
        }

        void InternalSetMethod(int methodType)
        {
            RefuseWhenSent(kMethodSentMessage);
            RaiseForError(SetMethod(methodType));
        }

        void InternalSetCustomMethod(string customMethodName)
        {
            RefuseWhenSent(kMethodSentMessage);
            RaiseForError(SetCustomMethod(customMethodName));
        }

        void InternalSetUrl(string url)
        {
            RefuseWhenSent(kUrlSentMessage);
            RaiseForError(SetUrl(url));
        }

        // The handler is kept only when the native request took it.
        void AttachHandler<T>(ref T field, T handler, string sentMessage, Func<T, int> attach)
            where T : class
        {
            RefuseWhenSent(sentMessage);
            RaiseForError(attach(handler));
            field = handler;
        }

        void RefuseWhenSent(string message)
        {
            if (!isModifiable)
                throw new InvalidOperationException(message);
        }

        static void RaiseForError(int code)
        {
            if (code != 0)
                throw new InvalidOperationException(GetWebErrorString(code));
        }
    }

    // The operation a script waits on while its request runs; made by the engine, told its
    // request by the request's send.
    [StructLayout(LayoutKind.Sequential)]
    public class VuzadWebRequestAsyncOperation : AsyncOperation
    {
        public VuzadWebRequest webRequest { get; internal set; }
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
