using System;
using System.Net;

namespace VuzadMail
{
    // The user name and password given to AUTH. The password stays in memory and goes only into the
    // AUTH exchange.
    public sealed class SmtpCredentials
    {
        readonly string m_UserName;
        readonly string m_Password;

        public SmtpCredentials(string userName, string password)
        {
            m_UserName = userName;
            m_Password = password;
        }

        // The same user name and password for every host, port and authentication type; no domain.
        public NetworkCredential GetCredential(string host, int port, string authenticationType)
        {
            return new NetworkCredential(m_UserName, m_Password, "");
        }
    }

    // One server reply: the status code of its first line and the whole text as received.
    public sealed class SmtpReply
    {
        readonly int m_StatusCode;
        readonly string m_Text;

        public SmtpReply(int statusCode, string text)
        {
            m_StatusCode = statusCode;
            m_Text = text;
        }

        public int StatusCode
        {
            get { return m_StatusCode; }
        }

        public string Text
        {
            get { return m_Text; }
        }

        // Codes of 400 and above are failures.
        public bool Failed
        {
            get { return m_StatusCode >= 400; }
        }
    }

    // The outcome of a background send.
    public sealed class SendCompletion
    {
        readonly Exception m_Error;
        readonly bool m_Cancelled;
        readonly object m_UserToken;

        public SendCompletion(Exception error, bool cancelled, object userToken)
        {
            m_Error = error;
            m_Cancelled = cancelled;
            m_UserToken = userToken;
        }

        public Exception Error
        {
            get { return m_Error; }
        }

        public bool Cancelled
        {
            get { return m_Cancelled; }
        }

        public object UserToken
        {
            get { return m_UserToken; }
        }
    }

    public delegate void SendFinishedHandler(object sender, SendCompletion completion);
}
