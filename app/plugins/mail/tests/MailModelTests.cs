using System;
using System.IO;
using System.Linq;
using System.Net.Mime;
using System.Text;
using VuzadTesting;

namespace VuzadMail.Tests
{
    static class MailModelTests
    {
        [Test]
        static void AddressFormsParseAlike()
        {
            var cases = new[] {
                new {Text = "Ann Lee <ann@example.com>", Name = "Ann Lee", Form = "\"Ann Lee\" <ann@example.com>"},
                new {Text = "\"Ann Lee\" <ann@example.com>", Name = "Ann Lee", Form = "\"Ann Lee\" <ann@example.com>"},
                new {Text = "  \" Ann Lee \"   <  ann@example.com > trailing", Name = "Ann Lee", Form = "\"Ann Lee\" <ann@example.com>"},
                new {Text = "<ann@example.com>", Name = "", Form = "ann@example.com"},
                new {Text = "ann@example.com", Name = "", Form = "ann@example.com"},
            };
            foreach (var row in cases)
            {
                var address = new MailboxAddress(row.Text);
                Check.Equal("ann@example.com", address.Address, row.Text + " address");
                Check.Equal(row.Name, address.DisplayName, row.Text + " display name");
                Check.Equal("ann", address.User, row.Text + " user");
                Check.Equal("example.com", address.Host, row.Text + " host");
                Check.Equal(row.Form, address.ToString(), row.Text + " text form");
            }
            var given = new MailboxAddress("Other <ann@example.com>", " Given Name ", Encoding.UTF8);
            Check.Equal("Given Name", given.DisplayName, "a given display name wins");
            Check.True(new MailboxAddress("ANN@example.COM").Equals(new MailboxAddress("ann@example.com")), "equal ignoring case");
            Check.Equal(new MailboxAddress("ANN@example.COM").GetHashCode(), new MailboxAddress("ann@example.com").GetHashCode(), "equal hashes");
        }

        [Test]
        static void MalformedAddressesAreRefused()
        {
            foreach (string text in new[] {"ann@ex@ample.com", "@example.com", "ann@", "Ann <ann@example.com", "Ann <", "ann\n@example.com", "ann@exa\rmple.com",
                                           "x\"Ann\" <ann@example.com>", "\"", "ann", "<>"})
                Check.Throws<FormatException>(() => new MailboxAddress(text), "\"" + text + "\"");
            Check.Throws<ArgumentNullException>(() => new MailboxAddress(null), "null");
            Check.Throws<ArgumentException>(() => new MailboxAddress(""), "empty");

            var list = new MailboxAddressList();
            Check.Throws<ArgumentException>(() => list.Add("ann@example.com,,bob@example.com"), "empty piece");
            Check.Equal(1, list.Count, "pieces before it stay");
            Check.Throws<ArgumentNullException>(() => list.Add((MailboxAddress)null), "null entry");
            Check.Throws<ArgumentNullException>(() => list.Insert(0, null), "null insert");
            list.Add("carl@example.com, Dee <dee@example.com>");
            Check.Equal("ann@example.com,carl@example.com,\"Dee\" <dee@example.com>", list.ToString(), "list text form");
        }

