using System;
using System.Text;
using VuzadEngine.Networking;

namespace VuzadEngine
{
    // The legacy one-shot download: a GET request sent at construction, waited on by yielding
    // the object in a coroutine, read through the request without keeping anything of its own.
    public class WWW : CustomYieldInstruction, IDisposable
    {
        const string kFileScheme = "file://";

        VuzadWebRequest m_Request;

        public WWW(string url)
        {
            m_Request = VuzadWebRequest.Get(url);
            m_Request.SendRequest();
        }

        public static string EscapeURL(string s)
        {
            return EscapeURL(s, Encoding.UTF8);
        }

        public static string EscapeURL(string s, Encoding e)
        {
            return VuzadWebRequest.EscapeURL(s, e);
        }

        public override bool keepWaiting
        {
            get { return m_Request != null && !m_Request.isDone; }
        }

        public string url
        {
            get { return m_Request.url; }
        }

        // Null until the request is done, and for a finished request without an error status.
        public string error
        {
            get
            {
                if (!m_Request.isDone)
                    return null;
                if (m_Request.isNetworkError)
                    return m_Request.error;
                if (m_Request.responseCode >= 400)
                    return VuzadWebRequest.HttpErrorText(m_Request.responseCode);
                return null;
            }
        }

        // The body as text, also of an error status; empty before a remote download is done and
        // after a network error.
        public string text
        {
            get
            {
                DownloadHandler handler = FinishedHandler();
                return handler != null ? handler.text : "";
            }
        }

        // The body's bytes, on the same terms as its text.
        public byte[] bytes
        {
            get
            {
                DownloadHandler handler = FinishedHandler();
                byte[] data = handler != null ? handler.data : null;
                return data ?? new byte[0];
            }
        }

        public void LoadImageIntoTexture(Texture2D texture)
        {
            if (!WaitForLocalCompletion())
                return;
            if (m_Request.isNetworkError)
            {
                Debug.LogError("The image cannot be loaded: its download failed (" + m_Request.error + ")");
                return;
            }
            DownloadHandler handler = m_Request.downloadHandler;
            if (handler == null)
            {
                Debug.LogError("The image cannot be loaded: the download has no handler (an internal error)");
                return;
            }
            ImageConversion.LoadImage(texture, handler.data, false);
        }

        public void Dispose()
        {
            if (m_Request == null)
                return;
            m_Request.Dispose();
            m_Request = null;
        }

        // The download handler of a request that finished without a network error, null otherwise.
        DownloadHandler FinishedHandler()
        {
            if (!WaitForLocalCompletion() || m_Request.isNetworkError)
                return null;
            return m_Request.downloadHandler;
        }

        // A local file is waited for here (its read ends on the background jobs); a remote download
        // read before it is done is an error of the script.
        bool WaitForLocalCompletion()
        {
            if (m_Request.isDone)
                return true;
            string address = m_Request.url;
            if (address.StartsWith(kFileScheme, StringComparison.OrdinalIgnoreCase))
            {
                while (!m_Request.isDone)
                {
                }
                return true;
            }
            Debug.LogError("The data of \"" + address + "\" were read before its download finished: wait for the download (yield the WWW object) before reading them");
            return false;
        }
    }
}
