using System;
using System.IO;
using System.Net.Mime;
using System.Text;

namespace VuzadMail
{
    // Content of a mail part: a readable, seekable stream with its content type, content ID and transfer
    // encoding. The part owns its stream and closes it when disposed.
    public abstract class MailPart : IDisposable
    {
        const int kCopyBufferSize = 8192;

        string m_ContentId;
        ContentType m_ContentType;
        Stream m_ContentStream;
        TransferEncodingKind m_TransferEncoding = TransferEncodingKind.Base64;

        protected MailPart(string fileName)
        {
            m_ContentStream = OpenFile(fileName);
            m_ContentType = new ContentType();
            m_ContentType.MediaType = MimeTypeTable.LookupByFileName(fileName);
        }

        protected MailPart(string fileName, ContentType contentType)
        {
            if (contentType == null)
                throw new ArgumentNullException("contentType");
            m_ContentStream = OpenFile(fileName);
            m_ContentType = contentType;
        }

        protected MailPart(string fileName, string mediaType)
        {
            m_ContentStream = OpenFile(fileName);
            m_ContentType = new ContentType();
            m_ContentType.MediaType = mediaType;
        }

        protected MailPart(Stream contentStream)
        {
            m_ContentStream = CheckStream(contentStream);
            m_ContentType = new ContentType();
            m_ContentType.MediaType = MimeTypeTable.DefaultMediaType;
            m_ContentType.CharSet = null;
        }

        protected MailPart(Stream contentStream, string mediaType)
        {
            m_ContentStream = CheckStream(contentStream);
            m_ContentType = new ContentType();
            m_ContentType.MediaType = mediaType;
        }

        protected MailPart(Stream contentStream, ContentType contentType)
        {
            m_ContentStream = CheckStream(contentStream);
            if (contentType == null)
                throw new ArgumentNullException("contentType");
            m_ContentType = contentType;
        }

        // A copy holds the other's content from its current position in memory; both streams then
        // stand at position 0. The content-type value is shared.
        protected MailPart(MailPart other)
        {
            if (other == null)
                throw new ArgumentNullException("other");
            var copy = new MemoryStream();
            var buffer = new byte[kCopyBufferSize];
            int read;
            while ((read = other.m_ContentStream.Read(buffer, 0, buffer.Length)) > 0)
                copy.Write(buffer, 0, read);
            other.m_ContentStream.Position = 0;
            copy.Position = 0;
            m_ContentStream = copy;
            m_ContentType = other.m_ContentType;
            m_ContentId = other.m_ContentId;
            m_TransferEncoding = other.m_TransferEncoding;
        }

        public string ContentId
        {
            get { return m_ContentId; }
            set
            {
                if (value == null)
                    throw new ArgumentNullException("value");
                m_ContentId = value;
            }
        }

        public ContentType PartContentType
        {
            get { return m_ContentType; }
        }

        public Stream ContentStream
        {
            get { return m_ContentStream; }
        }

        public TransferEncodingKind TransferEncoding
        {
            get { return m_TransferEncoding; }
            set { m_TransferEncoding = value; }
        }

        public void Dispose()
        {
            Dispose(true);
            GC.SuppressFinalize(this);
        }

        protected virtual void Dispose(bool disposing)
        {
            if (disposing)
                m_ContentStream.Close();
        }

        static Stream OpenFile(string fileName)
        {
            if (fileName == null)
                throw new ArgumentNullException("fileName");
            return new FileStream(fileName, FileMode.Open, FileAccess.Read, FileShare.Read);
        }

        static Stream CheckStream(Stream contentStream)
        {
            if (contentStream == null)
                throw new ArgumentNullException("contentStream");
            return contentStream;
        }

        internal static MemoryStream WriteText(string content, Encoding encoding)
        {
            if (content == null)
                throw new ArgumentNullException("content");
            var stream = new MemoryStream();
            var writer = encoding == null ? new StreamWriter(stream) : new StreamWriter(stream, encoding);
            writer.Write(content);
            writer.Flush();
            stream.Position = 0;
            return stream;
        }

        internal static MemoryStream EncodeText(string content, Encoding encoding)
        {
            if (content == null)
                throw new ArgumentNullException("content");
            return new MemoryStream(encoding.GetBytes(content));
        }
    }

    // A file or stream sent as an attachment, with its disposition and optional name encoding.
    public class MailAttachment : MailPart
    {
        ContentDisposition m_Disposition = new ContentDisposition();

        public MailAttachment(string fileName)
            : base(fileName)
        {
            AttachmentName = Path.GetFileName(fileName);
        }

        public MailAttachment(string fileName, string mediaType)
            : base(fileName, mediaType)
        {
            AttachmentName = Path.GetFileName(fileName);
        }

        public MailAttachment(string fileName, ContentType contentType)
            : base(fileName, contentType)
        {
            AttachmentName = Path.GetFileName(fileName);
        }

        public MailAttachment(Stream contentStream, string name)
            : base(contentStream)
        {
            AttachmentName = name;
        }

        public MailAttachment(Stream contentStream, string name, string mediaType)
            : base(contentStream, mediaType)
        {
            AttachmentName = name;
        }

        public MailAttachment(Stream contentStream, ContentType contentType)
            : base(contentStream, contentType)
        {
        }

        public MailAttachment(MailAttachment other)
            : base(other)
        {
        }

        public ContentDisposition Disposition
        {
            get { return m_Disposition; }
        }

        public Encoding NameEncoding { get; set; }

        // The name parameter of the content type.
        public string AttachmentName
        {
            get { return PartContentType.Name; }
            set { PartContentType.Name = value; }
        }