        [Test]
        static void BodyAndSubjectEncodingsAreGuessedOnce()
        {
            var fresh = new OutgoingMail();
            Check.Equal(TransferEncodingKind.SevenBit, fresh.BodyTransferEncoding, "unset body");
            Check.Equal("text/plain; charset=us-ascii", fresh.BodyContentType.ToString(), "unset body type");
            Check.Equal("1.0", fresh.Headers["MIME-Version"], "the MIME version header");

            var ascii = new OutgoingMail();
            ascii.Body = "plain";
            Check.Equal(Encoding.ASCII, ascii.BodyEncoding, "ASCII body");
            Check.Equal(TransferEncodingKind.SevenBit, ascii.BodyTransferEncoding, "ASCII transfer");

            var accented = new OutgoingMail();
            accented.Body = "café";
            accented.Body = "plain later";
            Check.Equal(65001, accented.BodyEncoding.CodePage, "UTF-8 kept");
            Check.Equal(0, accented.BodyEncoding.GetPreamble().Length, "without byte-order mark");
            Check.Equal(TransferEncodingKind.Base64, accented.BodyTransferEncoding, "Base64");
            accented.BodyIsHtml = true;
            Check.Equal("text/html; charset=utf-8", accented.BodyContentType.ToString(), "HTML type");
            Check.Throws<NotImplementedException>(() => accented.BodyTransferEncoding = TransferEncodingKind.Base64, "transfer encoding is read only");

            var subject = new OutgoingMail();
            subject.Subject = "plain";
            Check.Equal(null, subject.SubjectEncoding, "ASCII subject leaves it unset");
            subject.Subject = "Grüße";
            Check.Equal(65001, subject.SubjectEncoding.CodePage, "accented subject");

            Check.Equal(TransferEncodingKind.Base64, OutgoingMail.GuessTransferEncoding(Encoding.Unicode), "UTF-16");
            Check.Equal(TransferEncodingKind.Base64, OutgoingMail.GuessTransferEncoding(Encoding.UTF32), "UTF-32");
            Check.Equal(TransferEncodingKind.QuotedPrintable, OutgoingMail.GuessTransferEncoding(Encoding.GetEncoding("iso-8859-1")), "single byte");
        }

        [Test]
        static void ConstructorsSplitRecipientsAndRefuseMissingAddresses()
        {
            var mail = new OutgoingMail("ann@example.com", "bob@example.com, Carl <carl@example.com>", "Hi", "Body");
            Check.Sequence(new[] {"bob@example.com", "carl@example.com"}, mail.To.Select(a => a.Address), "two recipients");
            Check.Equal("Hi", mail.Subject, "subject");
            Check.Throws<ArgumentNullException>(() => new OutgoingMail("", "bob@example.com"), "no from");
            Check.Throws<ArgumentNullException>(() => new OutgoingMail("ann@example.com", null), "no to");
            Check.Throws<ArgumentNullException>(() => new OutgoingMail(null, new MailboxAddress("b@c.d")), "no from address");
            mail.ReplyTo = new MailboxAddress("r@example.com");
            mail.ReplyTo = new MailboxAddress("s@example.com");
            Check.Equal(1, mail.ReplyToList.Count, "ReplyTo replaces the list");
        }

        [Test]
        static void PartsCopyOwnAndDisposeTheirStreams()
        {
            var source = new MemoryStream(Encoding.ASCII.GetBytes("first half|second half"));
            var original = new MailAttachment(source, "notes.txt", "text/plain");
            original.ContentId = "cid1";
            original.TransferEncoding = TransferEncodingKind.QuotedPrintable;
            source.Position = 11;
            var copy = new MailAttachment(original);
            Check.Equal("second half", new StreamReader(copy.ContentStream).ReadToEnd(), "the unread half");
            copy.ContentStream.Position = 0;
            Check.Equal(0L, source.Position, "the original rewound");
            Check.True(copy.PartContentType == original.PartContentType && copy.AttachmentName == "notes.txt", "shared content type with the name");
            Check.True(copy.ContentId == "cid1" && copy.TransferEncoding == TransferEncodingKind.QuotedPrintable, "ID and encoding copied");
            Check.Throws<ArgumentNullException>(() => original.ContentId = null, "null content ID");
            Check.Throws<ArgumentNullException>(() => new MailAttachment((Stream)null, "x"), "null stream");
            Check.Throws<ArgumentNullException>(() => new MailAttachment((string)null), "null path");
            Check.Throws<ArgumentNullException>(() => new MailAttachment(new MemoryStream(), (ContentType)null), "null content type");
            Check.Throws<FormatException>(() => new MailAttachment(new MemoryStream(), "x", "not a media type"), "bad media type");

            string file = Path.Combine(TestFixtures.NewFolder("parts"), "picture.JPG");
            File.WriteAllBytes(file, new byte[] {1});
            var fromFile = new MailAttachment(file);
            Check.Equal("image/jpeg", fromFile.PartContentType.MediaType, "media type from the extension");
            Check.Equal("picture.JPG", fromFile.AttachmentName, "name from the path");
            Check.Equal("attachment", fromFile.Disposition.DispositionType, "disposition");
            Check.Equal(TransferEncodingKind.Base64, fromFile.TransferEncoding, "default transfer encoding");
            var fromStream = new InlineResource(new MemoryStream());
            Check.Equal("application/octet-stream", fromStream.PartContentType.ToString(), "default media type without charset");

            var mail = new OutgoingMail();
            var html = AlternativeBody.FromText("<p/>", Encoding.UTF8, "text/html");
            var resource = InlineResource.FromText("x", Encoding.ASCII, "text/css");
            html.InlineResources.Add(resource);
            mail.AlternativeBodies.Add(html);
            mail.Attachments.Add(fromFile);
            mail.Attachments.Add(original);
            mail.Dispose();
            foreach (MailPart part in new MailPart[] {fromFile, original, html, resource})
                Check.True(!part.ContentStream.CanRead, part.GetType().Name + " stream closed");
            Check.Equal("text/html; charset=utf-8", html.PartContentType.ToString(), "alternative factory type");
            Check.Equal("text/css", resource.PartContentType.ToString(), "resource factory type without charset");
            Check.Throws<ArgumentNullException>(() => InlineResource.FromText("x", null, "text/css"), "resource factory needs an encoding");
            Check.Throws<ArgumentNullException>(() => MailAttachment.FromText(null, "x"), "factory refuses null text");
        }

