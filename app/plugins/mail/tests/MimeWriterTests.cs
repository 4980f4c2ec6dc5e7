using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Net.Mime;
using System.Text;
using VuzadTesting;

namespace VuzadMail.Tests
{
    static class MimeWriterTests
    {
        // The mail written into a pickup folder: the file's path.
        static string WritePickup(OutgoingMail mail)
        {
            var client = new SmtpMailClient();
            client.DeliveryMethod = DeliveryMethod.PickupDirectory;
            client.PickupDirectory = TestFixtures.NewFolder("pickup");
            client.Send(mail);
            return Directory.GetFiles(client.PickupDirectory).Single();
        }

        // The mail data as the scripted server received it over SMTP, from after DATA to the final dot.
        static string WriteNetwork(OutgoingMail mail)
        {
            using (var server = new ScriptedServer(null))
            {
                new SmtpMailClient("127.0.0.1", server.Port).Send(mail);
                string received = server.Received;
                int start = received.IndexOf("DATA\r\n", StringComparison.Ordinal) + 6;
                int end = received.IndexOf("\r\n.\r\n", start, StringComparison.Ordinal) + 2;
                return received.Substring(start, end - start);
            }
        }

        static string SaveNetwork(OutgoingMail mail)
        {
            string path = Path.Combine(TestFixtures.NewFolder("network"), "mail.eml");
            File.WriteAllText(path, WriteNetwork(mail));
            return path;
        }

        static OutgoingMail Mail(string body)
        {
            return new OutgoingMail("ann@example.com", "bob@example.com", "Subject", body);
        }

        static string[] Lines(string text)
        {
            return text.Split(new[] {"\r\n"}, StringSplitOptions.None);
        }

        // The hexadecimal bytes of a text as Python decodes a payload: line breaks as LF.
        static string Hex(string text, Encoding encoding)
        {
            text = text.Replace("\r\n", "\n");
            return BitConverter.ToString(encoding.GetBytes(text)).Replace("-", "").ToLowerInvariant();
        }

        [Test]
        static void DotLinesAreStuffedOnTheWireOnly()
        {
            const string body = "first\r\n.hidden line\r\n..two dots\r\nlast";
            string wire = WriteNetwork(Mail(body));
            Check.True(wire.Contains("\r\n..hidden line\r\n...two dots\r\n"), "stuffed over SMTP: " + wire);
            string file = File.ReadAllText(WritePickup(Mail(body)));
            Check.True(file.Contains("\r\n.hidden line\r\n..two dots\r\n"), "unchanged in a pickup file: " + file);
            foreach (string path in new[] {SaveNetwork(Mail(body)), WritePickup(Mail(body))})
            {
                List<string> parsed = TestFixtures.ParseMail(path);
                if (path.EndsWith("mail.eml"))
                    continue;
                Check.True(parsed.Contains("payload " + Hex(body + "\r\n", Encoding.ASCII)), "the pickup body reads back");
            }
        }

        [Test]
        static void QuotedPrintableBreaksAt75AndEscapesEquals()
        {
            string[] lines = Lines(MimeWriter.QuotedPrintableEncode(Encoding.ASCII.GetBytes(new string('a', 200))));
            Check.Sequence(new[] {new string('a', 75) + "=", new string('a', 75) + "=", new string('a', 50)}, lines, "200 letters");
            Check.Equal("x=3Dy =C3=A9\r\n\tend ", MimeWriter.QuotedPrintableEncode(Encoding.UTF8.GetBytes("x=y é\r\n\tend ")), "escapes, breaks and blanks");
            Check.Equal(new string('a', 74) + "=\r\n=3D", MimeWriter.QuotedPrintableEncode(Encoding.ASCII.GetBytes(new string('a', 74) + "=")), "an escape does not split");

            // A body in a chosen single-byte encoding goes quoted-printable and reads back.
            OutgoingMail mail = new OutgoingMail("ann@example.com", "bob@example.com");
            mail.BodyEncoding = Encoding.GetEncoding("iso-8859-1");
            string body = new string('b', 200) + " = café";
            mail.Body = body;
            string path = WritePickup(mail);
            Check.True(File.ReadAllText(path).Contains("\r\n" + new string('b', 75) + "=\r\n"), "soft breaks in the file");
            List<string> parsed = TestFixtures.ParseMail(path);
            Check.True(parsed.Contains("cte quoted-printable") && parsed.Contains("payload " + Hex(body + "\r\n", mail.BodyEncoding)), string.Join("\n", parsed));
        }

