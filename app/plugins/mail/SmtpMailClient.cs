using System;
using System.Collections.Generic;
using System.ComponentModel;
using System.Diagnostics;
using System.IO;
using System.Net;
using System.Net.Security;
using System.Net.Sockets;
using System.Security.Authentication;
using System.Security.Cryptography.X509Certificates;
using System.Text;
using System.Threading;
using System.Threading.Tasks;

namespace VuzadMail
{
    // Delivers one OutgoingMail to an SMTP server (RFC 5321), optionally upgraded with STARTTLS (RFC 3207)
    // and authenticated with AUTH LOGIN or PLAIN (RFC 4954), or as a file into a pickup folder. Sends run
    // on the calling thread or on one background worker; one send at a time per client.
    public class SmtpMailClient : IDisposable
    {
        const int kDefaultPort = 25;
        const int kDefaultTimeout = 100000;
        const int kFirstReplyBuffer = 512;
        // A reply longer than this fails the send instead of growing the buffer without limit.
        internal const int kMaxReplyBytes = 64 * 1024;
        const int kOfferedLogin = 1;
        const int kOfferedPlain = 2;
        const string kDefaultClientName = "localhost";
        const string kAuthenticationType = "smtp";
        const string kPickupExtension = ".eml";
        const int kFileWriterBufferChars = 64 * 1024;
        const string kBusy = "A send is in progress on this client.";

        string m_Host;
        int m_Port = kDefaultPort;
        int m_Timeout;
        SmtpCredentials m_Credentials;
        string m_PickupDirectory;
        DeliveryMethod m_DeliveryMethod = DeliveryMethod.Network;
        bool m_UseSsl;
        X509CertificateCollection m_ClientCertificates;
        Func<int, int> m_MessageIdRandom;

        TcpClient m_Connection;
        Stream m_Stream;
        StreamWriter m_Writer;
        volatile OutgoingMail m_MailInProcess;
        volatile BackgroundWorker m_Worker;
        object m_UserToken;
        int m_OfferedMechanisms;
        readonly Mutex m_SendMutex;
        SendFinishedHandler m_SendFinished;

        public SmtpMailClient()
            : this(null, 0)
        {
        }

        public SmtpMailClient(string host)
            : this(host, 0)
        {
        }

        // A port of 0 keeps the default 25.
        public SmtpMailClient(string host, int port)
        {
            m_Timeout = kDefaultTimeout;
            m_SendMutex = new Mutex();
            if (!string.IsNullOrEmpty(host))
                m_Host = host;
            if (port != 0)
                m_Port = port;
        }

        public event SendFinishedHandler SendFinished
        {
            add
            {
                SendFinishedHandler seen, changed;
                do
                {
                    seen = m_SendFinished;
                    changed = (SendFinishedHandler)Delegate.Combine(seen, value);
                } while (Interlocked.CompareExchange(ref m_SendFinished, changed, seen) != seen);
            }
            remove
            {
                SendFinishedHandler seen, changed;
                do
                {
                    seen = m_SendFinished;
                    changed = (SendFinishedHandler)Delegate.Remove(seen, value);
                } while (Interlocked.CompareExchange(ref m_SendFinished, changed, seen) != seen);
            }
        }

        public string Host
        {
            get { return m_Host; }
            set
            {
                if (value == null)
                    throw new ArgumentNullException("value");
                if (value.Length == 0)
                    throw new ArgumentException("The host name is empty.", "value");
                CheckIdle();
                m_Host = value;
            }
        }

        public int Port
        {
            get { return m_Port; }
            set
            {
                if (value <= 0)
                    throw new ArgumentOutOfRangeException("value", "The port must be above 0.");
                CheckIdle();
                m_Port = value;
            }
        }

        // Milliseconds allowed for connecting, for each whole reply and for each write; 0 sets no limit.
        public int Timeout
        {
            get { return m_Timeout; }
            set
            {
                if (value < 0)
                    throw new ArgumentOutOfRangeException("value", "The timeout cannot be negative.");
                CheckIdle();
                m_Timeout = value;
            }
        }

        public SmtpCredentials Credentials
        {
            get { return m_Credentials; }
            set
            {
                CheckIdle();
                m_Credentials = value;
            }
        }

        public DeliveryMethod DeliveryMethod
        {
            get { return m_DeliveryMethod; }
            set
            {
                CheckIdle();
                m_DeliveryMethod = value;
            }
        }

        public bool UseSsl
        {
            get { return m_UseSsl; }
            set
            {
                CheckIdle();
                m_UseSsl = value;
            }
        }

