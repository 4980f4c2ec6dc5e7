using System;
using System.Collections.Generic;
using System.IO;
using System.Runtime.InteropServices;
using System.Text;
using VuzadEngine;

namespace VuzadMail
{
    // Called on the main thread with the mail that was sent (a copy of the facade), whether it was
    // sent and the error's message (null on success).
    public delegate void MailSendCallback(NativeMailFacade mail, bool success, string error);

    // A mail built with chained setters, then shown in the device's mail composer (the user sends
    // it there) or sent in the background over SMTP with the outcome reported on the main thread.
    public class NativeMailFacade : OutgoingMail
    {
        const int kSslPort = 587;
        const int kPlainPort = 25;
        const int kImplicitTlsPort = 465;
        const string kImplicitTlsWarning =
            "Port 465 expects TLS from the first byte, which this client does not speak: the mail goes to port 465 with STARTTLS, as on any other port.";

        public NativeMailFacade()
        {
        }

        // A copy with the other's recipients, subject, body, HTML flag and its own copies of the
        // attachments (their content in memory); the from address, reply-to list, headers and
        // priority are not copied.
        public NativeMailFacade(NativeMailFacade other)
            : this()
        {
            CopyList(other.To, To);
            CopyList(other.Cc, Cc);
            CopyList(other.Bcc, Bcc);
            Subject = other.Subject;
            Body = other.Body;
            BodyIsHtml = other.BodyIsHtml;
            CopyList(other.Attachments, Attachments);
        }

        static void CopyList<T>(IList<T> source, IList<T> target)
            where T : class
        {
            target.Clear();
            foreach (T item in source)
            {
                var attachment = item as MailAttachment;
                target.Add(attachment != null ? (T)(object)new MailAttachment(attachment) : item);
            }
        }

        public NativeMailFacade AddTo(string address)
        {
            return AddAddress(To, address);
        }

        public NativeMailFacade AddCc(string address)
        {
            return AddAddress(Cc, address);
        }

        public NativeMailFacade AddBcc(string address)
        {
            return AddAddress(Bcc, address);
        }

        NativeMailFacade AddAddress(MailboxAddressList list, string address)
        {
            if (!string.IsNullOrEmpty(address))
                list.Add(new MailboxAddress(address));
            return this;
        }

        public NativeMailFacade SetSubject(string subject)
        {
            Subject = subject;
            return this;
        }

        public NativeMailFacade SetBody(string body)
        {
            Body = body;
            return this;
        }

        public NativeMailFacade SetBodyHtml(bool isHtml)
        {
            BodyIsHtml = isHtml;
            return this;
        }

        public NativeMailFacade AddAttachment(string filePath)
        {
            Attachments.Add(new MailAttachment(filePath));
            return this;
        }

        public NativeMailFacade AddAttachment(Stream stream, string name)
        {
            Attachments.Add(new MailAttachment(stream, name));
            return this;
        }

        public NativeMailFacade AddAttachment(byte[] bytes, string name)
        {
            var stream = new MemoryStream();
            stream.Write(bytes, 0, bytes.Length);
            stream.Position = 0;
            return AddAttachment(stream, name);
        }

        public NativeMailFacade AddAttachment(string text, Encoding encoding, string name)
        {
            return AddAttachment(encoding.GetBytes(text), name);
        }

        public NativeMailFacade AddAttachment(string text, string name)
        {
            return AddAttachment(text, Encoding.UTF8, name);
        }

        public static int DefaultSmtpPort(bool useSsl)
        {
            return useSsl ? kSslPort : kPlainPort;
        }

        // Opens the composer with the message: the app's way to show a mail.
        public static void Compose(NativeMailFacade message)
        {
            message.Show();
        }

        // Opens the device's mail composer with this mail; the attachments go as files written
        // into the dispatcher's attachment folder. Failures are logged and show nothing.
        public void Show()
        {
            MailMainThreadDispatcher.EnsureStaticState();
            try
            {
                string[] to = AddressTexts(To);
                string[] cc = AddressTexts(Cc);
                string[] bcc = AddressTexts(Bcc);
                var paths = new string[Attachments.Count];
                for (int i = 0; i < paths.Length; ++i)
                    paths[i] = MailMainThreadDispatcher.GetAttachmentFilePath(Attachments[i]);
                MailComposerEntry.Show(to, cc, bcc, Subject, Body, BodyIsHtml, paths);
            }
            catch (Exception error)
            {
                Debug.LogException(error);
            }
        }

        static string[] AddressTexts(MailboxAddressList list)
        {
            if (list == null || list.Count == 0)
                return null;
            var texts = new string[list.Count];
            for (int i = 0; i < texts.Length; ++i)
                texts[i] = list[i].Address;
            return texts;
        }