        [Test]
        static void HeaderTextIsQEncodedOnlyWhenNotAscii()
        {
            Check.Equal("Plain subject", OutgoingMail.EncodeHeaderText("Plain subject", Encoding.UTF8), "ASCII unchanged");
            Check.Equal("=?utf-8?Q?Gr=C3=BC=C3=9Fe=20an=20alle=3F=5Fx=3D1?=", OutgoingMail.EncodeHeaderText("Grüße an alle?_x=1", new UTF8Encoding(false)), "one Q word");
            Check.Equal(null, OutgoingMail.EncodeHeaderText(null, Encoding.UTF8), "null");

            var mail = new OutgoingMail("Jörg Öz <jorg@example.com>", "Ann Lee <ann@example.com>, carl@example.com", "Grüße an alle", "Hallo");
            mail.Cc.Add(new MailboxAddress("dee@example.com", "Dee"));
            mail.Headers.Add("X-Note", "Über");
            string wire = WriteNetwork(mail);
            Check.True(wire.Contains("\r\nSubject: =?utf-8?Q?Gr=C3=BC=C3=9Fe=20an=20alle?=\r\n"), "subject word: " + wire);
            Check.True(wire.Contains("\r\nFrom: =?utf-8?Q?J=C3=B6rg=20=C3=96z?= <jorg@example.com>\r\n"), "display name encoded");
            Check.True(wire.Contains("\r\nTo: Ann Lee <ann@example.com>,carl@example.com\r\n"), "ASCII name kept, bare address bare");
            Check.True(wire.Contains("\r\nX-Note: =?utf-8?Q?=C3=9Cber?=\r\n"), "custom header encoded");
            string path = SaveNetwork(mail);
            List<string> parsed = TestFixtures.ParseMail(path);
            Check.True(parsed.Contains("header Subject: Grüße an alle") && parsed.Contains("header From: Jörg Öz <jorg@example.com>") &&
                           parsed.Contains("header Cc: Dee <dee@example.com>") && parsed.Contains("header X-Note: Über"),
                       string.Join("\n", parsed));
        }

        [Test]
        static void LineBreaksInHeaderValuesNeverStartAField()
        {
            var mail = new OutgoingMail("ann@example.com", "bob@example.com");
            mail.Subject = "Hello\r\nBcc: victim@example.com";
            mail.Headers.Add("X-Tag", "one\n\nX-Injected: two");
            mail.ReplyTo = new MailboxAddress("reply@example.com", "Reply\rTo: x@example.com");
            mail.Body = "Body";
            foreach (string path in new[] {SaveNetwork(mail), WritePickup(mail)})
            {
                // The folded hostile values parse with defects, but as the fields they were given in.
                List<string> parsed = TestFixtures.ParseMail(path, true);
                Check.True(!parsed.Any(l => l.StartsWith("header Bcc") || l.StartsWith("header X-Injected") || l.StartsWith("header To: x@")), string.Join("\n", parsed));
                Check.True(parsed.Contains("header Subject: Hello Bcc: victim@example.com"), "the subject folded: " + string.Join("\n", parsed));
            }
            mail.Headers.Add("X-Bad\r\nBcc", "value");
            Check.Throws<SmtpFailure>(() => WritePickup(mail), "a header name with a line break");
            Check.Throws<FormatException>(() => new MailboxAddress("ann@exa\r\nmple.com"), "line break in an address");
        }