        // Text written in UTF-8 (no byte-order mark), sent quoted-printable.
        public static MailAttachment FromText(string content, ContentType contentType)
        {
            var attachment = new MailAttachment(WriteText(content, null), contentType);
            attachment.TransferEncoding = TransferEncodingKind.QuotedPrintable;
            return attachment;
        }

        public static MailAttachment FromText(string content, string name)
        {
            var attachment = new MailAttachment(WriteText(content, null), new ContentType(OutgoingMail.PlainTextMediaType));
            attachment.AttachmentName = name;
            attachment.TransferEncoding = TransferEncodingKind.QuotedPrintable;
            return attachment;
        }

        // Text in the given encoding (UTF-8 when none), with that charset and the transfer encoding it suits.
        public static MailAttachment FromText(string content, string name, Encoding encoding, string mediaType)
        {
            Encoding used = encoding ?? OutgoingMail.Utf8NoMark;
            var attachment = new MailAttachment(WriteText(content, used), name, mediaType);
            attachment.PartContentType.CharSet = used.WebName;
            attachment.TransferEncoding = OutgoingMail.GuessTransferEncoding(used);
            return attachment;
        }
    }

    // Another representation of the body (such as HTML), with the resources embedded in it.
    public class AlternativeBody : MailPart
    {
        readonly InlineResourceList m_InlineResources = new InlineResourceList();

        public AlternativeBody(string fileName)
            : base(fileName)
        {
        }

        public AlternativeBody(string fileName, ContentType contentType)
            : base(fileName, contentType)
        {
        }

        public AlternativeBody(string fileName, string mediaType)
            : base(fileName, mediaType)
        {
        }

        public AlternativeBody(Stream contentStream)
            : base(contentStream)
        {
        }

        public AlternativeBody(Stream contentStream, string mediaType)
            : base(contentStream, mediaType)
        {
        }

        public AlternativeBody(Stream contentStream, ContentType contentType)
            : base(contentStream, contentType)
        {
        }

        public Uri BaseUri { get; set; }

        public InlineResourceList InlineResources
        {
            get { return m_InlineResources; }
        }

        public static AlternativeBody FromText(string content)
        {
            return QuotedPrintable(new AlternativeBody(EncodeText(content, OutgoingMail.Utf8NoMark)));
        }

        // The text in the encoding the value's charset names, UTF-8 when it names none.
        public static AlternativeBody FromText(string content, ContentType contentType)
        {
            if (contentType == null)
                throw new ArgumentNullException("contentType");
            Encoding encoding = string.IsNullOrEmpty(contentType.CharSet) ? OutgoingMail.Utf8NoMark : Encoding.GetEncoding(contentType.CharSet);
            return QuotedPrintable(new AlternativeBody(EncodeText(content, encoding), contentType));
        }

        public static AlternativeBody FromText(string content, Encoding encoding, string mediaType)
        {
            Encoding used = encoding ?? OutgoingMail.Utf8NoMark;
            MemoryStream stream = EncodeText(content, used);
            var contentType = new ContentType();
            contentType.MediaType = mediaType;
            contentType.CharSet = used.WebName;
            return QuotedPrintable(new AlternativeBody(stream, contentType));
        }

        static AlternativeBody QuotedPrintable(AlternativeBody body)
        {
            body.TransferEncoding = TransferEncodingKind.QuotedPrintable;
            return body;
        }

        protected override void Dispose(bool disposing)
        {
            if (disposing)
            {
                foreach (InlineResource resource in m_InlineResources)
                    resource.Dispose();
            }
            base.Dispose(disposing);
        }
    }

    // Content embedded in an alternative body and referenced by its content ID.
    public class InlineResource : MailPart
    {
        public InlineResource(string fileName)
            : base(fileName)
        {
        }

        public InlineResource(string fileName, ContentType contentType)
            : base(fileName, contentType)
        {
        }

        public InlineResource(string fileName, string mediaType)
            : base(fileName, mediaType)
        {
        }

        public InlineResource(Stream contentStream)
            : base(contentStream)
        {
        }

        public InlineResource(Stream contentStream, string mediaType)
            : base(contentStream, mediaType)
        {
        }

        public InlineResource(Stream contentStream, ContentType contentType)
            : base(contentStream, contentType)
        {
        }

        public Uri ContentLink { get; set; }

        public static InlineResource FromText(string content)
        {
            return QuotedPrintable(new InlineResource(EncodeText(content, Encoding.Default)));
        }

        public static InlineResource FromText(string content, ContentType contentType)
        {
            return QuotedPrintable(new InlineResource(EncodeText(content, Encoding.Default), contentType));
        }

        public static InlineResource FromText(string content, Encoding encoding, string mediaType)
        {
            if (encoding == null)
                throw new ArgumentNullException("encoding");
            return QuotedPrintable(new InlineResource(EncodeText(content, encoding), mediaType));
        }

        static InlineResource QuotedPrintable(InlineResource resource)
        {
            resource.TransferEncoding = TransferEncodingKind.QuotedPrintable;
            return resource;
        }
    }

    // Disposing the attachment list disposes its attachments.
    public sealed class MailAttachmentList : MailList<MailAttachment>, IDisposable
    {
        public void Dispose()
        {
            foreach (MailAttachment attachment in this)
                attachment.Dispose();
        }
    }

    // Disposing leaves the alternative bodies alone.
    public sealed class AlternativeBodyList : MailList<AlternativeBody>, IDisposable
    {
        public void Dispose()
        {
        }
    }

    // Disposing leaves the resources alone.
    public sealed class InlineResourceList : MailList<InlineResource>, IDisposable
    {
        public void Dispose()
        {
        }
    }
}
