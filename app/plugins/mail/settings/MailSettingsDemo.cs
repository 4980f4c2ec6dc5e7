using System;
using System.Runtime.CompilerServices;
using System.Text.RegularExpressions;
using VuzadEngine;
using VuzadEngine.UI;

[assembly: InternalsVisibleTo("MailSettingsFixture")]

namespace VuzadMail
{
    // The mail plug-in's sample screen: recipients, subject, body and an optional text attachment
    // typed into input fields, shown in the device's mail composer or sent over SMTP with the
    // account set on the behaviour. The typed values are kept in the preference store; the
    // buttons are enabled only when their inputs make sense, and Escape quits.
    public class MailSettingsDemo : MonoBehaviour
    {
        public string EmailAddress = "";
        public string account = "";
        public string password = "";
        public string server = "";
        public int port = 0;
        public bool useSsl = true;
        public InputField toInput;
        public InputField ccInput;
        public InputField bccInput;
        public InputField attachmentInput;
        public InputField subjectInput;
        public InputField bodyInput;
        public Toggle htmlToggle;
        public Button composeButton;
        public Button sendButton;

        // One address, or several separated by commas, each with blanks around it allowed.
        static readonly Regex s_AddressPattern = new Regex(@"^\s*[^@\s,]+@[^@\s,]+\.[^@\s,]+\s*(,\s*[^@\s,]+@[^@\s,]+\.[^@\s,]+\s*)*$");

        const string kKeyPrefix = "VuzadMail.Settings.";
        const string kToKey = "To";
        const string kCcKey = "Cc";
        const string kBccKey = "Bcc";
        const string kAttachmentKey = "Attachment";
        const string kSubjectKey = "Subject";
        const string kBodyKey = "Body";
        const string kHtmlKey = "Html";

        const string kDefaultTo = "feedback@example.com";
        const string kDefaultSubject = "A test mail";
        const string kDefaultBody = "This mail was written on the mail settings screen.";
        internal const string ErrorMarkerName = "Invalid";
        const string kAttachmentFileName = "attachment.txt";
        const string kQuitLabel = "Quit";
        internal const string SettingsMissingMessage = "SMTP settings missing";
        const int kEscapeKeyCode = 27;

        void Start()
        {
            LoadSettings();
            PopupMenuButton menu = PopupMenuButton.FindInScene();
            if (menu != null)
                menu.items = new[] {new PopupMenuItem(kQuitLabel, Application.Quit)};
            composeButton.onClick.AddListener(ShowComposer);
            sendButton.onClick.AddListener(SendMail);
            if (!IsSmtpConfigured())
            {
                Text label = sendButton.GetComponentInChildren<Text>();
                if (label != null)
                    label.text = SettingsMissingMessage;
            }
            foreach (InputField input in new[] {toInput, ccInput, bccInput, bodyInput})
                input.onValueChanged.AddListener(text => UpdateButtons());
            UpdateButtons();
        }

        void Update()
        {
            if (Input.GetKeyDown((KeyCode)kEscapeKeyCode))
                Application.Quit();
        }

        void OnDisable()
        {
            SaveSettings();
        }

        public void ShowComposer()
        {
            using (NativeMailFacade mail = CreateMail())
                mail.Show();
        }

        public void SendMail()
        {
            if (!IsSmtpConfigured())
            {
                Debug.LogError(SettingsMissingMessage);
                return;
            }
            using (NativeMailFacade mail = CreateMail())
            {
                Debug.Log("Sending the mail \"" + mail.Subject + "\" over SMTP.");
                string user = !string.IsNullOrEmpty(account) ? account : EmailAddress;
                mail.Send(server, SmtpPort(), EmailAddress, user, password, useSsl, LogSendResult);
            }
        }

        static void LogSendResult(NativeMailFacade mail, bool success, string error)
        {
            if (success)
                Debug.Log("The mail \"" + mail.Subject + "\" was sent.");
            else
                Debug.LogError("The mail \"" + mail.Subject + "\" was not sent: " + error);
        }

