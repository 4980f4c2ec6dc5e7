using System;
using System.Collections.Generic;
using System.IO;
using System.Linq;
using System.Security.Authentication;
using System.Text;
using System.Threading;
using VuzadTesting;

namespace VuzadMail.Tests
{
    static class SmtpClientTests
    {
        const int kWaitMilliseconds = 30000;

        static SmtpMailClient TlsClient(string server)
        {
            var client = new SmtpMailClient("localhost", TestFixtures.ServerPort(server));
            client.UseSsl = true;
            client.Credentials = new SmtpCredentials(TestFixtures.User, TestFixtures.Password);
            client.Timeout = kWaitMilliseconds;
            return client;
        }

        static SmtpMailClient ScriptedClient(ScriptedServer server)
        {
            var client = new SmtpMailClient("127.0.0.1", server.Port);
            client.Credentials = new SmtpCredentials(TestFixtures.User, TestFixtures.Password);
            client.Timeout = kWaitMilliseconds;
            return client;
        }

        static OutgoingMail SimpleMail()
        {
            return new OutgoingMail("Ann Lee <ann@example.com>", "bob@example.com", "Hello", "Body text");
        }

        // The server's log entries that the action added, without their arguments.
        static List<string> LoggedBy(string server, Action action)
        {
            TestFixtures.ServerPort(server);
            int before = TestFixtures.ServerLog(server).Count;
            action();
            return TestFixtures.ServerLog(server).Skip(before).Select(e => e.Split(':')[0]).ToList();
        }

        static void SendSimpleMail(SmtpMailClient client)
        {
            using (client)
            using (OutgoingMail mail = SimpleMail())
                client.Send(mail);
        }

        static string Base64(string text)
        {
            return Convert.ToBase64String(Encoding.UTF8.GetBytes(text));
        }

        [Test]
        static void StartTlsComesBeforeAnyCredentials()
        {
            List<string> log = LoggedBy("tls", () => SendSimpleMail(TlsClient("tls")));
            Check.Sequence(new[] {"connect", "EHLO", "STARTTLS", "handshake (tls)", "EHLO (tls)", "AUTH (tls)", "auth LOGIN ok (tls)", "MAIL (tls)", "RCPT (tls)", "DATA (tls)", "QUIT (tls)"},
                           log, "dialogue");
            List<string> parsed = TestFixtures.ParseMail(TestFixtures.ServerMails("tls").Last());
            Check.True(parsed.Contains("header Subject: Hello"), "the mail arrived");
        }

        [Test]
        static void CertificateForAnotherNameOrFromAnUnknownCaFailsBeforeAuth()
        {
            foreach (string server in new[] {"wrongname", "unknownca"})
            {
                SmtpFailure failure = null;
                List<string> log = LoggedBy(server, () => failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(TlsClient(server)), server));
                Check.Equal(-1, failure.StatusCode, server + " status");
                Check.True(failure.InnerException is AuthenticationException, server + " fails in the handshake: " + failure.InnerException);
                Check.Sequence(new[] {"connect", "EHLO", "STARTTLS"}, log, server + " dialogue");
            }
        }

        [Test]
        static void AuthMechanismFollowsTheOfferedWords()
        {
            var cases = new[] {
                new {Server = "plainlogin", Auth = new[] {"AUTH (tls)", "auth LOGIN ok (tls)"}},
                new {Server = "plainonly", Auth = new[] {"AUTH (tls)", "auth PLAIN ok (tls)"}},
                new {Server = "oldstyle", Auth = new string[0]},
                new {Server = "lowercase", Auth = new string[0]},
            };
            foreach (var row in cases)
            {
                List<string> log = LoggedBy(row.Server, () => SendSimpleMail(TlsClient(row.Server)));
                Check.Sequence(row.Auth, log.Where(e => e.StartsWith("AUTH") || e.StartsWith("auth")), row.Server + " authentication");
                Check.True(log.Contains("DATA (tls)"), row.Server + " delivers");
            }
        }

        [Test]
        static void HeloAfterRefusedEhloSendsWithoutAuth()
        {
            using (var server = new ScriptedServer(command => {
                       if (command.StartsWith("EHLO"))
                           return new[] {"500 no extensions here\r\n"};
                       if (command.StartsWith("HELO"))
                           return new[] {"250-scripted\r\n250 AUTH LOGIN PLAIN\r\n"};
                       return ScriptedServer.StandardReply(command);
                   }))
            {
                SendSimpleMail(ScriptedClient(server));
                Check.Sequence(new[] {"EHLO", "HELO", "MAIL", "RCPT", "DATA", ".", "QUIT"}, server.Commands.Select(c => c.Split(' ')[0]), "commands");
                Check.Equal("MAIL FROM:<ann@example.com>", server.Commands[2], "envelope sender");
            }
        }