        public bool UseSystemCredentials
        {
            get { return false; }
            set
            {
                if (value)
                    throw new NotImplementedException("Sending with the system's default credentials is not supported.");
                CheckIdle();
            }
        }

        public string PickupDirectory
        {
            get { return m_PickupDirectory; }
            set { m_PickupDirectory = value; }
        }

        // Where the random part of each mail's Message-ID comes from: a draw of an integer from 0 up to
        // (not including) the given bound. The app gives its engine's generator, so that runs from a
        // fixed seed write the same ids; unset, the ids take the system's cryptographic random numbers.
        public Func<int, int> MessageIdRandom
        {
            get { return m_MessageIdRandom; }
            set
            {
                CheckIdle();
                m_MessageIdRandom = value;
            }
        }

        public X509CertificateCollection ClientCertificates
        {
            get
            {
                if (m_ClientCertificates == null)
                    m_ClientCertificates = new X509CertificateCollection();
                return m_ClientCertificates;
            }
        }

        void CheckIdle()
        {
            if (m_MailInProcess != null)
                throw new InvalidOperationException(kBusy);
        }

        public void Dispose()
        {
        }

        public void Send(string from, string recipients, string subject, string body)
        {
            Send(new OutgoingMail(from, recipients, subject, body));
        }

        // Returns when the mail is delivered, or when a background send was cancelled.
        public void Send(OutgoingMail mail)
        {
            SendAndTellCancelled(mail);
        }

        // Answers whether the send stopped on a cancellation request.
        bool SendAndTellCancelled(OutgoingMail mail)
        {
            if (mail == null)
                throw new ArgumentNullException("mail");
            if (m_DeliveryMethod == DeliveryMethod.Network && (m_Host == null || m_Host.Trim().Length == 0))
                throw new InvalidOperationException("The SMTP host is not set.");
            if ((int)m_DeliveryMethod == 2)
                throw new NotSupportedException("This delivery method is not supported.");
            if (m_Port == 0)
                m_Port = kDefaultPort;
            m_SendMutex.WaitOne();
            try
            {
                m_MailInProcess = mail;
                if (m_DeliveryMethod == DeliveryMethod.PickupDirectory)
                    DeliverToPickupDirectory(mail);
                else
                    DeliverOverNetwork(mail);
                return false;
            }
            catch (SendCancelledSignal)
            {
                return true;
            }
            catch (SmtpFailure)
            {
                throw;
            }
            catch (Exception error)
            {
                throw new SmtpFailure("The mail could not be sent: " + error.Message, error);
            }
            finally
            {
                // Cleared before the mutex is released, so that it cannot clear a waiting send's mail.
                m_MailInProcess = null;
                m_SendMutex.ReleaseMutex();
            }
        }

        public void SendInBackground(string from, string recipients, string subject, string body, object userToken)
        {
            SendInBackground(new OutgoingMail(from, recipients, subject, body), userToken);
        }

        public void SendInBackground(OutgoingMail mail, object userToken)
        {
            if (m_Worker != null)
                throw new InvalidOperationException(kBusy);
            var worker = new BackgroundWorker();
            worker.WorkerSupportsCancellation = true;
            worker.DoWork += (sender, job) => {
                m_UserToken = job.Argument;
                try
                {
                    if (SendAndTellCancelled(mail))
                        job.Cancel = true;
                }
                catch (Exception error)
                {
                    job.Result = error;
                    throw;
                }
            };
            worker.RunWorkerCompleted += OnBackgroundSendCompleted;
            m_Worker = worker;
            worker.RunWorkerAsync(userToken);
        }

        void OnBackgroundSendCompleted(object sender, RunWorkerCompletedEventArgs result)
        {
            try
            {
                SendFinishedHandler handler = m_SendFinished;
                if (handler != null)
                    handler(this, new SendCompletion(result.Error, result.Cancelled, m_UserToken));
            }
            finally
            {
                m_UserToken = null;
                m_Worker = null;
            }
        }

        public void CancelBackgroundSend()
        {
            BackgroundWorker worker = m_Worker;
            if (worker == null)
                throw new InvalidOperationException("No background send is running.");
            worker.CancelAsync();
        }

        void CheckCancellation()
        {
            BackgroundWorker worker = m_Worker;
            if (worker != null && worker.CancellationPending)
                throw new SendCancelledSignal();
        }

