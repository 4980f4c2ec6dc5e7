using VuzadEngine;
using VuzadMail;

namespace PictureBook
{
    // The feedback and mail-sharing buttons: the feedback mail to the support address, carrying
    // the product, the device model and the system, behind the touch challenge; or a mail with
    // one file attached and no recipient.
    public class FeedbackMailer : MonoBehaviour
    {
        public const string FeedbackMarker = "#feedback#";
        public const string FeedbackSubject = "Feedback on the picture book";
        public const string BodyPiece1 = "Please write your message above this line.\n\nApp: ";
        public const string BodyPiece2 = "\nDevice: ";
        public const string BodyPiece3 = "\nSystem: ";
        public const string BodyPiece4 = "\n";
        public const string AttachmentSubject = "A picture book";
        public const string AttachmentBody = "Here is a book made with the picture book.";

        public static FeedbackMailer Instance;

        public string supportAddress = "support@picturebook.example";

        void Awake()
        {
            Instance = this;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        // The mail opens only once the challenge is passed.
        public void RequestFeedback()
        {
            TouchChallenge.Instance.successCallback = SendFeedback;
            TouchChallenge.Instance.ShowChallenge();
        }

        public void SendFeedback()
        {
            Compose(FeedbackMarker);
        }

        public void SendFile(string path)
        {
            Compose(path);
        }

        // The message goes once composing ends, also when it throws.
        public void Compose(string what)
        {
            MailMessageObject message = what != null && what.Contains(FeedbackMarker) ? BuildFeedbackMail() : BuildAttachmentMail(what);
            try
            {
                NativeMailFacade.Compose(message);
            }
            finally
            {
                message.Dispose();
            }
        }

        public static string FeedbackBody(string product, string model, string system)
        {
            return BodyPiece1 + product + BodyPiece2 + model + BodyPiece3 + system + BodyPiece4;
        }

        public MailMessageObject BuildFeedbackMail()
        {
            var message = new MailMessageObject();
            message.SetSubject(FeedbackSubject);
            message.SetBody(FeedbackBody(Application.productName, SystemInfo.deviceModel, SystemInfo.operatingSystem));
            message.SetHtml(false);
            message.AddTo(supportAddress);
            return message;
        }

        public MailMessageObject BuildAttachmentMail(string path)
        {
            var message = new MailMessageObject();
            message.SetSubject(AttachmentSubject);
            message.SetBody(AttachmentBody);
            message.SetHtml(false);
            if (!string.IsNullOrEmpty(path))
                message.AddAttachment(path);
            return message;
        }
    }
}
