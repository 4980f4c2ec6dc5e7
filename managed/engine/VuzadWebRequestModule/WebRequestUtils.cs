using System;
using System.IO;
using System.Text;
using System.Text.RegularExpressions;
using VuzadEngine;

namespace VuzadEngineInternal
{
    // The URL forms a request takes: a script's text made absolute, redirect targets resolved
    // against the URL they came from, and percent-decoding.
    internal static class WebRequestUtils
    {
        const string kSchemeSeparator = "://";
        // The scheme whose path embeds another URL, kept as it is written.
        const string kEmbeddingScheme = "jar";
        const string kFileScheme = "file:";
        const string kFileUrlPrefix = "file://";

        // A dotted host name given without a scheme, with an optional port and path.
        static readonly Regex s_BareHost = new Regex(@"^([a-zA-Z0-9\-]+\.)+[a-zA-Z0-9\-]+(:[0-9]+)?(/.*)?$", RegexOptions.Compiled);

        // The engine's entry for redirects: the absolute URL a Location text names.
        internal static string RedirectTo(string baseUri, string redirectUri)
        {
            Uri redirect = redirectUri.Length > 0 && redirectUri[0] == '/' ? new Uri(redirectUri, UriKind.Relative) : new Uri(redirectUri, UriKind.RelativeOrAbsolute);
            if (redirect.IsAbsoluteUri)
                return redirect.AbsoluteUri;
            return new Uri(new Uri(baseUri, UriKind.Absolute), redirect).AbsoluteUri;
        }

        // A script's URL text as the request sends it: rooted paths and other relative texts
        // against the local base, bare host names with the base's scheme.
        internal static string NormalizeInitialUrl(string targetUrl, string localUrl)
        {
            if (string.IsNullOrEmpty(targetUrl))
                return "";
            Uri localBase = new Uri(localUrl, UriKind.Absolute);
            bool prependedProtocol = false;
            Uri target = null;
            UriFormatException formatError = null;
            if (targetUrl[0] == '/')
            {
                target = new Uri(localBase, targetUrl);
                prependedProtocol = true;
            }
            if (target == null && s_BareHost.IsMatch(targetUrl))
            {
                targetUrl = localBase.Scheme + kSchemeSeparator + targetUrl;
                prependedProtocol = true;
            }
            if (target == null && targetUrl[0] != '.')
            {
                try
                {
                    target = new Uri(targetUrl, UriKind.Absolute);
                }
                catch (UriFormatException exception)
                {
                    formatError = exception;
                }
            }
            if (target == null)
            {
                try
                {
                    target = new Uri(localBase, targetUrl);
                    prependedProtocol = true;
                }
                catch (UriFormatException)
                {
                    if (formatError != null)
                        throw formatError;
                    throw;
                }
            }
            return UriToRequestString(target, targetUrl, prependedProtocol);
        }

        internal static string UriToRequestString(Uri targetUri, string targetUrl, bool prependedProtocol)
        {
            if (targetUri.IsFile)
            {
                if (!targetUri.IsLoopback)
                    return targetUrl;
                string path = targetUri.AbsolutePath;
                if (path.Contains("%"))
                    path = URLDecode(path);
                if (path.Length == 0 || path[0] != '/')
                    path = "/" + path;
                return kFileUrlPrefix + path;
            }
            string scheme = targetUri.Scheme;
            if (!prependedProtocol && targetUrl.Length >= scheme.Length + 2 && targetUrl[scheme.Length + 1] != '/')
            {
                // An opaque URL: the scheme, ':' and no slashes.
                StringBuilder text = new StringBuilder(scheme, targetUrl.Length);
                text.Append(':');
                if (scheme == kEmbeddingScheme)
                {
                    string path = targetUri.AbsolutePath;
                    if (path.Contains("%"))
                        path = URLDecode(path);
                    if (path.StartsWith(kFileScheme + "/", StringComparison.Ordinal) && path.Length > 6 && path[6] != '/')
                    {
                        text.Append(kFileUrlPrefix);
                        text.Append(path.Substring(5));
                    }
                    else
                    {
                        text.Append(path);
                    }
                    return text.ToString();
                }
                text.Append(targetUri.PathAndQuery);
                text.Append(targetUri.Fragment);
                return text.ToString();
            }
            if (targetUrl.Contains("%"))
                return targetUrl;
            return targetUri.AbsoluteUri;
        }

