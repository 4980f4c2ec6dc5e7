using VuzadEngine;

namespace PictureBook
{
    // The mail link to the support address, its subject and body filled in: the device model and
    // the system, as in the feedback mail, escaped for the link. The address is a setting and is
    // checked once, so that nothing it holds can add to the link's subject or body.
    public class DeviceInfoLinkOpener : MonoBehaviour
    {
        public const string LinkPrefix = "mailto:";
        public const string SubjectSeparator = "?subject=";
        public const string BodySeparator = "&body=";
        public const string BodyPieceA = "Please write your message above this line.\n\nDevice: ";
        // The URL escaping writes a space as '+', which a mail link reads as a plus sign.
        public const string EscapedSpace = "+";
        public const string LinkSpace = "%20";

        public string supportAddress = "support@picturebook.example";

        bool m_AddressChecked;
        bool m_AddressUsable;

        // Behind the touch challenge, as the other ways out of the app.
        public void RequestFeedbackLink()
        {
            TouchChallenge challenge = TouchChallenge.Instance;
            if (challenge == null)
            {
                Debug.LogWarning("The mail link stays closed: the scene has no touch challenge");
                return;
            }
            challenge.successCallback = OpenFeedbackLink;
            challenge.ShowChallenge();
        }

        public void OpenFeedbackLink()
        {
            if (!SupportAddressUsable())
                return;
            string body = BodyPieceA + SystemInfo.deviceModel + FeedbackMailer.BodyPiece3 + SystemInfo.operatingSystem + FeedbackMailer.BodyPiece4;
            string link = LinkPrefix + supportAddress + SubjectSeparator + EscapeForLink(FeedbackMailer.FeedbackSubject) + BodySeparator + EscapeForLink(body);
            Application.OpenURL(link);
        }

        public static string EscapeForLink(string text)
        {
            return WWW.EscapeURL(text).Replace(EscapedSpace, LinkSpace);
        }

        // One '@' and none of the characters that end the address part of a mail link or start a
        // header line; checked on the first use, refused with one error.
        public static bool IsUsableSupportAddress(string address)
        {
            if (string.IsNullOrEmpty(address) || address.IndexOfAny(new[] { '?', '&', '\r', '\n' }) >= 0)
                return false;
            int at = address.IndexOf('@');
            return at >= 0 && address.IndexOf('@', at + 1) < 0;
        }

        bool SupportAddressUsable()
        {
            if (!m_AddressChecked)
            {
                m_AddressChecked = true;
                m_AddressUsable = IsUsableSupportAddress(supportAddress);
                if (!m_AddressUsable)
                    Debug.LogError("The support address \"" + supportAddress + "\" is not one mail address; the mail link stays closed");
            }
            return m_AddressUsable;
        }
    }
}
