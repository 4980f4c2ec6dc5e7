using VuzadEngine;

namespace PictureBook
{
    // A button that opens a web address in the system's browser once the touch challenge is
    // passed, never while more than one finger is down; only web and mail addresses are opened.
    public class LinkOpener : MonoBehaviour
    {
        public const string OpeningLog = "Opening the link ";

        public string url = "";

        void Start()
        {
        }

        void Update()
        {
        }

        public void Open()
        {
            if (Input.touchCount > 1)
                return;
            TouchChallenge challenge = TouchChallenge.Instance;
            if (challenge == null)
            {
                Debug.LogWarning("The link " + url + " stays closed: the scene has no touch challenge");
                return;
            }
            challenge.successCallback = OpenLink;
            challenge.ShowChallenge();
        }

        public void OpenLink()
        {
            if (!LinkAddress.IsOpenable(url))
            {
                Debug.LogWarning("The link \"" + url + "\" is not opened: only web pages and mail links are");
                return;
            }
            Debug.Log(OpeningLog + url);
            Application.OpenURL(url);
        }
    }
}
