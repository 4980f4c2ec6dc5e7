using System;
using System.Collections.Specialized;
using System.Net.Mime;
using System.Text;

namespace VuzadMail
{
    // One mail before it is sent: addresses, subject, body, encodings, custom headers, priority and parts.
    // It owns its parts and disposes them with itself.
    public class OutgoingMail : IDisposable
    {
        internal const string PlainTextMediaType = "text/plain";
        internal const string HtmlMediaType = "text/html";
        const string kMimeVersionHeader = "MIME-Version";
        const string kMimeVersion = "1.0";

        static readonly char[] s_HexDigits = "0123456789ABCDEF".ToCharArray();
        static Encoding s_Utf8NoMark;

        readonly AlternativeBodyList m_AlternativeBodies = new AlternativeBodyList();
        readonly MailAttachmentList m_Attachments = new MailAttachmentList();
        readonly MailboxAddressList m_Bcc = new MailboxAddressList();
        readonly MailboxAddressList m_ReplyToList = new MailboxAddressList();
        readonly MailboxAddressList m_Cc = new MailboxAddressList();
        readonly MailboxAddressList m_To = new MailboxAddressList();
        readonly NameValueCollection m_Headers = new NameValueCollection();
        string m_Body;
        string m_Subject;

        public OutgoingMail()
        {
            m_Headers.Add(kMimeVersionHeader, kMimeVersion);
            HeadersEncoding = Utf8NoMark;
        }

        public OutgoingMail(MailboxAddress from, MailboxAddress to)
            : this()
        {
            if (from == null)
                throw new ArgumentNullException("from");
            if (to == null)
                throw new ArgumentNullException("to");
            From = from;
            m_To.Add(to);
        }

        public OutgoingMail(string from, string to)
            : this()
        {
            if (string.IsNullOrEmpty(from))
                throw new ArgumentNullException("from");
            if (string.IsNullOrEmpty(to))
                throw new ArgumentNullException("to");
            From = new MailboxAddress(from);
            foreach (string piece in to.Split(','))
                m_To.Add(new MailboxAddress(piece.Trim()));
        }

        public OutgoingMail(string from, string to, string subject, string body)
            : this(from, to)
        {
            Body = body;
            Subject = subject;
        }

        public AlternativeBodyList AlternativeBodies
        {
            get { return m_AlternativeBodies; }
        }

        public MailAttachmentList Attachments
        {
            get { return m_Attachments; }
        }

        public MailboxAddressList To
        {
            get { return m_To; }
        }

        public MailboxAddressList Cc
        {
            get { return m_Cc; }
        }

        public MailboxAddressList Bcc
        {
            get { return m_Bcc; }
        }

        public MailboxAddressList ReplyToList
        {
            get { return m_ReplyToList; }
        }

        public NameValueCollection Headers
        {
            get { return m_Headers; }
        }

        public MailboxAddress From { get; set; }

        public MailboxAddress Sender { get; set; }

        public PriorityLevel Priority { get; set; }

        public bool BodyIsHtml { get; set; }

        public Encoding BodyEncoding { get; set; }

        public Encoding SubjectEncoding { get; set; }

        public Encoding HeadersEncoding { get; set; }

        // Setting a text while no body encoding is chosen chooses one: UTF-8 for text with characters of
        // 128 or above, else ASCII. A chosen encoding stays for later texts.
        public string Body
        {
            get { return m_Body; }
            set
            {
                if (value != null && BodyEncoding == null)
                    BodyEncoding = GuessEncoding(value) ?? Encoding.ASCII;
                m_Body = value;
            }
        }

        // Setting a text while no subject encoding is chosen chooses UTF-8 for non-ASCII text.
        public string Subject
        {
            get { return m_Subject; }
            set
            {
                if (value != null && SubjectEncoding == null)
                    SubjectEncoding = GuessEncoding(value);
                m_Subject = value;
            }
        }

        public MailboxAddress ReplyTo
        {
            get { return m_ReplyToList.Count == 0 ? null : m_ReplyToList[0]; }
            set
            {
                m_ReplyToList.Clear();
                m_ReplyToList.Add(value);
            }
        }

        public ContentType BodyContentType
        {
            get
            {
                var contentType = new ContentType(BodyIsHtml ? HtmlMediaType : PlainTextMediaType);
                contentType.CharSet = (BodyEncoding ?? Encoding.ASCII).WebName;
                return contentType;
            }
        }

        public TransferEncodingKind BodyTransferEncoding
        {
            get { return GuessTransferEncoding(BodyEncoding ?? Encoding.ASCII); }
            set { throw new NotImplementedException("The body's transfer encoding follows its text encoding and cannot be set."); }
        }

        internal static Encoding Utf8NoMark
        {
            get
            {
                if (s_Utf8NoMark == null)
                    s_Utf8NoMark = new UTF8Encoding(false);
                return s_Utf8NoMark;
            }
        }

        // UTF-8 (no byte-order mark) for a text with a character of 128 or above; none for plain ASCII.
        public static Encoding GuessEncoding(string text)
        {
            foreach (char c in text)
            {
                if (c >= 128)
                    return Utf8NoMark;
            }
            return null;
        }

        // ASCII goes in seven bits, the Unicode forms in base64, any other chosen encoding quoted-printable.
        public static TransferEncodingKind GuessTransferEncoding(Encoding encoding)
        {
            if (encoding == null || encoding.Equals(Encoding.ASCII))
                return TransferEncodingKind.SevenBit;
            int codePage = encoding.CodePage;
            if (codePage == Encoding.UTF8.CodePage || codePage == Encoding.Unicode.CodePage || codePage == Encoding.UTF32.CodePage)
                return TransferEncodingKind.Base64;
            return TransferEncodingKind.QuotedPrintable;
        }

        // The text unchanged when it is ASCII (or the encoding is), else one RFC 2047 Q-encoded word
        // naming the encoding's charset (UTF-8 when none is given).
        public static string EncodeHeaderText(string text, Encoding encoding)
        {
            if (text == null)
                return null;
            if (encoding != null && encoding.Equals(Encoding.ASCII))
                return text;
            if (GuessEncoding(text) == null)
                return text;
            Encoding used = encoding ?? Utf8NoMark;
            return "=?" + used.WebName + "?Q?" + QEncodeBytes(used.GetBytes(text)) + "?=";
        }

        // Q encoding: bytes of 32 or less, of 127 or more, and '=', '?', '_' become =XX; a blank is =20.
        public static string QEncodeBytes(byte[] bytes)
        {
            var text = new StringBuilder(bytes.Length * 3);
            foreach (byte b in bytes)
            {
                if (b <= 32 || b >= 127 || b == '=' || b == '?' || b == '_')
                    text.Append('=').Append(s_HexDigits[b >> 4]).Append(s_HexDigits[b & 15]);
                else
                    text.Append((char)b);
            }
            return text.ToString();
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (!disposing)
                return;
            foreach (MailAttachment attachment in m_Attachments)
                attachment.Dispose();
            foreach (AlternativeBody body in m_AlternativeBodies)
                body.Dispose();
        }
    }
}