        public void Send(string host, string user, string password, bool useSsl, MailSendCallback callback)
        {
            Send(host, DefaultSmtpPort(useSsl), user, user, password, useSsl, callback);
        }

        public void Send(string host, string from, string user, string password, bool useSsl, MailSendCallback callback)
        {
            Send(host, DefaultSmtpPort(useSsl), from, user, password, useSsl, callback);
        }

        public void Send(string host, int port, string user, string password, bool useSsl, MailSendCallback callback)
        {
            Send(host, port, user, user, password, useSsl, callback);
        }

        // Sends a copy of this mail in the background; the callback (may be null) runs once: on
        // the main thread when the send ends, or at once when it cannot start.
        public void Send(string host, int port, string from, string user, string password, bool useSsl, MailSendCallback callback)
        {
            if (port == kImplicitTlsPort)
                Debug.LogWarning(kImplicitTlsWarning);
            if (callback != null)
                MailMainThreadDispatcher.Init();
            NativeMailFacade copy = null;
            try
            {
                var client = new SmtpMailClient(host, port);
                client.UseSystemCredentials = false;
                client.Credentials = new SmtpCredentials(user, password);
                client.UseSsl = useSsl;
                client.DeliveryMethod = DeliveryMethod.Network;
                copy = new NativeMailFacade(this);
                copy.From = new MailboxAddress(from);
                NativeMailFacade sent = copy;
                client.SendFinished += (sender, completion) => OnSendFinished(client, sent, completion, callback);
                client.SendInBackground(copy, null);
            }
            catch (Exception error)
            {
                Debug.LogException(error);
                try
                {
                    if (callback != null)
                        callback(copy ?? this, false, error.Message);
                }
                finally
                {
                    if (copy != null)
                        copy.Dispose();
                }
            }
        }

        static void OnSendFinished(SmtpMailClient client, NativeMailFacade copy, SendCompletion completion, MailSendCallback callback)
        {
            try
            {
                if (completion.Error != null)
                    Debug.LogException(completion.Error);
                if (callback == null)
                {
                    copy.Dispose();
                    return;
                }
                string error = completion.Error != null ? completion.Error.Message : null;
                MailMainThreadDispatcher.Instance.Enqueue(() => {
                    try
                    {
                        callback(copy, error == null, error);
                    }
                    finally
                    {
                        copy.Dispose();
                    }
                });
            }
            finally
            {
                client.Dispose();
            }
        }
    }

    // The native composer's entry point, given UTF-8 copies of the texts: each string array as a
    // native array of copies with a null entry after the last (the count beside it is the managed
    // length, 0 for none), single texts as copies (null stays null), the flag as 0 or 1. Every
    // copy is freed once the call returns.
    static class MailComposerEntry
    {
        [DllImport("__Internal")]
        static extern void ShowMailComposer(IntPtr[] to, int toCount, IntPtr[] cc, int ccCount, IntPtr[] bcc, int bccCount, IntPtr subject,
                                            IntPtr body, int isHtml, IntPtr[] attachmentPaths, int attachmentCount);

        internal static void Show(string[] to, string[] cc, string[] bcc, string subject, string body, bool isHtml, string[] paths)
        {
            var copies = new List<IntPtr>();
            try
            {
                IntPtr[] nativeTo = NativeArray(to, copies);
                IntPtr[] nativeCc = NativeArray(cc, copies);
                IntPtr[] nativeBcc = NativeArray(bcc, copies);
                IntPtr[] nativePaths = NativeArray(paths, copies);
                IntPtr nativeSubject = NativeText(subject, copies);
                IntPtr nativeBody = NativeText(body, copies);
                ShowMailComposer(nativeTo, Length(to), nativeCc, Length(cc), nativeBcc, Length(bcc), nativeSubject, nativeBody, isHtml ? 1 : 0,
                                 nativePaths, Length(paths));
            }
            finally
            {
                foreach (IntPtr copy in copies)
                    Marshal.FreeHGlobal(copy);
            }
        }

        static int Length(string[] texts)
        {
            return texts != null ? texts.Length : 0;
        }

        static IntPtr[] NativeArray(string[] texts, List<IntPtr> copies)
        {
            if (texts == null)
                return null;
            var array = new IntPtr[texts.Length + 1];
            for (int i = 0; i < texts.Length; ++i)
                array[i] = NativeText(texts[i], copies);
            return array;
        }

        static IntPtr NativeText(string text, List<IntPtr> copies)
        {
            if (text == null)
                return IntPtr.Zero;
            byte[] bytes = Encoding.UTF8.GetBytes(text);
            IntPtr copy = Marshal.AllocHGlobal(bytes.Length + 1);
            copies.Add(copy);
            Marshal.Copy(bytes, 0, copy, bytes.Length);
            Marshal.WriteByte(copy, bytes.Length, 0);
            return copy;
        }
    }
}