        [Test]
        static void BodyWithAttachmentIsMixedWithDispositionOnTheAttachmentOnly()
        {
            OutgoingMail mail = Mail("Body text é");
            mail.Attachments.Add(new MailAttachment(new MemoryStream(new byte[] {1, 2, 3, 250}), "data.bin"));
            string path = WritePickup(mail);
            List<string> parsed = TestFixtures.ParseMail(path);
            Check.Sequence(new[] {"part 0 multipart/mixed", "part 1 text/plain", "part 2 application/octet-stream"}, parsed.Where(l => l.StartsWith("part ")), "structure");
            int second = parsed.IndexOf("part 2 application/octet-stream");
            Check.Equal(1, parsed.Count(l => l.StartsWith("disposition")), "one disposition");
            Check.True(parsed.IndexOf("disposition attachment") > second && parsed.Contains("filename data.bin"), "on the attachment");
            Check.True(parsed.Contains("payload " + Hex("Body text é", Encoding.UTF8)) && parsed.Contains("payload 010203fa"), "payloads: " + string.Join("\n", parsed));
            Check.Equal(1, mail.Attachments.Count, "the body part was removed again");

            // Sent again, the attachment's content goes out again.
            List<string> again = TestFixtures.ParseMail(WritePickup(mail));
            Check.True(again.Contains("payload 010203fa"), "resent content");
        }

        [Test]
        static void AlternativeWithInlineResourceIsRelated()
        {
            OutgoingMail mail = Mail("Plain body");
            AlternativeBody html = AlternativeBody.FromText("<p><img src=\"cid:logo\"></p>", Encoding.UTF8, "text/html");
            var logo = new InlineResource(new MemoryStream(new byte[] {137, 80, 78, 71}), "image/png");
            logo.ContentId = "logo";
            html.InlineResources.Add(logo);
            mail.AlternativeBodies.Add(html);
            string path = SaveNetwork(mail);
            List<string> parsed = TestFixtures.ParseMail(path);
            Check.Sequence(new[] {"part 0 multipart/alternative", "part 1 text/plain", "part 2 multipart/related", "part 3 text/html", "part 4 image/png"},
                           parsed.Where(l => l.StartsWith("part ")), "structure");
            Check.True(parsed.Contains("param type text/html; charset=utf-8"), "related type parameter: " + string.Join("\n", parsed));
            Check.True(parsed.Contains("payload 89504e47"), "the resource");
            Check.True(File.ReadAllText(path).Contains("Content-ID: <logo>"), "content ID");
            Check.Equal(1, mail.AlternativeBodies.Count, "the body alternative was removed again");
        }

        [Test]
        static void AlternativesInsideAMixedBodyGetSectionsOfTheirOwn()
        {
            var mail = new OutgoingMail("ann@example.com", "bob@example.com");
            mail.AlternativeBodies.Add(AlternativeBody.FromText("<b>only</b>", Encoding.UTF8, "text/html"));
            mail.Attachments.Add(MailAttachment.FromText("notes", "notes.txt"));
            List<string> parsed = TestFixtures.ParseMail(WritePickup(mail));
            Check.Sequence(new[] {"part 0 multipart/mixed", "part 1 text/html", "part 2 text/plain"}, parsed.Where(l => l.StartsWith("part ")), "structure");
            Check.True(parsed.Contains("payload " + Hex("<b>only</b>\n", Encoding.UTF8)), "the alternative is a part, not preamble: " + string.Join("\n", parsed));

            OutgoingMail nested = Mail("plain view");
            nested.AlternativeBodies.Add(AlternativeBody.FromText("<b>html view</b>", Encoding.UTF8, "text/html"));
            nested.Attachments.Add(MailAttachment.FromText("notes", "notes.txt"));
            List<string> nestedParts = TestFixtures.ParseMail(SaveNetwork(nested));
            Check.Sequence(new[] {"part 0 multipart/mixed", "part 1 multipart/alternative", "part 2 text/plain", "part 3 text/html", "part 4 text/plain"},
                           nestedParts.Where(l => l.StartsWith("part ")), "alternatives nested in the mixed body");
            Check.True(nestedParts.Contains("filename notes.txt") && nestedParts.Contains("payload " + Hex("plain view", Encoding.UTF8)), string.Join("\n", nestedParts));

            var bare = new OutgoingMail("ann@example.com", "bob@example.com");
            bare.Attachments.Add(MailAttachment.FromText("notes", "notes.txt"));
            Check.Throws<SmtpFailure>(() => WritePickup(bare), "attachments without any body");
        }