        void DeliverToPickupDirectory(OutgoingMail mail)
        {
            if (m_PickupDirectory == null || !Directory.Exists(m_PickupDirectory))
                throw new SmtpFailure("The pickup folder does not exist.");
            string name = Guid.NewGuid().ToString();
            string path = Path.Combine(m_PickupDirectory, name + kPickupExtension);
            // Written under a temporary name and renamed when complete, so that whatever picks mails up
            // from the folder never sees a partly written one.
            string partial = Path.Combine(m_PickupDirectory, "." + name + ".partial");
            bool complete = false;
            try
            {
                using (var file = new FileStream(partial, FileMode.CreateNew, FileAccess.Write))
                {
                    var writer = new StreamWriter(file, OutgoingMail.Utf8NoMark, kFileWriterBufferChars);
                    new MimeWriter(writer, false, CheckCancellation, NewMessageId()).WriteMail(mail);
                    writer.Flush();
                    file.Flush(true);
                }
                File.Move(partial, path);
                complete = true;
            }
            finally
            {
                if (!complete)
                    File.Delete(partial);
            }
        }

        void DeliverOverNetwork(OutgoingMail mail)
        {
            CheckCancellation();
            try
            {
                m_Connection = Connect();
                m_Stream = m_Connection.GetStream();
                m_Writer = new StreamWriter(m_Stream, OutgoingMail.Utf8NoMark);
                RunDialogue(mail);
            }
            finally
            {
                CloseConnection();
            }
        }

        TcpClient Connect()
        {
            var connection = new TcpClient();
            try
            {
                Task connecting = connection.ConnectAsync(m_Host, m_Port);
                bool done = m_Timeout == 0 ? WaitConnected(connecting, System.Threading.Timeout.Infinite) : WaitConnected(connecting, m_Timeout);
                if (!done)
                {
                    connecting.ContinueWith(t => t.Exception, TaskContinuationOptions.OnlyOnFaulted);
                    throw new IOException("Connecting to " + m_Host + ":" + m_Port + " took longer than " + m_Timeout + " ms.");
                }
                connection.ReceiveTimeout = m_Timeout;
                connection.SendTimeout = m_Timeout;
                return connection;
            }
            catch
            {
                connection.Close();
                throw;
            }
        }

        static bool WaitConnected(Task connecting, int milliseconds)
        {
            try
            {
                return connecting.Wait(milliseconds);
            }
            catch (AggregateException error)
            {
                System.Runtime.ExceptionServices.ExceptionDispatchInfo.Capture(error.InnerException).Throw();
                throw;
            }
        }

        // Closing may fail on a broken connection; that must not hide the error that ended the send.
        void CloseConnection()
        {
            try
            {
                if (m_Writer != null)
                    m_Writer.Close();
            }
            catch (Exception)
            {
            }
            try
            {
                if (m_Stream != null)
                    m_Stream.Close();
            }
            catch (Exception)
            {
            }
            if (m_Connection != null)
                m_Connection.Close();
            m_Writer = null;
            m_Stream = null;
            m_Connection = null;
        }

        void RunDialogue(OutgoingMail mail)
        {
            SmtpReply greeting = ReadReply();
            if (greeting.Failed)
                throw new SmtpFailure(greeting.StatusCode, greeting.Text);
            string clientName = ClientName();
            Greet(clientName);
            if (m_UseSsl)
            {
                StartTls();
                m_OfferedMechanisms = 0;
                // The writer on the plain stream is dropped unclosed: closing it would close the connection.
                m_Writer = new StreamWriter(m_Stream, OutgoingMail.Utf8NoMark);
                Greet(clientName);
            }
            if (m_OfferedMechanisms != 0)
                Authenticate();

            MailboxAddress sender = mail.Sender ?? mail.From;
            if (sender == null)
                throw new InvalidOperationException("The mail has neither a sender nor a from address.");
            Expect(SendCommand("MAIL FROM:<" + sender.Address + ">"));

            var refused = new List<RecipientFailure>();
            foreach (MailboxAddressList list in new[] {mail.To, mail.Cc, mail.Bcc})
            {
                foreach (MailboxAddress recipient in list)
                {
                    SmtpReply reply = SendCommand("RCPT TO:<" + recipient.Address + ">");
                    if (reply.Failed)
                        refused.Add(new RecipientFailure(reply.StatusCode, recipient.Address));
                }
            }
            if (refused.Count > 0)
                throw new RecipientsFailure("The server refused " + refused.Count + " recipient(s).", refused);

            Expect(SendCommand("DATA"));
            new MimeWriter(m_Writer, true, CheckCancellation, NewMessageId()).WriteMail(mail);
            m_Writer.Write(".\r\n");
            m_Writer.Flush();
            Expect(ReadReply());
            // The mail is delivered once its data is accepted: whatever QUIT meets (a broken or silent
            // connection, an answer that is no reply, a cancellation request) changes nothing, so that a
            // caller retrying failed sends never sends it twice.
            try
            {
                SendCommand("QUIT");
            }
            catch (Exception)
            {
            }
        }

