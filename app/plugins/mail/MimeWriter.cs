using System;
using System.Globalization;
using System.IO;
using System.Net.Mime;
using System.Text;

namespace VuzadMail
{
    // Writes one mail as Internet message text (RFC 5322 header block, RFC 2045/2046 MIME body) into a text
    // output: the SMTP connection after DATA, or a pickup file. A writer serves one mail; its boundary
    // counter starts at 0.
    internal sealed class MimeWriter
    {
        const string kMixed = "multipart/mixed";
        const string kAlternative = "multipart/alternative";
        const string kRelated = "multipart/related";
        const string kPriorityField = "X-Priority";
        const int kQuotedPrintableLineLimit = 75;

        static readonly string[] s_PriorityValues = {"3 (Normal)", "5 (Lowest)", "1 (Highest)"};
        // Per level: the priority field once more, then the two further priority fields.
        static readonly string[][] s_PriorityHeaders = {
            null,
            new[] {"5", "non-urgent", "low"},
            new[] {"1", "urgent", "high"},
        };
        static readonly string[] s_PriorityHeaderNames = {kPriorityField, "Priority", "Importance"};

        readonly TextWriter m_Output;
        readonly bool m_Network;
        readonly Action m_CheckCancellation;
        readonly string m_MessageId;
        int m_BoundaryCounter;
        char[] m_Line = new char[256];

        // messageId: the Message-ID field's value, angle brackets included; null writes no such field.
        internal MimeWriter(TextWriter output, bool network, Action checkCancellation, string messageId)
        {
            m_Output = output;
            m_Network = network;
            m_CheckCancellation = checkCancellation;
            m_MessageId = messageId;
        }

        internal void WriteMail(OutgoingMail mail)
        {
            if (mail.From == null)
                throw new InvalidOperationException("The mail has no From address.");
            WriteHeader("Date", FormatDate(DateTime.Now));
            if (m_MessageId != null)
                WriteHeader("Message-ID", m_MessageId);
            WriteHeader("From", FormatAddress(mail.From));
            WriteHeader("To", FormatAddressList(mail.To));
            if (mail.Cc.Count > 0)
                WriteHeader("Cc", FormatAddressList(mail.Cc));
            WriteHeader("Subject", OutgoingMail.EncodeHeaderText(mail.Subject, mail.SubjectEncoding) ?? "");
            if (m_Network)
            {
                WriteHeader(kPriorityField, s_PriorityValues[PriorityIndex(mail)]);
                if (mail.Sender != null)
                    WriteHeader("Sender", FormatAddress(mail.Sender));
                if (mail.ReplyToList.Count > 0)
                    WriteHeader("Reply-To", FormatAddressList(mail.ReplyToList));
            }
            foreach (string name in mail.Headers.AllKeys)
            {
                string value = mail.Headers[name];
                WriteHeader(name, m_Network ? OutgoingMail.EncodeHeaderText(value, mail.HeadersEncoding) : value);
            }
            WritePriorityHeaders(mail);
            if (mail.Attachments.Count > 0)
                WriteMixedBody(mail);
            else
                WriteBodyWithoutAttachments(mail, null);
        }

        // Each line of the text followed by CR LF; over SMTP a line starting with a dot gets one more.
        internal void WriteText(string text)
        {
            if (string.IsNullOrEmpty(text))
            {
                m_Output.Write("\r\n");
                m_Output.Flush();
                return;
            }
            int start = 0;
            while (start < text.Length)
            {
                int end = text.IndexOfAny(s_LineBreaks, start);
                int next;
                if (end < 0)
                {
                    end = text.Length;
                    next = end;
                }
                else
                {
                    next = end + (text[end] == '\r' && end + 1 < text.Length && text[end + 1] == '\n' ? 2 : 1);
                }
                m_CheckCancellation();
                if (m_Network && end > start && text[start] == '.')
                    m_Output.Write('.');
                WriteChars(text, start, end - start);
                m_Output.Write("\r\n");
                start = next;
            }
            m_Output.Flush();
        }

        static readonly char[] s_LineBreaks = {'\r', '\n'};

        // Through one reused buffer: a large encoded part has a line every 76 characters.
        void WriteChars(string text, int start, int count)
        {
            if (m_Line.Length < count)
                m_Line = new char[count];
            text.CopyTo(start, m_Line, 0, count);
            m_Output.Write(m_Line, 0, count);
        }

