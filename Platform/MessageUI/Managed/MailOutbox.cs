using System;
using System.Globalization;
using System.IO;
using System.Text;
using VuzadEngine;
using VuzadMail;

namespace VuzadMessageUI
{
    // The managed half of the mail composer stand-in: a mail the user sent in the composer arrives
    // as a plug-in message and is written into the outbox folder as a MIME file, by the mail
    // library's SMTP client delivering to a pickup folder.
    public static class MailOutbox
    {
        // The game object the native half sends to.
        internal const string ReceiverName = "VuzadMessageUI";

        [RuntimeInitializeOnLoadMethod(RuntimeInitializeLoadType.BeforeSceneLoad)]
        static void CreateReceiver()
        {
            var owner = new GameObject(ReceiverName);
            VuzadEngine.Object.DontDestroyOnLoad(owner);
            owner.AddComponent<MailOutboxReceiver>();
        }

        // Writes the sent mail the record describes into the outbox; failures are logged.
        internal static void Write(string record)
        {
            try
            {
                string outbox;
                using (OutgoingMail mail = Decode(record, out outbox))
                {
                    Directory.CreateDirectory(outbox);
                    var client = new SmtpMailClient();
                    client.DeliveryMethod = DeliveryMethod.PickupDirectory;
                    client.PickupDirectory = outbox;
                    // The Message-ID's random part from the engine's generator, so that runs from its
                    // fixed seed (the virtual clock) write the same ids.
                    client.MessageIdRandom = bound => VuzadEngine.Random.Range(0, bound);
                    client.Send(mail);
                }
            }
            catch (Exception error)
            {
                Debug.LogException(error);
            }
        }

        // The record's lines: "outbox", "from", "to", "cc", "bcc" and "subject" with one
        // hexadecimal UTF-8 value, "body" with the value and 1 for HTML or 0, and "attachment"
        // with the file name, the media type and the data.
        static OutgoingMail Decode(string record, out string outbox)
        {
            outbox = null;
            var mail = new OutgoingMail();
            try
            {
                foreach (string line in record.Split(new[] {'\n'}, StringSplitOptions.RemoveEmptyEntries))
                {
                    string[] words = line.Split(' ');
                    switch (words[0])
                    {
                    case "outbox": outbox = Text(words[1]); break;
                    case "from": mail.From = new MailboxAddress(Text(words[1])); break;
                    case "to": mail.To.Add(new MailboxAddress(Text(words[1]))); break;
                    case "cc": mail.Cc.Add(new MailboxAddress(Text(words[1]))); break;
                    case "bcc": mail.Bcc.Add(new MailboxAddress(Text(words[1]))); break;
                    case "subject": mail.Subject = Text(words[1]); break;
                    case "body":
                        mail.Body = Text(words[1]);
                        mail.BodyIsHtml = words[2] == "1";
                        break;
                    case "attachment":
                        mail.Attachments.Add(new MailAttachment(new MemoryStream(Bytes(words[3])), Text(words[1]), Text(words[2])));
                        break;
                    default: throw new FormatException("The sent mail has an unknown line \"" + words[0] + "\".");
                    }
                }
                if (string.IsNullOrEmpty(outbox))
                    throw new InvalidOperationException("There is no outbox folder to write the sent mail into.");
                return mail;
            }
            catch (Exception)
            {
                mail.Dispose();
                throw;
            }
        }

        static string Text(string hex)
        {
            return Encoding.UTF8.GetString(Bytes(hex));
        }

        static byte[] Bytes(string hex)
        {
            if (hex.Length % 2 != 0)
                throw new FormatException("A value of the sent mail has an odd number of digits.");
            var bytes = new byte[hex.Length / 2];
            for (int i = 0; i < bytes.Length; ++i)
                bytes[i] = byte.Parse(hex.Substring(2 * i, 2), NumberStyles.AllowHexSpecifier, CultureInfo.InvariantCulture);
            return bytes;
        }
    }

    // The behaviour on the receiver object: each sent mail arrives here.
    public sealed class MailOutboxReceiver : MonoBehaviour
    {
        void OnMailSent(string record)
        {
            MailOutbox.Write(record);
        }
    }
}