        internal static string URLDecode(string encoded)
        {
            return Encoding.UTF8.GetString(UrlTranscoder.URLDecode(Encoding.UTF8.GetBytes(encoded)));
        }
    }

    // Escaping and unescaping of bytes for URLs ('%' and two hex digits, '+' for a space), with
    // the tables of the quoted-printable form beside them.
    internal static class UrlTranscoder
    {
        static readonly byte[] s_LowerHexChars;
        static readonly byte[] s_UpperHexChars;
        static readonly byte s_UrlEscapeChar = 37;
        static readonly byte[] s_UrlSpace = { 43 };
        internal static readonly byte[] s_DataSpace;
        static readonly byte[] s_UrlForbidden;
        internal static readonly byte s_QpEscapeChar = 61;
        internal static readonly byte[] s_QpSpace = { 95 };
        internal static readonly byte[] s_QpForbidden;

        static UrlTranscoder()
        {
            Encoding ascii = WebForm.DefaultEncoding;
            s_LowerHexChars = ascii.GetBytes("0123456789abcdef");
            s_UpperHexChars = ascii.GetBytes("0123456789ABCDEF");
            s_DataSpace = ascii.GetBytes("%20");
            s_UrlForbidden = ascii.GetBytes("@&;:<>=?\"'/\\!#%+$,{}|^[]`");
            s_QpForbidden = ascii.GetBytes("\"=_");
        }

        internal static byte[] URLEncode(byte[] toEncode)
        {
            return Encode(toEncode, s_UrlEscapeChar, s_UrlSpace, s_UrlForbidden, false);
        }

        internal static byte[] URLDecode(byte[] toDecode)
        {
            return Decode(toDecode, s_UrlEscapeChar, s_UrlSpace);
        }

        static byte[] Encode(byte[] input, byte escapeChar, byte[] space, byte[] forbidden, bool lowerHex)
        {
            using (MemoryStream output = new MemoryStream(input.Length * 2))
            {
                foreach (byte b in input)
                {
                    if (b == 32)
                    {
                        output.Write(space, 0, space.Length);
                    }
                    else if (b >= 32 && b <= 126 && !ByteArrayContains(forbidden, b))
                    {
                        output.WriteByte(b);
                    }
                    else
                    {
                        output.WriteByte(escapeChar);
                        output.Write(Byte2Hex(b, lowerHex ? s_LowerHexChars : s_UpperHexChars), 0, 2);
                    }
                }
                return output.ToArray();
            }
        }

        static byte[] Decode(byte[] input, byte escapeChar, byte[] space)
        {
            using (MemoryStream output = new MemoryStream(input.Length))
            {
                for (int i = 0; i < input.Length; ++i)
                {
                    if (ByteSubArrayEquals(input, i, space))
                    {
                        output.WriteByte(32);
                        i += space.Length - 1;
                    }
                    else if (i + 2 < input.Length && input[i] == escapeChar)
                    {
                        output.WriteByte(Hex2Byte(input, i + 1));
                        i += 2;
                    }
                    else
                    {
                        output.WriteByte(input[i]);
                    }
                }
                return output.ToArray();
            }
        }

        static bool ByteArrayContains(byte[] array, byte b)
        {
            return Array.IndexOf(array, b) >= 0;
        }

        static bool ByteSubArrayEquals(byte[] array, int index, byte[] comparand)
        {
            if (array.Length - index < comparand.Length)
                return false;
            for (int i = 0; i < comparand.Length; ++i)
                if (array[index + i] != comparand[i])
                    return false;
            return true;
        }

        static byte[] Byte2Hex(byte b, byte[] hexChars)
        {
            return new[] { hexChars[b >> 4], hexChars[b & 15] };
        }

        // '?' when either character is no hex digit.
        static byte Hex2Byte(byte[] input, int at)
        {
            int high = HexValue(input[at]), low = HexValue(input[at + 1]);
            return high < 0 || low < 0 ? (byte)63 : (byte)(high * 16 + low);
        }

        static int HexValue(byte c)
        {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return -1;
        }
    }
}

namespace VuzadEngine
{
    // The web form, of which only the text encoding of its fields is used here.
    public class WebForm
    {
        public static System.Text.Encoding DefaultEncoding
        {
            get { return System.Text.Encoding.ASCII; }
        }
    }
}
