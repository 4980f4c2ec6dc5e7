using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;

namespace PictureBook
{
    // The go-to-page panel: the number typed into its input field becomes the page shown, kept
    // within the book's pages; a text that is no number changes nothing.
    public class GoToPagePanel : MonoBehaviour
    {
        public GameObject panel;

        public void ShowPanel()
        {
            panel.SetActive(true);
        }

        public void GoToPage(string text)
        {
            int number;
            if (!int.TryParse(text, NumberStyles.Integer, CultureInfo.CurrentCulture, out number))
                return;
            PagePreviewManager.Instance.ShowPage(Mathf.Clamp(number, 1, PageThumbnailList.Instance.pageCount));
        }

        public void GoToPageAndHide(string text)
        {
            GoToPage(text);
            panel.SetActive(false);
        }
    }

    // A list of objects that a scene fills, for the screens that read it.
    public class ObjectListHolder : MonoBehaviour
    {
        public List<GameObject> objects = new List<GameObject>();
    }
}