        [Test]
        static void AttachmentFactoriesChooseCharsetAndTransferEncoding()
        {
            MailAttachment latin = MailAttachment.FromText("café", "menu.txt", Encoding.GetEncoding("iso-8859-1"), "text/plain");
            Check.Equal("iso-8859-1", latin.PartContentType.CharSet, "charset");
            Check.Equal(TransferEncodingKind.QuotedPrintable, latin.TransferEncoding, "quoted-printable for a single-byte encoding");
            Check.Equal(4L, latin.ContentStream.Length, "written in that encoding");
            MailAttachment named = MailAttachment.FromText("é", "n.txt");
            Check.True(named.PartContentType.MediaType == "text/plain" && named.AttachmentName == "n.txt", "plain text with the name");
            Check.Equal(2L, named.ContentStream.Length, "UTF-8 without byte-order mark");
            Check.Equal(TransferEncodingKind.QuotedPrintable, named.TransferEncoding, "quoted-printable");
            AlternativeBody byType = AlternativeBody.FromText("é", new ContentType("text/plain; charset=utf-16"));
            Check.Equal(2L, byType.ContentStream.Length, "bytes in the value's charset");
        }

        [Test]
        static void MimeTypeTableLooksUpTheLastExtension()
        {
            var cases = new[] {
                new {Name = "photo.png", Type = "image/png"},
                new {Name = "PHOTO.PnG", Type = "image/png"},
                new {Name = "archive.tar.gz", Type = "application/gzip"},
                new {Name = "notes.gz.txt", Type = "text/plain"},
                new {Name = "/home/ann/page.HTML", Type = "text/html"},
                new {Name = "README", Type = "application/octet-stream"},
                new {Name = "ends.with.", Type = "application/octet-stream"},
                new {Name = "file.unknownext", Type = "application/octet-stream"},
                new {Name = "/tmp/folder.d/file", Type = "application/octet-stream"},
            };
            foreach (var row in cases)
                Check.Equal(row.Type, MimeTypeTable.LookupByFileName(row.Name), row.Name);
            var values = MimeTypeTable.MediaTypes.Cast<string>().ToList();
            Check.Equal(422, MimeTypeTable.RowCount, "rows");
            Check.Equal(290, values.Distinct().Count(), "media types");
            Check.Equal(18, values.Count(v => v == "text/plain"), "plain-text rows");
            Check.Equal(6, values.Count(v => v == "text/html"), "HTML rows");
            Check.True(!values.Contains(MimeTypeTable.DefaultMediaType), "the default is not a value");
        }
    }
}