        internal int SmtpPort()
        {
            return port >= 1 ? port : NativeMailFacade.DefaultSmtpPort(useSsl);
        }

        public bool IsSmtpConfigured()
        {
            return !string.IsNullOrEmpty(server) && !string.IsNullOrEmpty(EmailAddress) && !string.IsNullOrEmpty(password);
        }

        // Every address field is validated, so that every marker shows its field's state.
        public void UpdateButtons()
        {
            bool interactable = true;
            foreach (InputField input in new[] {toInput, ccInput, bccInput})
                interactable = ValidateAddressField(input) && interactable;
            composeButton.interactable = interactable;
            bool anyRecipient = !string.IsNullOrEmpty(toInput.text) || !string.IsNullOrEmpty(ccInput.text) || !string.IsNullOrEmpty(bccInput.text);
            sendButton.interactable = interactable && IsSmtpConfigured() && anyRecipient && !string.IsNullOrEmpty(bodyInput.text);
        }

        public bool ValidateAddressField(InputField input)
        {
            bool valid = string.IsNullOrEmpty(input.text) || s_AddressPattern.IsMatch(input.text);
            Transform marker = input.transform.Find(ErrorMarkerName);
            if (marker != null)
                marker.gameObject.SetActive(!valid);
            return valid;
        }

        // The pieces between the commas, trimmed; empty pieces stay.
        public static string[] ParseAddressList(string text)
        {
            if (string.IsNullOrEmpty(text))
                return new string[0];
            string[] pieces = text.Split(',');
            for (int i = 0; i < pieces.Length; i++)
                pieces[i] = pieces[i].Trim();
            return pieces;
        }

        internal NativeMailFacade CreateMail()
        {
            SaveSettings();
            var mail = new NativeMailFacade();
            try
            {
                mail.SetSubject(subjectInput.text).SetBody(bodyInput.text).SetBodyHtml(htmlToggle.isOn);
                foreach (string address in ParseAddressList(toInput.text))
                    mail.AddTo(address);
                foreach (string address in ParseAddressList(ccInput.text))
                    mail.AddCc(address);
                foreach (string address in ParseAddressList(bccInput.text))
                    mail.AddBcc(address);
                if (!string.IsNullOrEmpty(attachmentInput.text))
                    mail.AddAttachment(attachmentInput.text, kAttachmentFileName);
                return mail;
            }
            catch (Exception)
            {
                mail.Dispose();
                throw;
            }
        }

        public void SaveSettings()
        {
            PlayerPrefs.SetString(kKeyPrefix + kToKey, toInput.text);
            PlayerPrefs.SetString(kKeyPrefix + kCcKey, ccInput.text);
            PlayerPrefs.SetString(kKeyPrefix + kBccKey, bccInput.text);
            PlayerPrefs.SetString(kKeyPrefix + kAttachmentKey, attachmentInput.text);
            PlayerPrefs.SetString(kKeyPrefix + kSubjectKey, subjectInput.text);
            PlayerPrefs.SetString(kKeyPrefix + kBodyKey, bodyInput.text);
            PlayerPrefs.SetInt(kKeyPrefix + kHtmlKey, htmlToggle.isOn ? 1 : 0);
            PlayerPrefs.Save();
        }

        public void LoadSettings()
        {
            toInput.text = PlayerPrefs.GetString(kKeyPrefix + kToKey, kDefaultTo);
            ccInput.text = PlayerPrefs.GetString(kKeyPrefix + kCcKey, "");
            bccInput.text = PlayerPrefs.GetString(kKeyPrefix + kBccKey, "");
            attachmentInput.text = PlayerPrefs.GetString(kKeyPrefix + kAttachmentKey, "");
            subjectInput.text = PlayerPrefs.GetString(kKeyPrefix + kSubjectKey, kDefaultSubject);
            bodyInput.text = PlayerPrefs.GetString(kKeyPrefix + kBodyKey, kDefaultBody);
            htmlToggle.isOn = PlayerPrefs.GetInt(kKeyPrefix + kHtmlKey, htmlToggle.isOn ? 1 : 0) != 0;
        }
    }
}