        [Test]
        static void PriorityFieldsPerDelivery()
        {
            var cases = new[] {
                new {Level = PriorityLevel.Normal, Network = 1, Pickup = 0},
                new {Level = PriorityLevel.Low, Network = 4, Pickup = 3},
                new {Level = PriorityLevel.High, Network = 4, Pickup = 3},
            };
            foreach (var row in cases)
            {
                OutgoingMail mail = Mail("b");
                mail.Priority = row.Level;
                Func<string, int> count = text => Lines(text).TakeWhile(l => l.Length > 0).Count(l => l.StartsWith("X-Priority:") || l.StartsWith("Priority:") || l.StartsWith("Importance:"));
                string wire = WriteNetwork(mail);
                Check.Equal(row.Network, count(wire), row.Level + " network fields");
                Check.Equal(row.Network == 1 ? 1 : 2, Lines(wire).Count(l => l.StartsWith("X-Priority:")), row.Level + " step field");
                Check.Equal(row.Pickup, count(File.ReadAllText(WritePickup(mail))), row.Level + " pickup fields");
            }
        }

        [Test]
        static void NetworkHeaderBlockOrderAndSenderFields()
        {
            OutgoingMail mail = Mail("b");
            mail.Sender = new MailboxAddress("office@example.com");
            mail.ReplyTo = new MailboxAddress("reply@example.com");
            string[] names = Lines(WriteNetwork(mail)).TakeWhile(l => l.Length > 0).Select(l => l.Split(':')[0]).ToArray();
            Check.Sequence(new[] {"Date", "Message-ID", "From", "To", "Subject", "X-Priority", "Sender", "Reply-To", "MIME-Version", "Content-Type"}, names, "network fields");
            string[] pickup = Lines(File.ReadAllText(WritePickup(mail))).TakeWhile(l => l.Length > 0).Select(l => l.Split(':')[0]).ToArray();
            Check.Sequence(new[] {"Date", "Message-ID", "From", "To", "Subject", "MIME-Version", "Content-Type"}, pickup, "pickup fields");
            Check.Equal("Thu, 05 Mar 2026 07:08:09 ", MimeWriter.FormatDate(new DateTime(2026, 3, 5, 7, 8, 9, DateTimeKind.Local)).Substring(0, 26), "date");
            Check.True(System.Text.RegularExpressions.Regex.IsMatch(MimeWriter.FormatDate(DateTime.Now), " [+-][0-9]{4}$"), "zone as four digits");
        }

        // A source of draws that repeats from its seed, as the engine's generator does on the virtual clock.
        static Func<int, int> SeededDraws(int seed)
        {
            var generator = new Random(seed);
            return bound => generator.Next(bound);
        }

        static string MessageIdLine(string text)
        {
            return Lines(text).TakeWhile(l => l.Length > 0).Single(l => l.StartsWith("Message-ID:", StringComparison.Ordinal));
        }