        [Test]
        static void AuthRunsOnAPlainConnectionWhenOfferedAndRepliesSplitOverReads()
        {
            // The greeting and the EHLO reply arrive in pieces; the AUTH line is in the middle of the EHLO reply.
            string[] greeting = {"220-first greeting line\r\n220-sec", "ond\r\n", "220 ready\r\n"};
            using (var server = new ScriptedServer(greeting, command => {
                       if (command.StartsWith("EHLO"))
                           return new[] {"250-scripted\r\n250-AU", "TH PLAIN LOGIN\r\n", "250 SIZE 1000\r\n"};
                       if (command == "AUTH LOGIN")
                           return new[] {"334 VXNlcm5hbWU6\r\n"};
                       if (command == Base64(TestFixtures.User))
                           return new[] {"334 UGFzc3dvcmQ6\r\n"};
                       if (command == Base64(TestFixtures.Password))
                           return new[] {"235 accepted\r\n"};
                       if (command == ".")
                           return new[] {"554-one\r\n554-t", "wo\r\n", "554 three\r\n"};
                       return ScriptedServer.StandardReply(command);
                   }))
            {
                SmtpFailure failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(ScriptedClient(server)), "end of data refused");
                Check.Equal(554, failure.StatusCode, "the first line's code");
                Check.Equal("554-one\r\n554-two\r\n554 three\r", failure.Message, "the whole reply as text");
                Check.Sequence(new[] {"AUTH LOGIN", Base64(TestFixtures.User), Base64(TestFixtures.Password)}, server.Commands.Skip(1).Take(3), "AUTH LOGIN");
                Check.True(!server.Commands.Contains("QUIT"), "no QUIT after a refused mail");
            }
        }

        [Test]
        static void LongRepliesAreReadWholeUpTo64KiB()
        {
            var ehlo = new StringBuilder();
            for (int i = 0; i < 80; ++i)
                ehlo.Append("250-X-FILLER-EXTENSION-NUMBER-").Append(i).Append("\r\n");
            ehlo.Append("250 AUTH PLAIN\r\n");
            Check.True(ehlo.Length > 2048, "the reply needs several buffer sizes");
            using (var server = new ScriptedServer(command => command.StartsWith("EHLO") ? new[] {ehlo.ToString()} : command.StartsWith("AUTH PLAIN") ? new[] {"235 ok\r\n"} : ScriptedServer.StandardReply(command)))
            {
                SendSimpleMail(ScriptedClient(server));
                Check.Equal("AUTH PLAIN " + Base64("\0" + TestFixtures.User + "\0" + TestFixtures.Password), server.Commands[1], "the last line of the long reply counted");
            }

            string line = "220-" + new string('x', 1020) + "\r\n";
            var overlong = Enumerable.Repeat(line, 70).ToArray();
            using (var server = new ScriptedServer(overlong, null))
            {
                SmtpFailure failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(ScriptedClient(server)), "overlong greeting");
                Check.Equal(-1, failure.StatusCode, "general failure");
                Check.True(failure.InnerException == null && failure.Message.Contains("65536"), "the reply limit is named: " + failure.Message);
                Check.Equal(0, server.Commands.Count, "nothing sent after the overlong reply");
            }
        }

        [Test]
        static void SilentServerAndHangingConnectFailAfterTheTimeout()
        {
            using (var server = new ScriptedServer(command => command.StartsWith("EHLO") ? new string[0] : ScriptedServer.StandardReply(command)))
            {
                SmtpMailClient client = ScriptedClient(server);
                client.Timeout = 2000;
                SmtpFailure failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(client), "silent server");
                Check.Equal(-1, failure.StatusCode, "general failure");
                Check.True(failure.InnerException is TimeoutException && failure.Message.Contains("2000 ms"), "a read that timed out: " + failure.InnerException);
                Check.Sequence(new[] {"EHLO"}, server.Commands.Select(c => c.Split(' ')[0]), "the client gave up after EHLO");
            }

            // Silence after the mail was accepted changes nothing: QUIT's reply is not needed.
            using (var server = new ScriptedServer(command => command == "QUIT" ? new string[0] : ScriptedServer.StandardReply(command)))
            {
                SmtpMailClient client = ScriptedClient(server);
                client.Timeout = 2000;
                SendSimpleMail(client);
                Check.Equal("QUIT", server.Commands.Last(), "QUIT sent");
            }

            // A listener whose accept queue is full lets a further connect hang.
            var listener = new System.Net.Sockets.TcpListener(System.Net.IPAddress.Loopback, 0);
            listener.Start(0);
            int port = ((System.Net.IPEndPoint)listener.LocalEndpoint).Port;
            using (var filler = new System.Net.Sockets.TcpClient())
            {
                filler.Connect(System.Net.IPAddress.Loopback, port);
                var hanging = new SmtpMailClient("127.0.0.1", port);
                hanging.Timeout = 1000;
                SmtpFailure failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(hanging), "connect that never completes");
                Check.True(failure.InnerException is IOException && failure.Message.Contains("longer than 1000 ms"), "the connect timed out: " + failure.InnerException);
            }
            listener.Stop();
        }

        // Replies whose last line break lies 4 bytes before the end of a full read buffer, or that are
        // followed by an empty line, are read within the bytes received and complete at once.
        [Test]
        static void ReplyEndsAreFoundWithinTheBytesReceived()
        {
            string fullBuffer = "220-" + new string('x', 504) + "\r\n\r\n";
            Check.Equal(512, fullBuffer.Length, "the first part fills the read buffer");
            var greetings = new[] {
                new {Chunks = new[] {fullBuffer, "220 ready\r\n"}, What = "line break 4 bytes before a full buffer's end"},
                new {Chunks = new[] {"220 ready\r\n\r\n"}, What = "greeting followed by an empty line"},
            };
            foreach (var row in greetings)
            {
                using (var server = new ScriptedServer(row.Chunks, null))
                {
                    SmtpMailClient client = ScriptedClient(server);
                    client.Timeout = 1000;
                    SendSimpleMail(client);
                    Check.Equal("QUIT", server.Commands.Last(), row.What);
                }
            }
        }

        // Once the end of data is accepted the mail counts as sent, whatever the answer to QUIT.
        [Test]
        static void AnAnswerToQuitThatIsNoReplyLeavesTheMailSent()
        {
            foreach (string answer in new[] {"bye\r\n", "hello there\r\n", "2\r\n"})
            {
                using (var server = new ScriptedServer(command => command == "QUIT" ? new[] {answer, null} : ScriptedServer.StandardReply(command)))
                {
                    SmtpMailClient client = ScriptedClient(server);
                    client.Timeout = 1000;
                    SendSimpleMail(client);
                    Check.Equal(1, server.Commands.Count(c => c == "."), "the mail went once: " + answer.Trim());
                }
            }
        }

        // A greeting dripped a byte at a time, each byte well within the timeout, still has to arrive
        // whole within it.
        [Test]
        static void ADrippedGreetingFailsAfterTheTimeout()
        {
            string greeting = "220 a greeting that arrives one byte at a time\r\n";
            using (var server = new ScriptedServer(greeting.Select(c => c.ToString()).ToArray(), null))
            {
                SmtpMailClient client = ScriptedClient(server);
                client.Timeout = 500;
                SmtpFailure failure = Check.Throws<SmtpFailure>(() => SendSimpleMail(client), "dripped greeting");
                Check.True(failure.InnerException is TimeoutException && failure.Message.Contains("500 ms"), "the reply timed out: " + failure.InnerException);
                Check.Equal(0, server.Commands.Count, "nothing sent after the slow greeting");
            }
        }

        [Test]
        static void RefusedRecipientsAreListedInToCcBccOrderWithoutData()
        {
            var mail = new OutgoingMail("ann@example.com", "refuse-to@example.com", "Hello", "Body");
            mail.Cc.Add("carl@example.com");
            mail.Bcc.Add("refuse-bcc@example.com");
            RecipientsFailure failure = null;
            List<string> log = LoggedBy("tls", () => {
                using (SmtpMailClient client = TlsClient("tls"))
                    failure = Check.Throws<RecipientsFailure>(() => client.Send(mail), "two refused");
            });
            Check.Equal(3, log.Count(e => e == "RCPT (tls)"), "three RCPT TO");
            Check.True(!log.Contains("DATA (tls)") && !log.Contains("QUIT (tls)"), "no DATA and no QUIT: " + string.Join(", ", log));
            Check.Equal(-1, failure.StatusCode, "the list's code");
            Check.Sequence(new[] {"refuse-to@example.com 550", "refuse-bcc@example.com 550"}, failure.InnerFailures.Select(f => f.FailedRecipient + " " + f.StatusCode), "refused");
            mail.Dispose();
        }

        [Test]
        static void SettingsAreCheckedAndPortZeroMeans25()
        {
            var client = new SmtpMailClient("mail.example.com", 0);
            Check.Equal(25, client.Port, "port 0 in the constructor");
            Check.Equal(100000, client.Timeout, "default timeout");
            Check.Equal(2525, new SmtpMailClient("h", 2525).Port, "a port given");
            Check.Throws<ArgumentOutOfRangeException>(() => client.Port = 0, "port 0");
            Check.Throws<ArgumentOutOfRangeException>(() => client.Port = -5, "negative port");
            Check.Throws<ArgumentOutOfRangeException>(() => client.Timeout = -1, "negative timeout");
            client.Timeout = 0;
            Check.Throws<ArgumentNullException>(() => client.Host = null, "null host");
            Check.Throws<ArgumentException>(() => client.Host = "", "empty host");
            Check.Throws<NotImplementedException>(() => client.UseSystemCredentials = true, "system credentials");
            client.UseSystemCredentials = false;
            Check.Equal(false, client.UseSystemCredentials, "never system credentials");
            Check.Throws<ArgumentNullException>(() => client.Send((OutgoingMail)null), "null mail");
            Check.Throws<InvalidOperationException>(() => new SmtpMailClient().Send(SimpleMail()), "no host");
            Check.Throws<InvalidOperationException>(() => new SmtpMailClient(" ").Send(SimpleMail()), "blank host");
            client.DeliveryMethod = (DeliveryMethod)2;
            Check.Throws<NotSupportedException>(() => client.Send(SimpleMail()), "method 2");
            Check.Throws<InvalidOperationException>(() => client.CancelBackgroundSend(), "nothing to cancel");
        }

        // Runs posted completions on pool threads and keeps what they threw, as the engine's main-thread
        // context logs a failing task and goes on.
        sealed class CatchingContext : SynchronizationContext
        {
            public readonly List<Exception> Thrown = new List<Exception>();
            public readonly AutoResetEvent Ran = new AutoResetEvent(false);

            public override void Post(SendOrPostCallback work, object state)
            {
                ThreadPool.QueueUserWorkItem(_ => {
                    try
                    {
                        work(state);
                    }
                    catch (Exception error)
                    {
                        lock (Thrown)
                            Thrown.Add(error);
                    }
                    Ran.Set();
                });
            }
        }

        static void WithContext(CatchingContext context, Action action)
        {
            SynchronizationContext previous = SynchronizationContext.Current;
            SynchronizationContext.SetSynchronizationContext(context);
            try
            {
                action();
            }
            finally
            {
                SynchronizationContext.SetSynchronizationContext(previous);
            }
        }

        // A server that signals when EHLO arrives and answers it only once released.
        static ScriptedServer HoldingEhlo(ManualResetEvent atEhlo, ManualResetEvent release)
        {
            return new ScriptedServer(command => {
                if (command.StartsWith("EHLO"))
                {
                    atEhlo.Set();
                    release.WaitOne(kWaitMilliseconds);
                }
                return ScriptedServer.StandardReply(command);
            });
        }

        [Test]
        static void SecondBackgroundSendWhileOneRunsIsRefused()
        {
            var atEhlo = new ManualResetEvent(false);
            var release = new ManualResetEvent(false);
            using (ScriptedServer server = HoldingEhlo(atEhlo, release))
            {
                SmtpMailClient client = ScriptedClient(server);
                var finished = new List<SendCompletion>();
                var done = new ManualResetEvent(false);
                client.SendFinished += (sender, completion) => {
                    finished.Add(completion);
                    done.Set();
                };
                object token = new object();
                client.SendInBackground(SimpleMail(), token);
                Check.Throws<InvalidOperationException>(() => client.SendInBackground(SimpleMail(), null), "second background send");
                Check.True(atEhlo.WaitOne(kWaitMilliseconds), "the first send reached EHLO");
                Check.Throws<InvalidOperationException>(() => client.Port = 26, "settings locked while sending");
                release.Set();
                Check.True(done.WaitOne(kWaitMilliseconds), "the first send finished");
                Check.Equal(1, finished.Count, "one completion");
                Check.True(finished[0].Error == null && !finished[0].Cancelled && finished[0].UserToken == token, "delivered: " + finished[0].Error);
                Check.True(server.Commands.Contains("."), "the first mail went out");
            }
        }

        [Test]
        static void ThrowingSendFinishedHandlerLeavesTheClientReady()
        {
            var client = new SmtpMailClient();
            client.DeliveryMethod = DeliveryMethod.PickupDirectory;
            client.PickupDirectory = TestFixtures.NewFolder("pickup");
            int calls = 0;
            client.SendFinished += (sender, completion) => {
                ++calls;
                throw new InvalidOperationException("handler failure");
            };
            var context = new CatchingContext();
            for (int round = 1; round <= 2; ++round)
            {
                WithContext(context, () => client.SendInBackground(SimpleMail(), null));
                Check.True(context.Ran.WaitOne(kWaitMilliseconds), "completion ran");
                Check.Equal(round, context.Thrown.Count, "the handler's error reached the context");
            }
            Check.Equal(2, calls, "both sends completed");
            Check.Equal(2, Directory.GetFiles(client.PickupDirectory).Length, "both mails written");
        }

        [Test]
        static void CancelledBackgroundSendReportsCancelledWithoutQuit()
        {
            var atEhlo = new ManualResetEvent(false);
            var release = new ManualResetEvent(false);
            using (ScriptedServer server = HoldingEhlo(atEhlo, release))
            {
                SmtpMailClient client = ScriptedClient(server);
                SendCompletion result = null;
                var done = new ManualResetEvent(false);
                client.SendFinished += (sender, completion) => {
                    result = completion;
                    done.Set();
                };
                client.SendInBackground(SimpleMail(), "token");
                Check.True(atEhlo.WaitOne(kWaitMilliseconds), "the send reached EHLO");
                client.CancelBackgroundSend();
                release.Set();
                Check.True(done.WaitOne(kWaitMilliseconds), "the send finished");
                Check.True(result.Cancelled && result.Error == null, "reported as cancelled, not delivered: " + result.Error);
                Check.Equal("token", result.UserToken, "token");
                // The send stops at its next check: before it read EHLO's reply, or after it wrote MAIL FROM
                // and before it read that reply. Either way nothing after MAIL, and no QUIT.
                string[] commands = server.Commands.Select(c => c.Split(' ')[0]).ToArray();
                string seen = string.Join(" | ", commands);
                Check.True(seen == "EHLO" || seen == "EHLO | MAIL", "stopped without RCPT, DATA or QUIT: got [" + seen + "]");
            }
        }

        sealed class FailingStream : MemoryStream
        {
            public FailingStream()
                : base(new byte[100])
            {
            }

            public override int Read(byte[] buffer, int offset, int count)
            {
                throw new IOException("disk gone");
            }
        }

        [Test]
        static void PickupFolderMustExistAndNeverHoldsAPartialMail()
        {
            var client = new SmtpMailClient();
            client.DeliveryMethod = DeliveryMethod.PickupDirectory;
            client.PickupDirectory = Path.Combine(TestFixtures.NewFolder("pickup"), "missing");
            SmtpFailure missing = Check.Throws<SmtpFailure>(() => client.Send(SimpleMail()), "missing folder");
            Check.Equal(-1, missing.StatusCode, "general failure");

            client.PickupDirectory = TestFixtures.NewFolder("pickup");
            OutgoingMail mail = SimpleMail();
            mail.Attachments.Add(new MailAttachment(new FailingStream(), "broken.bin"));
            SmtpFailure failure = Check.Throws<SmtpFailure>(() => client.Send(mail), "unreadable attachment");
            Check.True(failure.InnerException is IOException, "the stream's error inside: " + failure.InnerException);
            Check.Equal(0, Directory.GetFileSystemEntries(client.PickupDirectory).Length, "no file left behind");

            client.Send(SimpleMail());
            string[] files = Directory.GetFiles(client.PickupDirectory);
            Check.Equal(1, files.Length, "one mail");
            Check.True(files[0].EndsWith(".eml") && Guid.TryParse(Path.GetFileNameWithoutExtension(files[0]), out Guid unused), "named by a GUID: " + files[0]);
        }
    }
}
