using VuzadEngine;

namespace VuzadHelpers
{
    // A few lines of immediate-mode GUI: a title, then a row with a caption and a button showing
    // the link, which opens that link in the system's browser when clicked.
    public class UrlButtonOverlay : MonoBehaviour
    {
        const string kTitle = "Vuzad Picture Book";
        const string kLinkCaption = "More books:";
        const string kLink = "https://www.vuzad.com/books";

        void OnGUI()
        {
            GUILayout.Label(kTitle);
            GUILayout.BeginHorizontal();
            GUILayout.Label(kLinkCaption);
            if (GUILayout.Button(kLink))
                Application.OpenURL(kLink);
            GUILayout.EndHorizontal();
        }
    }
}
