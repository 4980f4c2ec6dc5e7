using System;
using System.Collections.Generic;

namespace VuzadMail
{
    // A failed SMTP send. The status code is the server's reply code, or -1 for a general failure.
    public class SmtpFailure : Exception
    {
        const string kDefaultMessage = "The mail could not be sent.";

        readonly int m_StatusCode;

        public SmtpFailure()
            : this(-1, kDefaultMessage)
        {
        }

        public SmtpFailure(int statusCode)
            : this(statusCode, kDefaultMessage)
        {
        }

        public SmtpFailure(string message)
            : this(-1, message)
        {
        }

        public SmtpFailure(int statusCode, string message)
            : base(message)
        {
            m_StatusCode = statusCode;
        }

        public SmtpFailure(string message, Exception innerException)
            : base(message, innerException)
        {
            m_StatusCode = -1;
        }

        public int StatusCode
        {
            get { return m_StatusCode; }
        }
    }

    // A recipient the server refused.
    public class RecipientFailure : SmtpFailure
    {
        const string kDefaultMessage = "The server refused a recipient.";

        readonly string m_FailedRecipient;

        public RecipientFailure()
            : base(-1, kDefaultMessage)
        {
        }

        public RecipientFailure(string message)
            : base(-1, message)
        {
        }

        public RecipientFailure(string message, Exception innerException)
            : base(message, innerException)
        {
        }

        public RecipientFailure(string message, string failedRecipient, Exception innerException)
            : base(message, innerException)
        {
            m_FailedRecipient = failedRecipient;
        }

        public RecipientFailure(int statusCode, string failedRecipient)
            : base(statusCode, kDefaultMessage)
        {
            m_FailedRecipient = failedRecipient;
        }

        public RecipientFailure(int statusCode, string failedRecipient, string serverResponse)
            : base(statusCode, serverResponse)
        {
            m_FailedRecipient = failedRecipient;
        }

        public string FailedRecipient
        {
            get { return m_FailedRecipient; }
        }
    }

    // Several refused recipients, in the order To, Cc, Bcc.
    public class RecipientsFailure : RecipientFailure
    {
        const string kDefaultMessage = "The server refused recipients.";

        readonly RecipientFailure[] m_InnerFailures;

        public RecipientsFailure()
            : this(kDefaultMessage)
        {
        }

        public RecipientsFailure(string message)
            : base(message)
        {
            m_InnerFailures = new RecipientFailure[0];
        }

        public RecipientsFailure(string message, Exception innerException)
            : base(message, innerException)
        {
            m_InnerFailures = new RecipientFailure[0];
        }

        public RecipientsFailure(string message, IList<RecipientFailure> innerFailures)
            : base(message)
        {
            if (innerFailures == null)
                throw new ArgumentNullException("innerFailures");
            m_InnerFailures = new RecipientFailure[innerFailures.Count];
            innerFailures.CopyTo(m_InnerFailures, 0);
        }

        public IList<RecipientFailure> InnerFailures
        {
            get { return Array.AsReadOnly(m_InnerFailures); }
        }
    }
}