        static void Expect(SmtpReply reply)
        {
            if (reply.Failed)
                throw new SmtpFailure(reply.StatusCode, reply.Text);
        }

        // "<random part@host name>" (RFC 5322 msg-id): 16 hexadecimal digits from four 16-bit draws,
        // at the sending host's name as the system gives it (no name lookup); a name that is no
        // dot-atom, or none, gives "localhost".
        internal string NewMessageId()
        {
            var digits = new StringBuilder(17);
            for (int i = 0; i < 4; ++i)
            {
                if (i == 2)
                    digits.Append('.');
                digits.Append(DrawSixteenBits().ToString("x4", System.Globalization.CultureInfo.InvariantCulture));
            }
            return "<" + digits + "@" + MessageIdHost(Dns.GetHostName()) + ">";
        }

        int DrawSixteenBits()
        {
            if (m_MessageIdRandom != null)
                return m_MessageIdRandom(0x10000) & 0xFFFF;
            var bytes = new byte[2];
            using (var generator = System.Security.Cryptography.RandomNumberGenerator.Create())
                generator.GetBytes(bytes);
            return bytes[0] << 8 | bytes[1];
        }

        internal static string MessageIdHost(string name)
        {
            if (string.IsNullOrEmpty(name) || name[0] == '.' || name[name.Length - 1] == '.' || name.Contains(".."))
                return kDefaultClientName;
            foreach (char c in name)
            {
                bool allowed = c >= 'a' && c <= 'z' || c >= 'A' && c <= 'Z' || c >= '0' && c <= '9' || c == '-' || c == '.';
                if (!allowed)
                    return kDefaultClientName;
            }
            return name;
        }

        static string ClientName()
        {
            string name = Dns.GetHostName();
            if (!string.IsNullOrEmpty(name))
            {
                try
                {
                    name = Dns.GetHostEntry(name).HostName;
                }
                catch (SocketException)
                {
                }
            }
            return string.IsNullOrEmpty(name) ? kDefaultClientName : name;
        }

        void Greet(string clientName)
        {
            SmtpReply ehlo = SendCommand("EHLO " + clientName);
            if (!ehlo.Failed)
            {
                ParseExtensions(ehlo.Text);
                return;
            }
            Expect(SendCommand("HELO " + clientName));
        }

        void ParseExtensions(string text)
        {
            foreach (string line in text.Split('\n'))
            {
                if (line.Length <= 3)
                    continue;
                string extension = line.Substring(4);
                if (!extension.StartsWith("AUTH ", StringComparison.Ordinal))
                    continue;
                string[] words = extension.Split(' ');
                for (int i = 1; i < words.Length; ++i)
                {
                    string word = words[i].Trim();
                    if (word == "LOGIN")
                        m_OfferedMechanisms |= kOfferedLogin;
                    else if (word == "PLAIN")
                        m_OfferedMechanisms |= kOfferedPlain;
                }
            }
        }

        void StartTls()
        {
            if (SendCommand("STARTTLS").Failed)
                throw new SmtpFailure("The server refused to start TLS.");
            var tls = new SslStream(m_Stream, false);
            m_Stream = tls;
            CheckCancellation();
            // The platform's default protocol versions and its standard validation: chain and host name.
            tls.AuthenticateAsClient(m_Host, ClientCertificates, SslProtocols.None, false);
        }

        void Authenticate()
        {
            if (m_Credentials == null)
                return;
            NetworkCredential credential = m_Credentials.GetCredential(m_Host, m_Port, kAuthenticationType);
            string user = credential.UserName ?? "";
            string password = credential.Password ?? "";
            if ((m_OfferedMechanisms & kOfferedLogin) != 0)
            {
                ExpectCode(SendCommand("AUTH LOGIN"), 334);
                ExpectCode(SendCommand(Base64(user)), 334);
                ExpectCode(SendCommand(Base64(password)), 235);
            }
            else if ((m_OfferedMechanisms & kOfferedPlain) != 0)
            {
                ExpectCode(SendCommand("AUTH PLAIN " + Base64("\0" + user + "\0" + password)), 235);
            }
            else
            {
                throw new SmtpFailure("The server offers no authentication mechanism this client supports.");
            }
        }

