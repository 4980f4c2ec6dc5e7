using System.Collections;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The number of the page being edited and its label; stores the drawing into its slot (through
    // the page image store) before another page is shown, and turns the pages: previous, next and
    // add page, with the frame's page-turn animation.
    public class PagePreviewManager : MonoBehaviour
    {
        // The frame animator's triggers of a forward and a backward turn.
        public const string ForwardTrigger = "TurnForward";
        public const string BackwardTrigger = "TurnBackward";

        public static PagePreviewManager Instance;

        public int currentPage = 1;
        public Text pageLabel;
        public Selectable previousPageButton;
        public Selectable nextPageButton;
        // While a page turn runs; further turns are ignored.
        public bool isBusy;
        // The page as it is drawn on, shown and hidden with the drawing while an item is dragged.
        public GameObject pageObject;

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

        void Update()
        {
            previousPageButton.interactable = currentPage != 1;
        }

        public void SetPageLabel(int number)
        {
            pageLabel.text = number.ToString(CultureInfo.InvariantCulture);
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

        // A new page after the current one, drawn on the empty surface; above the page limit the
        // page-limit notice instead.
        public void AddPage()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            if (currentPage + 1 > list.pageLimit)
            {
                PageEditorScreen.Instance.ShowPageLimitNotice();
                return;
            }
            SetPageLabel(currentPage + 1);
            list.ShowPreviousInSideView(currentPage);
            list.mainView.texture = PageImageStore.Instance.blankPage;
            list.pageCount = list.pageCount + 1;
        }

        public void GoToPreviousPage()
        {
            if (isBusy)
                return;
            StopAllCoroutines();
            StartCoroutine(PreviousPageRoutine());
        }

        public void GoToNextPage()
        {
            if (isBusy)
                return;
            StopAllCoroutines();
            StartCoroutine(NextPageRoutine());
        }

        // From the last page the turn adds a page instead.
        IEnumerator NextPageRoutine()
        {
            DrawingBoard board = BeginTurn();
            yield return new WaitForEndOfFrame();
            StoreCurrentPage();
            yield return new WaitForSeconds(0.25f);
            board.ClearPage();
            if (currentPage >= PageThumbnailList.Instance.pageCount)
            {
                AddPage();
            }
            else
            {
                PageImageStore store = PageImageStore.Instance;
                store.ShowPagePair(currentPage, currentPage + 1, PageImageStore.FirstLayoutMarker);
                store.FrameAnimator.SetTrigger(ForwardTrigger);
                yield return new WaitForSeconds(0.25f);
                ShowPage(currentPage + 1);
            }
            EndTurn(board);
        }

        // From page 1 the page is shown again without a turn.
        IEnumerator PreviousPageRoutine()
        {
            DrawingBoard board = BeginTurn();
            yield return new WaitForEndOfFrame();
            StoreCurrentPage();
            yield return new WaitForSeconds(0.15f);
            board.ClearPage();
            if (currentPage < 2)
            {
                if (currentPage == 1)
                    ShowPage(1);
            }
            else
            {
                PageImageStore store = PageImageStore.Instance;
                store.ShowPagePair(currentPage, currentPage - 1, PageImageStore.SecondLayoutMarker);
                store.FrameAnimator.SetTrigger(BackwardTrigger);
                yield return new WaitForSeconds(0.25f);
                ShowPage(currentPage - 1);
            }
            EndTurn(board);
        }

        DrawingBoard BeginTurn()
        {
            isBusy = true;
            DrawingBoard board = DrawingBoard.Instance;
            board.interactionSwitch.enabled = false;
            return board;
        }

        void EndTurn(DrawingBoard board)
        {
            board.interactionSwitch.enabled = true;
            isBusy = false;
        }

        public void ResetToFirstPage()
        {
            SetPageLabel(1);
            currentPage = 1;
            StorePage(1);
            previousPageButton.gameObject.SetActive(true);
            nextPageButton.gameObject.SetActive(true);
        }

        public void SetLabelVisible(bool visible)
        {
            pageLabel.gameObject.SetActive(visible);
        }
    }
}