        // A header field never carries a bare line break: each run of CR and LF in the value becomes a
        // fold (CR LF and a blank), so a value cannot start a field of its own.
        internal void WriteHeader(string name, string value)
        {
            CheckFieldName(name);
            WriteText(name + ": " + Fold(value));
        }

        static string Fold(string value)
        {
            if (value == null || value.IndexOfAny(s_LineBreaks) < 0)
                return value;
            var folded = new StringBuilder(value.Length + 8);
            for (int i = 0; i < value.Length; ++i)
            {
                if (value[i] != '\r' && value[i] != '\n')
                {
                    folded.Append(value[i]);
                    continue;
                }
                while (i + 1 < value.Length && (value[i + 1] == '\r' || value[i + 1] == '\n'))
                    ++i;
                folded.Append("\r\n ");
            }
            return folded.ToString();
        }

        // Field names are printable ASCII without a colon (RFC 5322).
        static void CheckFieldName(string name)
        {
            if (string.IsNullOrEmpty(name))
                throw new FormatException("A mail header has no name.");
            foreach (char c in name)
            {
                if (c <= 32 || c >= 127 || c == ':')
                    throw new FormatException("The mail header name \"" + name.Replace("\r", "\\r").Replace("\n", "\\n") + "\" is not a valid field name.");
            }
        }

        // RFC 5322 date-time with the zone offset as sign and four digits.
        internal static string FormatDate(DateTime time)
        {
            string text = time.ToString("ddd, dd MMM yyyy HH':'mm':'ss zzz", CultureInfo.InvariantCulture);
            return text.Remove(text.Length - 3, 1);
        }

        static int PriorityIndex(OutgoingMail mail)
        {
            int level = (int)mail.Priority;
            return level == 1 || level == 2 ? level : 0;
        }

        void WritePriorityHeaders(OutgoingMail mail)
        {
            string[] values = s_PriorityHeaders[PriorityIndex(mail)];
            if (values == null)
                return;
            for (int i = 0; i < values.Length; ++i)
                WriteHeader(s_PriorityHeaderNames[i], values[i]);
        }

        // "Name <user@host>", the display name always in UTF-8 (encoded when not ASCII); a bare address
        // without one.
        internal static string FormatAddress(MailboxAddress address)
        {
            if (string.IsNullOrEmpty(address.DisplayName))
                return address.Address;
            return OutgoingMail.EncodeHeaderText(address.DisplayName, OutgoingMail.Utf8NoMark) + " <" + address.Address + ">";
        }

        internal static string FormatAddressList(MailboxAddressList list)
        {
            var text = new StringBuilder();
            for (int i = 0; i < list.Count; ++i)
            {
                if (i > 0)
                    text.Append(MailboxAddressList.Separator);
                text.Append(FormatAddress(list[i]));
            }
            return text.ToString();
        }

        internal static string TransferEncodingToken(TransferEncodingKind kind)
        {
            switch (kind)
            {
                case TransferEncodingKind.QuotedPrintable:
                    return "quoted-printable";
                case TransferEncodingKind.Base64:
                    return "base64";
                case TransferEncodingKind.SevenBit:
                    return "7bit";
                default:
                    return "unknown";
            }
        }

        // RFC 2045 quoted-printable: bytes of 128 or more and '=' escaped, CR and LF kept, lines of at most
        // 75 characters before a soft break.
        internal static string QuotedPrintableEncode(byte[] bytes)
        {
            var text = new StringBuilder(bytes.Length + bytes.Length / 8);
            int count = 0;
            foreach (byte b in bytes)
            {
                if (b == '\r' || b == '\n')
                {
                    text.Append((char)b);
                    count = 0;
                    continue;
                }
                bool escape = b >= 128 || b == '=';
                int width = escape ? 3 : 1;
                count += width;
                if (count > kQuotedPrintableLineLimit)
                {
                    text.Append("=\r\n");
                    count = width;
                }
                if (escape)
                    text.Append('=').Append("0123456789ABCDEF"[b >> 4]).Append("0123456789ABCDEF"[b & 15]);
                else
                    text.Append((char)b);
            }
            return text.ToString();
        }