        static string Base64(string text)
        {
            return Convert.ToBase64String(Encoding.UTF8.GetBytes(text));
        }

        static void ExpectCode(SmtpReply reply, int code)
        {
            if (reply.StatusCode != code)
                throw new SmtpFailure(reply.StatusCode, reply.Text);
        }

        // A command never carries a line break of its own: that would smuggle a second command.
        SmtpReply SendCommand(string command)
        {
            if (command.IndexOfAny(new[] {'\r', '\n'}) >= 0)
                throw new SmtpFailure("An SMTP command may not contain a line break.");
            m_Writer.Write(command);
            m_Writer.Write("\r\n");
            m_Writer.Flush();
            return ReadReply();
        }

        // The whole reply must arrive within the timeout, however it is split into reads: a peer
        // that drips it a byte at a time cannot hold the send longer.
        SmtpReply ReadReply()
        {
            var buffer = new byte[kFirstReplyBuffer];
            int held = 0;
            Stopwatch clock = Stopwatch.StartNew();
            while (true)
            {
                CheckCancellation();
                int read = ReadWithinTimeout(buffer, held, clock);
                if (read <= 0)
                    break;
                held += read;
                if (ReplyComplete(buffer, held))
                    break;
                if (held == buffer.Length)
                {
                    if (buffer.Length >= kMaxReplyBytes)
                        throw new SmtpFailure("The server's reply is longer than " + kMaxReplyBytes + " bytes.");
                    Array.Resize(ref buffer, buffer.Length * 2);
                }
            }
            if (held == 0)
                throw new IOException("The server closed the connection.");
            return ParseReply(Encoding.ASCII.GetString(buffer, 0, held - 1));
        }

        // One read, given what is left of the reply's time; a read that the timeout ended says so,
        // instead of the socket's would-block error.
        int ReadWithinTimeout(byte[] buffer, int held, Stopwatch clock)
        {
            if (m_Timeout != 0)
            {
                long left = m_Timeout - clock.ElapsedMilliseconds;
                if (left <= 0)
                    throw ReplyTimedOut(null);
                m_Connection.ReceiveTimeout = (int)left;
            }
            try
            {
                return m_Stream.Read(buffer, held, buffer.Length - held);
            }
            catch (IOException error)
            {
                var socketError = error.InnerException as SocketException;
                if (socketError == null || (socketError.SocketErrorCode != SocketError.TimedOut && socketError.SocketErrorCode != SocketError.WouldBlock))
                    throw;
                throw ReplyTimedOut(error);
            }
        }

        TimeoutException ReplyTimedOut(Exception inner)
        {
            return new TimeoutException("The server sent no reply within " + m_Timeout + " ms.", inner);
        }

        static bool IsLineBreak(byte b)
        {
            return b == '\r' || b == '\n';
        }

        // Complete when the bytes end in a line break and the last line is a final reply line: a blank
        // after its code, or the code alone. Empty lines at the end belong to the line break of the
        // line before them; the scan stays within the bytes received.
        internal static bool ReplyComplete(byte[] bytes, int count)
        {
            if (count < 5 || !IsLineBreak(bytes[count - 1]))
                return false;
            int end = count;
            while (end > 0 && IsLineBreak(bytes[end - 1]))
                --end;
            int start = end;
            while (start > 0 && !IsLineBreak(bytes[start - 1]))
                --start;
            int length = end - start;
            return length == 3 || (length > 3 && bytes[start + 3] == ' ');
        }

        internal static SmtpReply ParseReply(string text)
        {
            if (text.Length < 4)
                throw new SmtpFailure("The server's reply is " + text.Length + " characters long, too short for a status code.");
            char fourth = text[3];
            if (fourth != ' ' && fourth != '-' && fourth != '\r' && fourth != '\n')
                throw new SmtpFailure("The server's reply is not an SMTP reply: \"" + text + "\" has no status code.");
            for (int i = 0; i < 3; ++i)
            {
                if (text[i] < '0' || text[i] > '9')
                    throw new FormatException("The server's reply starts with \"" + text.Substring(0, 3) + "\", not a status code.");
            }
            return new SmtpReply(int.Parse(text.Substring(0, 3), System.Globalization.CultureInfo.InvariantCulture), text);
        }

        // Raised at a cancellation check; Send swallows it.
        sealed class SendCancelledSignal : Exception
        {
            public SendCancelledSignal()
                : base("The background send was cancelled.")
            {
            }
        }
    }
}
