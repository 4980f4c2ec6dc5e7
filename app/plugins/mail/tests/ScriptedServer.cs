using System;
using System.Collections.Generic;
using System.IO;
using System.Net;
using System.Net.Sockets;
using System.Text;
using System.Threading;
using VuzadTesting;

namespace VuzadMail.Tests
{
    // A loopback SMTP peer for the replies a real server does not give. It serves one connection: it
    // sends the greeting, then answers each command line (and the end of DATA, as ".") with the chunks
    // the reply function returns, pausing between chunks so that they arrive in separate reads. A null
    // answer closes the connection; an empty one stays silent. Every byte received is kept.
    sealed class ScriptedServer : IDisposable
    {
        const int kIdleMilliseconds = 20000;
        const int kChunkPauseMilliseconds = 60;

        readonly TcpListener m_Listener;
        readonly Thread m_Thread;
        readonly string[] m_Greeting;
        readonly Func<string, string[]> m_Reply;
        readonly MemoryStream m_Received = new MemoryStream();
        readonly List<string> m_Commands = new List<string>();

        public ScriptedServer(Func<string, string[]> reply)
            : this(new[] {"220 scripted ready\r\n"}, reply)
        {
        }

        public ScriptedServer(string[] greeting, Func<string, string[]> reply)
        {
            m_Greeting = greeting;
            m_Reply = reply ?? StandardReply;
            m_Listener = new TcpListener(IPAddress.Loopback, 0);
            m_Listener.Start();
            m_Thread = new Thread(Serve);
            m_Thread.IsBackground = true;
            m_Thread.Start();
        }

        public int Port
        {
            get { return ((IPEndPoint)m_Listener.LocalEndpoint).Port; }
        }

        // The command lines received, in order ("." for the end of mail data).
        public List<string> Commands
        {
            get
            {
                Finish();
                return m_Commands;
            }
        }

        public string Received
        {
            get
            {
                Finish();
                return Encoding.UTF8.GetString(m_Received.ToArray());
            }
        }

        // Answers as a plain server without extensions.
        public static string[] StandardReply(string command)
        {
            string verb = command.Split(' ')[0].ToUpperInvariant();
            switch (verb)
            {
                case "EHLO":
                    return new[] {"250-scripted\r\n250 8BITMIME\r\n"};
                case "DATA":
                    return new[] {"354 go ahead\r\n"};
                case "QUIT":
                    return new[] {"221 bye\r\n", null};
                default:
                    return new[] {"250 OK\r\n"};
            }
        }

        void Finish()
        {
            if (!m_Thread.Join(kIdleMilliseconds * 2))
                throw new CheckFailed("the scripted server did not finish");
        }

        void Serve()
        {
            try
            {
                if (!m_Listener.Server.Poll(kIdleMilliseconds * 1000, SelectMode.SelectRead))
                    return;
                using (TcpClient connection = m_Listener.AcceptTcpClient())
                {
                    connection.ReceiveTimeout = kIdleMilliseconds;
                    NetworkStream stream = connection.GetStream();
                    if (!Send(stream, m_Greeting))
                        return;
                    bool inData = false;
                    string line;
                    while ((line = ReadLine(stream)) != null)
                    {
                        if (inData && line != ".")
                            continue;
                        m_Commands.Add(line);
                        string[] answer = m_Reply(line);
                        if (!inData && line.ToUpperInvariant() == "DATA" && answer.Length > 0 && answer[0] != null && answer[0].StartsWith("354"))
                            inData = true;
                        else if (inData)
                            inData = false;
                        if (!Send(stream, answer))
                            return;
                    }
                }
            }
            catch (Exception)
            {
                // The client went away or the test stopped the server: nothing more to serve.
            }
            finally
            {
                m_Listener.Stop();
            }
        }

        // False when a null chunk asks to close the connection.
        static bool Send(NetworkStream stream, string[] chunks)
        {
            for (int i = 0; i < chunks.Length; ++i)
            {
                if (chunks[i] == null)
                    return false;
                if (i > 0)
                    Thread.Sleep(kChunkPauseMilliseconds);
                byte[] bytes = Encoding.ASCII.GetBytes(chunks[i]);
                stream.Write(bytes, 0, bytes.Length);
                stream.Flush();
            }
            return true;
        }

        string ReadLine(NetworkStream stream)
        {
            var line = new List<byte>();
            while (true)
            {
                int b = stream.ReadByte();
                if (b < 0)
                    return null;
                m_Received.WriteByte((byte)b);
                if (b == '\n')
                    break;
                line.Add((byte)b);
            }
            if (line.Count > 0 && line[line.Count - 1] == '\r')
                line.RemoveAt(line.Count - 1);
            return Encoding.UTF8.GetString(line.ToArray());
        }

        public void Dispose()
        {
            m_Listener.Stop();
            m_Thread.Join(kIdleMilliseconds * 2);
        }
    }
}