        internal string NewBoundary()
        {
            return string.Format(CultureInfo.InvariantCulture, "boundary_{0}_{1}", m_BoundaryCounter++, Guid.NewGuid().ToString("D"));
        }

        void WriteSimpleBody(OutgoingMail mail)
        {
            WriteHeader("Content-Type", mail.BodyContentType.ToString());
            TransferEncodingKind kind = mail.BodyTransferEncoding;
            if (kind != TransferEncodingKind.SevenBit)
                WriteHeader("Content-Transfer-Encoding", TransferEncodingToken(kind));
            WriteText("");
            if (kind == TransferEncodingKind.SevenBit || mail.Body == null)
                WriteText(mail.Body);
            else
                WriteText(Encode(kind, (mail.BodyEncoding ?? Encoding.ASCII).GetBytes(mail.Body)));
        }

        static string Encode(TransferEncodingKind kind, byte[] bytes)
        {
            if (kind == TransferEncodingKind.Base64)
                return Convert.ToBase64String(bytes, Base64FormattingOptions.InsertLineBreaks);
            return QuotedPrintableEncode(bytes);
        }

        // A part's content read whole from its start, so that a mail sent again carries it again.
        static byte[] ReadContent(MailPart part)
        {
            Stream stream = part.ContentStream;
            if (stream.CanSeek)
                stream.Position = 0;
            var bytes = new byte[stream.Length];
            int held = 0;
            while (held < bytes.Length)
            {
                int read = stream.Read(bytes, held, bytes.Length - held);
                if (read <= 0)
                    break;
                held += read;
            }
            if (held < bytes.Length)
                Array.Resize(ref bytes, held);
            return bytes;
        }

        void WritePartContent(MailPart part, bool inSection)
        {
            byte[] bytes = ReadContent(part);
            switch (part.TransferEncoding)
            {
                case TransferEncodingKind.QuotedPrintable:
                case TransferEncodingKind.Base64:
                    WriteText(Encode(part.TransferEncoding, bytes));
                    break;
                case TransferEncodingKind.SevenBit:
                    WriteText(Encoding.ASCII.GetString(bytes));
                    break;
                default:
                    if (!inSection)
                        WriteText(QuotedPrintableEncode(bytes));
                    else if ((int)part.TransferEncoding == -1)
                        WriteText(Encoding.ASCII.GetString(bytes));
                    break;
            }
        }

        void WriteSinglePart(MailPart part)
        {
            WriteHeader("Content-Type", part.PartContentType.ToString());
            if (part.TransferEncoding != TransferEncodingKind.SevenBit)
                WriteHeader("Content-Transfer-Encoding", TransferEncodingToken(part.TransferEncoding));
            WriteText("");
            WritePartContent(part, false);
        }

        void WriteBodyWithoutAttachments(OutgoingMail mail, string mixedBoundary)
        {
            if (mail.Body == null && mail.AlternativeBodies.Count == 1)
            {
                AlternativeBody only = mail.AlternativeBodies[0];
                if (mixedBoundary == null)
                {
                    WriteSinglePart(only);
                    return;
                }
                // Inside a mixed body the lone alternative is a section of its own.
                WritePartStart(mixedBoundary, only.PartContentType, only);
                WritePartContent(only, true);
                WriteText("");
            }
            else if (mail.AlternativeBodies.Count == 0)
            {
                WriteSimpleBody(mail);
            }
            else
            {
                WriteAlternatives(mail, mixedBoundary);
            }
        }

        string BodyMediaType(OutgoingMail mail)
        {
            return mail.BodyIsHtml ? OutgoingMail.HtmlMediaType : OutgoingMail.PlainTextMediaType;
        }

        void WriteMixedBody(OutgoingMail mail)
        {
            string boundary = NewBoundary();
            WriteHeader("Content-Type", MultipartType(kMixed, boundary).ToString());
            WriteText("");
            MailAttachment bodyPart = null;
            if (mail.AlternativeBodies.Count == 0)
            {
                bodyPart = MailAttachment.FromText(mail.Body, null, mail.BodyEncoding, BodyMediaType(mail));
                mail.Attachments.Insert(0, bodyPart);
            }
            else
            {
                WriteBodyWithoutAttachments(mail, boundary);
            }
            try
            {
                WriteAttachments(mail, boundary, bodyPart);
            }
            finally
            {
                if (bodyPart != null)
                {
                    mail.Attachments.Remove(bodyPart);
                    bodyPart.Dispose();
                }
            }
            WriteClosingDelimiter(boundary);
        }

