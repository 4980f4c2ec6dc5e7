using VuzadEngine;

namespace PictureBook
{
    // The number of the page being edited; stores the drawing into its slot (through the page
    // image store) before another page is shown.
    public class PagePreviewManager : MonoBehaviour
    {
        public static PagePreviewManager Instance;

        public int currentPage = 1;

        void Awake()
        {
            Instance = this;
            currentPage = 1;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        public void SetPageLabel(int number)
        {
            currentPage = number;
        }

        // Captures the drawn page into the current page's slot; the number only selects a slot
        // that must exist.
        public void StorePage(int number)
        {
            PageThumbnailList.Instance.GetPage(number);
            PageImageStore.Instance.CapturePage(currentPage);
        }

        public void StoreCurrentPage()
        {
            StorePage(currentPage);
        }

        public void ShowPage(int number)
        {
            StoreCurrentPage();
            SetPageLabel(number);
            PageThumbnailList.Instance.ShowInMainView(number);
            PageThumbnailList.Instance.ShowPreviousInSideView(number);
        }

        public void ResetToFirstPage()
        {
            SetPageLabel(1);
            StorePage(1);
        }
    }
}
