using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // A slider on the page that turns a page by dragging: while it is dragged the turning page's
    // animator is frozen and posed from the slider's value; released below a quarter the turn
    // falls back, otherwise the next or previous page becomes the current one. Which way it turns
    // follows from its object's name. A release turns only a page its press has found: the press
    // takes a frame and a tenth of a second to store the page before the drag begins, and a
    // finger lifted sooner ends the press there, with no page to turn to.
    public class PageTurnSlider : MonoBehaviour
    {
        // The marker texts of the two sliders' names, and the page animator's turn states, each
        // holding its slider's marker and the page pair's layout marker of its direction.
        public const string NextMarker = "NextTurn";
        public const string PreviousMarker = "PreviousTurn";
        public const string NextTurnState = NextMarker + PageImageStore.FirstLayoutMarker;
        public const string PreviousTurnState = PreviousMarker + PageImageStore.SecondLayoutMarker;
        const float kFrozenSpeed = 0.0001f;
        const float kFallBackBelow = 0.25f;

        [System.NonSerialized] public Slider slider;
        public Animator pageAnimator;
        public string forwardState = "";
        public string backwardState = "";
        public bool dragging;
        public bool allowed;
        public int startPage;
        public int targetPage;

        void Start()
        {
            Setup();
        }

        public void Setup()
        {
            slider = GetComponent<Slider>();
            if (name.Contains(NextMarker))
            {
                forwardState = NextTurnState;
                backwardState = PreviousTurnState;
            }
            if (name.Contains(PreviousMarker))
            {
                forwardState = PreviousTurnState;
                backwardState = NextTurnState;
            }
        }

        public void ListenToSlider()
        {
            slider.onValueChanged.AddListener(OnSliderChanged);
        }

        public void OnSliderChanged(float ignored)
        {
            if (!dragging || !allowed)
                return;
            pageAnimator.Play(forwardState, 0, slider.value);
            PageImageStore.Instance.markerObject.SetActive(true);
        }

        public void BeginTurn()
        {
            StopAllCoroutines();
            allowed = false;
            StartCoroutine(TurnRoutine());
        }

        // The drawing is first stored from a capture of this frame's page, so that no stroke
        // drawn since the store's last capture is lost before the board is cleared.
        IEnumerator TurnRoutine()
        {
            yield return new WaitForEndOfFrame();
            PagePreviewManager preview = PagePreviewManager.Instance;
            preview.StoreCurrentPage();
            yield return new WaitForSeconds(0.1f);
            dragging = true;
            DraggableItem.Instance.carried.SetActive(true);
            startPage = preview.currentPage;
            DrawingBoard board = DrawingBoard.Instance;
            board.interactionSwitch.enabled = false;
            int pageLimit = PageThumbnailList.Instance.pageLimit;
            if (forwardState.Contains(NextMarker))
            {
                targetPage = startPage + 1;
                allowed = pageLimit >= targetPage;
            }
            if (forwardState.Contains(PreviousMarker))
            {
                targetPage = startPage - 1;
                if (targetPage <= 0 || pageLimit < targetPage)
                {
                    allowed = false;
                    yield break;
                }
                allowed = true;
            }
            if (!allowed)
                yield break;
            board.ClearPage();
            PageImageStore.Instance.ShowPagePair(startPage, targetPage, forwardState);
            pageAnimator.speed = kFrozenSpeed;
        }

        public void EndTurn()
        {
            Release(false);
        }

        public void EndTurnAndHideMarker()
        {
            Release(true);
        }

        // A press still storing its page is dropped, so that no drag begins after its release.
        void Release(bool hideMarker)
        {
            StopAllCoroutines();
            dragging = false;
            DrawingBoard.Instance.interactionSwitch.enabled = true;
            if (allowed)
            {
                float value = slider.value;
                if (value < kFallBackBelow)
                {
                    pageAnimator.Play(backwardState, 0, 1.0f - value);
                    if (hideMarker)
                        PageImageStore.Instance.markerObject.SetActive(false);
                }
                else
                {
                    // The page pair the drag showed goes with the completed turn, as after a
                    // button turn: the page area shows the one current page, and no capture of
                    // it can take the pair for the page.
                    PageImageStore.Instance.markerObject.SetActive(false);
                    if (targetPage > PageThumbnailList.Instance.pageCount)
                        PagePreviewManager.Instance.GoToNextPage();
                    else
                        PagePreviewManager.Instance.ShowPage(targetPage);
                }
                pageAnimator.speed = 1.0f;
                allowed = false;
            }
            DraggableItem.Instance.carried.SetActive(false);
        }
    }
}