        static ContentType MultipartType(string mediaType, string boundary)
        {
            var contentType = new ContentType(mediaType);
            contentType.Boundary = boundary;
            return contentType;
        }

        void WriteAttachments(OutgoingMail mail, string boundary, MailAttachment bodyPart)
        {
            foreach (MailAttachment attachment in mail.Attachments)
            {
                var contentType = new ContentType(attachment.PartContentType.ToString());
                string name = attachment.AttachmentName;
                if (!string.IsNullOrEmpty(name))
                {
                    contentType.Name = name;
                    if (attachment.NameEncoding != null)
                        contentType.CharSet = attachment.NameEncoding.WebName;
                    attachment.Disposition.FileName = name;
                }
                WriteText("--" + boundary);
                WriteContentId(attachment);
                WriteHeader("Content-Type", contentType.ToString());
                WriteHeader("Content-Transfer-Encoding", TransferEncodingToken(attachment.TransferEncoding));
                if (attachment != bodyPart)
                    WriteHeader("Content-Disposition", attachment.Disposition.ToString());
                WriteText("");
                WritePartContent(attachment, true);
                WriteText("");
            }
        }

        void WriteContentId(MailPart part)
        {
            if (!string.IsNullOrEmpty(part.ContentId))
                WriteHeader("Content-ID", "<" + part.ContentId + ">");
        }

        void WritePlainStart(string boundary, ContentType contentType)
        {
            WriteText("--" + boundary);
            WriteHeader("Content-Type", contentType.ToString());
            WriteText("");
        }

        void WritePartStart(string boundary, ContentType contentType, MailPart part)
        {
            WriteText("--" + boundary);
            WriteHeader("Content-Type", contentType.ToString());
            WriteHeader("Content-Transfer-Encoding", TransferEncodingToken(part.TransferEncoding));
            WriteContentId(part);
            WriteText("");
        }

        void WriteClosingDelimiter(string boundary)
        {
            WriteText("--" + boundary + "--");
            WriteText("");
        }

        void WriteAlternatives(OutgoingMail mail, string mixedBoundary)
        {
            string boundary = NewBoundary();
            ContentType nested = MultipartType(kAlternative, boundary);
            if (mixedBoundary == null)
            {
                WriteHeader("Content-Type", nested.ToString());
                WriteText("");
            }
            else
            {
                WritePlainStart(mixedBoundary, nested);
            }
            AlternativeBody bodyAlternative = null;
            if (mail.Body != null)
            {
                bodyAlternative = AlternativeBody.FromText(mail.Body, mail.BodyEncoding, BodyMediaType(mail));
                mail.AlternativeBodies.Insert(0, bodyAlternative);
            }
            try
            {
                foreach (AlternativeBody alternative in mail.AlternativeBodies)
                {
                    string related = null;
                    if (alternative.InlineResources.Count > 0)
                    {
                        related = NewBoundary();
                        ContentType relatedType = MultipartType(kRelated, related);
                        relatedType.Parameters["type"] = alternative.PartContentType.ToString();
                        WritePlainStart(boundary, relatedType);
                        WritePartStart(related, alternative.PartContentType, alternative);
                    }
                    else
                    {
                        WritePartStart(boundary, new ContentType(alternative.PartContentType.ToString()), alternative);
                    }
                    WritePartContent(alternative, true);
                    if (related != null)
                    {
                        foreach (InlineResource resource in alternative.InlineResources)
                        {
                            WritePartStart(related, resource.PartContentType, resource);
                            WritePartContent(resource, true);
                        }
                        WriteClosingDelimiter(related);
                    }
                    if (mixedBoundary == null)
                        WriteText("");
                }
            }
            finally
            {
                if (bodyAlternative != null)
                {
                    mail.AlternativeBodies.Remove(bodyAlternative);
                    bodyAlternative.Dispose();
                }
            }
            WriteClosingDelimiter(boundary);
        }
    }
}