        [Test]
        static void EachMailCarriesAMessageIdFromTheClientsRandomNumbersAtTheHostsName()
        {
            string host = SmtpMailClient.MessageIdHost(System.Net.Dns.GetHostName());
            var pattern = new System.Text.RegularExpressions.Regex("^Message-ID: <[0-9a-f]{8}\\.[0-9a-f]{8}@" + System.Text.RegularExpressions.Regex.Escape(host) + ">$");
            var ids = new List<string>();
            for (int run = 0; run < 2; ++run)
            {
                var client = new SmtpMailClient();
                client.DeliveryMethod = DeliveryMethod.PickupDirectory;
                client.PickupDirectory = TestFixtures.NewFolder("pickup");
                client.MessageIdRandom = SeededDraws(7);
                client.Send(Mail("first"));
                string first = Directory.GetFiles(client.PickupDirectory).Single();
                client.Send(Mail("second"));
                string second = Directory.GetFiles(client.PickupDirectory).Single(f => f != first);
                ids.Add(MessageIdLine(File.ReadAllText(first)));
                ids.Add(MessageIdLine(File.ReadAllText(second)));
            }
            foreach (string id in ids)
                Check.True(pattern.IsMatch(id), "form of " + id);
            Check.Equal(ids[0], ids[2], "the first mails of two runs from one seed");
            Check.Equal(ids[1], ids[3], "the second mails of two runs from one seed");
            Check.True(ids[0] != ids[1], "two mails of one run differ");
            // Without a source the system's random numbers: two mails differ; over SMTP the field too.
            string wire = WriteNetwork(Mail("b"));
            Check.True(pattern.IsMatch(MessageIdLine(wire)), "network form");
            Check.True(MessageIdLine(wire) != MessageIdLine(WriteNetwork(Mail("b"))), "unseeded ids differ");
        }

        [Test]
        static void AMessageIdsHostIsTheHostsNameWhenItIsADotAtom()
        {
            var cases = new[] {
                new {Name = "vz-session-one", Host = "vz-session-one"},
                new {Name = "another-host.example", Host = "another-host.example"},
                new {Name = "", Host = "localhost"},
                new {Name = (string)null, Host = "localhost"},
                new {Name = "two words", Host = "localhost"},
                new {Name = "a>b", Host = "localhost"},
                new {Name = ".lead", Host = "localhost"},
                new {Name = "trail.", Host = "localhost"},
                new {Name = "a..b", Host = "localhost"},
            };
            foreach (var row in cases)
                Check.Equal(row.Host, SmtpMailClient.MessageIdHost(row.Name), "host of " + (row.Name ?? "null"));
        }

        [Test]
        static void PartEncodingsInSectionsAndAlone()
        {
            var mail = new OutgoingMail("ann@example.com", "bob@example.com");
            var odd = AlternativeBody.FromText("never written", Encoding.UTF8, "text/plain");
            odd.TransferEncoding = (TransferEncodingKind)3;
            mail.AlternativeBodies.Add(odd);
            mail.AlternativeBodies.Add(AlternativeBody.FromText("<i>kept</i>", Encoding.UTF8, "text/html"));
            string text = File.ReadAllText(WritePickup(mail));
            Check.True(text.Contains("Content-Transfer-Encoding: unknown") && !text.Contains("never written"), "encoding 3 gets headers and no content");

            var single = new OutgoingMail("ann@example.com", "bob@example.com");
            var seven = new AlternativeBody(new MemoryStream(Encoding.ASCII.GetBytes("seven bit text")), "text/plain");
            seven.TransferEncoding = TransferEncodingKind.SevenBit;
            single.AlternativeBodies.Add(seven);
            string[] lines = Lines(File.ReadAllText(WritePickup(single)));
            Check.True(lines.Contains("seven bit text") && !lines.Any(l => l.StartsWith("Content-Transfer-Encoding")), "a lone 7bit part has no encoding field");
            Check.Equal("7bit", MimeWriter.TransferEncodingToken(TransferEncodingKind.SevenBit), "token");
        }
    }
}
