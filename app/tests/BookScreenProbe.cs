using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The book screen in the books scene: its opening from the scene's start, the swipe hints
    // under the host script's fingers, the page-turn sliders, the go-to-page panel and, last, the
    // back key. The animator calls reach the preloaded recording rows.
    public class BookScreenProbe : MonoBehaviour
    {
        public Transform moverA;
        public Transform targetA;
        public Transform moverB;
        public Transform targetB;
        public List<GameObject> reveal = new List<GameObject>();
        public Canvas content;
        public Canvas hidden;
        public PageTurnSlider nextSlider;
        public PageTurnSlider previousSlider;
        public GameObject marker;
        public GoToPagePanel goTo;
        public ObjectListHolder holder;

        // The host script's times (seconds since the start-up) by which each of its swipes is
        // over, and by which its Escape has come.
        const float kOneFinger = 5.8f, kThreeFingers = 6.8f, kWrongWay = 7.8f, kShort = 8.8f, kLong = 9.8f, kAgain = 10.8f, kBack = 31.0f;

        int m_Callbacks;

        void Start()
        {
            BookExportProbe.OpenNoBook();
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            yield return null;
            BookExportProbe.GiveThePagesTheirViews();
            PageImageStore.Instance.markerObject = marker;
            yield return Opening();
            Report("TheObjectListHolderKeepsItsSceneList",
                   Expect(holder.objects.Count == 2 && holder.objects[0] == reveal[1] && holder.objects[1].name == "HintUp", "the holder has " + holder.objects.Count));
            Report("SwipesOn1024By768NeedFourTenthsOfTheWidthOrHeight", SwipeTable());
            yield return Swipes();
            yield return Drags();
            yield return GoToPages();
            yield return BackKey();
            Note("book screen done");
        }

        // A and B slide 1 s from 0.25 s with the overshooting ease, the reveal list and the fitters
        // come at 0.5 s, the blank pages follow.
        IEnumerator Opening()
        {
            Vector3 startA = moverA.position, startB = moverB.position;
            float firstMove = -1.0f, revealed = -1.0f, farthest = 0.0f, arrived = -1.0f;
            string fittedAtReveal = "the reveal never came", unfittedBefore = "";
            BookController books = BookController.Instance;
            while (Time.time < 2.0f)
            {
                float time = Time.time;
                if (firstMove < 0.0f && (moverA.position != startA || moverB.position != startB))
                    firstMove = time;
                float share = (moverA.position.x - startA.x) / (targetA.position.x - startA.x);
                farthest = Mathf.Max(farthest, share);
                if (arrived < 0.0f && moverA.position == targetA.position && moverB.position == targetB.position)
                    arrived = time;
                RectTransform rect = (RectTransform)content.transform;
                if (revealed < 0.0f && reveal[0].activeSelf)
                {
                    revealed = time;
                    fittedAtReveal = First(Expect(reveal[1].activeSelf, "the second revealed object is hidden"),
                                           Expect(Round(rect.anchorMin.x) == 0.0 && Round(rect.anchorMin.y) == 0.0419 && Round(rect.anchorMax.x) == 1.0 &&
                                                      Round(rect.anchorMax.y) == 0.9458 && content.sortingOrder == 4,
                                                  "at the reveal the content is anchored " + Text(rect.anchorMin) + " to " + Text(rect.anchorMax) + " at order " +
                                                      content.sortingOrder));
                }
                if (revealed < 0.0f && rect.anchorMin != new Vector2(0.25f, 0.25f))
                    unfittedBefore = "the content was fitted at " + time + ", before the reveal";
                yield return null;
            }
            RectTransform away = (RectTransform)hidden.transform;
            const float frame = 1.0f / 30.0f + 1e-4f;
            Report("TheOpeningSlidesBothObjectsForASecondWithTheOvershootingEase",
                   First(Expect(firstMove >= 0.25f && firstMove <= 0.25f + 2 * frame, "the objects first moved at " + firstMove),
                         Expect(arrived >= 1.25f && arrived <= 1.25f + 2 * frame, "both arrived at " + arrived),
                         Expect(farthest > 1.05f, "A went at most " + farthest + " of its way, no overshoot"),
                         Expect(moverA.position == targetA.position && moverB.position == targetB.position, "A or B did not end on its target")));
            Report("TheRevealAndTheSafeAreaComeAQuarterSecondAfterTheSlide",
                   First(Expect(revealed >= 0.5f && revealed <= 0.5f + 2 * frame, "the reveal came at " + revealed), unfittedBefore, fittedAtReveal,
                         Expect(hidden.sortingOrder == 9 && away.anchorMin == new Vector2(0.25f, 0.25f), "the inactive fitter was applied"),
                         Expect(PageThumbnailList.Instance.pages.Count == PageThumbnailList.Instance.pageLimit && PageImageStore.Instance.blankPage != null,
                                "the blank pages were not made: " + PageThumbnailList.Instance.pages.Count),
                         Expect(books.game.hintTable.Count == 4 && books.game.hintTable["HintLeft"] == books.hints[1], "the hint table has " + books.game.hintTable.Count)));
        }

        static string SwipeTable()
        {
            var cases = new[] {
                new { direction = SwipeDirections.Down, start = new Vector3(0, 500, 0), end = new Vector3(0, 90.5f, 0), holds = false },
                new { direction = SwipeDirections.Down, start = new Vector3(0, 500, 0), end = new Vector3(0, 90.3f, 0), holds = true },
                new { direction = SwipeDirections.Up, start = new Vector3(0, 90.3f, 0), end = new Vector3(0, 500, 0), holds = true },
                new { direction = SwipeDirections.Up, start = new Vector3(0, 500, 0), end = new Vector3(0, 0, 0), holds = false },
                new { direction = SwipeDirections.Down, start = new Vector3(0, 350, 0), end = new Vector3(0, 0, 0), holds = false },
                new { direction = SwipeDirections.Left, start = new Vector3(400, 0, 0), end = new Vector3(92.9f, 0, 0), holds = false },
                new { direction = SwipeDirections.Left, start = new Vector3(400, 0, 0), end = new Vector3(92.7f, 0, 0), holds = true },
                new { direction = SwipeDirections.Right, start = new Vector3(0, 0, 0), end = new Vector3(350, 0, 0), holds = true },
                new { direction = SwipeDirections.Right, start = new Vector3(350, 0, 0), end = new Vector3(0, 0, 0), holds = false },
                new { direction = "Sideways", start = new Vector3(0, 0, 0), end = new Vector3(1000, 1000, 0), holds = false },
            };
            string failure = "";
            foreach (var c in cases)
                if (SwipeDirections.Holds(c.direction, c.start, c.end, 1024, 768) != c.holds)
                    failure = First(failure, c.direction + " from " + Text(c.start) + " to " + Text(c.end) + " should " + (c.holds ? "" : "not ") + "count");
            return failure;
        }

        // The host script's swipes, each over by its time: one finger, three fingers, two the
        // wrong way, two too short, two far enough down (the hint goes), and the same again.
        IEnumerator Swipes()
        {
            BookController books = BookController.Instance;
            Note("screen " + Screen.width + " x " + Screen.height);
            books.ShowRandomHint();
            int shown = 0;
            foreach (GameObject hint in books.hints)
                shown += hint.activeSelf ? 1 : 0;
            Report("ARandomHintShowsOneHintAndEnablesTheSwipe",
                   Expect(shown == 1 && books.game.hintTable[books.game.shownHint].activeSelf && books.game.swipeEnabled, shown + " hints shown, " + books.game.shownHint));
            // The script swipes down: that hint is the one shown.
            books.game.hintTable[books.game.shownHint].SetActive(false);
            books.game.shownHint = BookController.HintPrefix + SwipeDirections.Down;
            GameObject down = books.game.hintTable[books.game.shownHint];
            down.SetActive(true);
            books.swipeDoneCallback = () => ++m_Callbacks;
            string failure = "";
            foreach (float over in new[] { kOneFinger, kThreeFingers, kWrongWay, kShort })
            {
                yield return Until(over);
                failure = First(failure, Expect(books.game.swipeEnabled && down.activeSelf && m_Callbacks == 0,
                                                "the swipe over at " + over + " ended the hint, from " + Text(books.game.swipeStart) + " to " + Text(books.game.swipeEnd)));
            }
            Report("OneOrThreeFingersAWrongWayOrAShortSwipeKeepTheHint", failure);
            yield return Until(kLong);
            Report("ATwoFingerSwipeFarEnoughDownHidesTheHint",
                   Expect(!books.game.swipeEnabled && !down.activeSelf && m_Callbacks == 1,
                          "enabled " + books.game.swipeEnabled + ", shown " + down.activeSelf + ", " + m_Callbacks + " callbacks, from " + Text(books.game.swipeStart) + " to " +
                              Text(books.game.swipeEnd)));
            down.SetActive(true);
            yield return Until(kAgain);
            Report("AfterASuccessNothingCountsUntilTheNextHint", Expect(!books.game.swipeEnabled && down.activeSelf && m_Callbacks == 1, m_Callbacks + " callbacks"));

            // Stopping: every hint's animator is told to close, the hints go a quarter second later.
            books.ShowRandomHint();
            for (int i = 0; i < books.hintAnimators.Count; ++i)
                books.hintAnimators[i] = new Animator();
            Note("hint animators " + Joined(books.hintAnimators.ConvertAll(a => Identity(a))));
            books.StopHints();
            bool stillShown = books.game.hintTable[books.game.shownHint].activeSelf;
            yield return new WaitForSeconds(0.3f);
            bool anyShown = false;
            foreach (GameObject hint in books.hints)
                anyShown |= hint.activeSelf;
            Report("StoppingTheHintsClosesThemAndHidesThemAQuarterSecondLater",
                   Expect(stillShown && !anyShown && !books.game.swipeEnabled, "shown at the stop " + stillShown + ", after " + anyShown));
        }

        static PageThumbnailList Pages
        {
            get { return PageThumbnailList.Instance; }
        }

        static PagePreviewManager Preview
        {
            get { return PagePreviewManager.Instance; }
        }

        IEnumerator Drags()
        {
            PageImageStore store = PageImageStore.Instance;
            for (int number = 1; number <= Pages.pageLimit; ++number)
                Pages.SetPage(number, new PageSlot(1, BookExportProbe.SolidPicture(store.storedPageWidth, store.storedPageHeight, BookExportProbe.PageColours[number - 1])));
            Pages.pageCount = 3;
            Preview.ShowPage(1);
            yield return new WaitForSeconds(0.2f);
            nextSlider.pageAnimator = new Animator();
            previousSlider.pageAnimator = new Animator();
            nextSlider.ListenToSlider();
            previousSlider.ListenToSlider();
            Note("drag animators next " + Identity(nextSlider.pageAnimator) + " previous " + Identity(previousSlider.pageAnimator) + " forward " +
                 Animator.StringToHash(PageTurnSlider.NextTurnState) + " backward " + Animator.StringToHash(PageTurnSlider.PreviousTurnState));
            Report("TheSlidersTakeTheirStatesFromTheirNames",
                   Expect(nextSlider.forwardState == PageTurnSlider.NextTurnState && nextSlider.backwardState == PageTurnSlider.PreviousTurnState &&
                              previousSlider.forwardState == PageTurnSlider.PreviousTurnState && previousSlider.backwardState == PageTurnSlider.NextTurnState,
                          "next " + nextSlider.forwardState + "/" + nextSlider.backwardState + ", previous " + previousSlider.forwardState));

            // Something drawn on page 1 since the store's last capture, which is stale.
            GameObject stroke = new GameObject("Stroke");
            stroke.transform.SetParent(DrawingBoard.Instance.contentParent, false);
            Color32 stale = new Color32(255, 0, 255, 255);
            store.capturedPicture = BookExportProbe.SolidPicture(store.width, store.height, stale);
            yield return new WaitForEndOfFrame();
            Texture2D screen = new Texture2D(store.width, store.height);
            screen.ReadPixels(new Rect(store.leftX, store.bottomY, store.width, store.height), 0, 0);
            Color32 onScreen = screen.GetPixels32()[0];
            nextSlider.slider.value = 0.0f;
            nextSlider.BeginTurn();
            yield return new WaitForSeconds(0.3f);
            Color32 stored = Pages.GetPage(1).picture.GetPixels32()[0];
            Report("TheDragStoresAFreshCaptureOfThePageNotTheStoresLastPicture",
                   Expect(BookExportProbe.SameColour(stored, onScreen) && !BookExportProbe.SameColour(stored, stale),
                          "page 1 holds " + stored + ", the screen " + onScreen));
            Report("ADragHoldsTheBoardAndShowsThePagePair",
                   Expect(nextSlider.dragging && nextSlider.allowed && nextSlider.startPage == 1 && nextSlider.targetPage == 2 &&
                              !DrawingBoard.Instance.interactionSwitch.enabled && DraggableItem.Instance.carried.activeSelf &&
                              store.firstView.texture == Pages.GetPage(1).picture && store.secondView.texture == Pages.GetPage(2).picture,
                          "dragging " + nextSlider.dragging + ", allowed " + nextSlider.allowed + ", " + nextSlider.startPage + " to " + nextSlider.targetPage));
            nextSlider.slider.value = 0.6f;
            bool scrubbed = marker.activeSelf;
            marker.SetActive(false);
            nextSlider.slider.value = 0.24f;
            nextSlider.EndTurnAndHideMarker();
            yield return new WaitForSeconds(0.5f);
            Report("AReleaseBelowAQuarterFallsBack",
                   Expect(scrubbed && !marker.activeSelf && Preview.currentPage == 1 && !nextSlider.allowed && !nextSlider.dragging &&
                              DrawingBoard.Instance.interactionSwitch.enabled && !DraggableItem.Instance.carried.activeSelf,
                          "scrubbed " + scrubbed + ", page " + Preview.currentPage));

            yield return Drag(nextSlider, 0.25f);
            Report("AReleaseAtAQuarterTurnsThePage", Expect(Preview.currentPage == 2 && Pages.pageCount == 3, "page " + Preview.currentPage));

            Preview.ShowPage(1);
            marker.SetActive(false);
            previousSlider.BeginTurn();
            yield return new WaitForSeconds(0.3f);
            bool heldOnly = previousSlider.dragging && !previousSlider.allowed && DraggableItem.Instance.carried.activeSelf;
            previousSlider.slider.value = 0.7f;
            bool unscrubbed = !marker.activeSelf;
            previousSlider.EndTurn();
            yield return new WaitForSeconds(0.5f);
            Report("OnPageOneThePreviousSliderOnlyStoresAndCarries",
                   Expect(heldOnly && unscrubbed && Preview.currentPage == 1 && !DraggableItem.Instance.carried.activeSelf, "page " + Preview.currentPage));

            Preview.ShowPage(3);
            yield return Drag(nextSlider, 0.9f);
            Report("TheNextSliderOnTheLastPageAddsAPage", Expect(Preview.currentPage == 4 && Pages.pageCount == 4, "page " + Preview.currentPage + " of " + Pages.pageCount));

            Pages.pageCount = Pages.pageLimit;
            Preview.ShowPage(Pages.pageLimit);
            yield return Drag(nextSlider, 0.9f);
            Report("NoTurnPastThePageLimit",
                   Expect(Preview.currentPage == Pages.pageLimit && Pages.pageCount == Pages.pageLimit && !nextSlider.allowed, "page " + Preview.currentPage));
        }

        IEnumerator Drag(PageTurnSlider turn, float release)
        {
            turn.BeginTurn();
            yield return new WaitForSeconds(0.3f);
            turn.slider.value = release;
            turn.EndTurn();
            yield return new WaitForSeconds(0.6f);
        }

        IEnumerator GoToPages()
        {
            Pages.pageCount = 3;
            Preview.ShowPage(2);
            // From page 2 a text that is no number must keep page 2: read as 0 it would show page 1,
            // read as a large number page 3.
            var cases = new[] {
                new { text = "x", page = 2 }, new { text = "0", page = 1 }, new { text = "7", page = 3 }, new { text = " 2 ", page = 2 },
                new { text = "", page = 2 }, new { text = "+3", page = 3 }, new { text = "-4", page = 1 }, new { text = "2.5", page = 1 },
            };
            string failure = "";
            foreach (var c in cases)
            {
                goTo.GoToPage(c.text);
                yield return null;
                failure = First(failure, Expect(Preview.currentPage == c.page, "\"" + c.text + "\" shows page " + Preview.currentPage + ", not " + c.page));
            }
            Report("GoToPageClampsNumbersAndIgnoresOtherTexts", failure);
            goTo.ShowPanel();
            bool shown = goTo.panel.activeSelf;
            goTo.GoToPageAndHide("3");
            Report("GoToPageAndHideShowsThePageAndHidesThePanel",
                   Expect(shown && !goTo.panel.activeSelf && Preview.currentPage == 3, "shown " + shown + ", page " + Preview.currentPage));
        }

        // The host script's Escape goes back out of the screen: the page it shows is kept for the
        // shelf.
        IEnumerator BackKey()
        {
            Pages.mainView.texture = Pages.GetPage(2).picture;
            Texture2D kept = PageSnapshotCapture.Instance.fourthSlot;
            Note("waiting for the back key");
            while (PageSnapshotCapture.Instance.fourthSlot == kept && Time.realtimeSinceStartup < kBack)
                yield return null;
            Report("EscapeGoesBack", Expect(PageSnapshotCapture.Instance.fourthSlot != kept, "the editor was not left"));
        }

        static IEnumerator Until(float hostTime)
        {
            while (Time.realtimeSinceStartup < hostTime)
                yield return null;
        }

        static double Round(float value)
        {
            return Math.Round(value, 4);
        }

        static string Text(Vector2 value)
        {
            return "(" + CheckReport.Text(value.x) + ", " + CheckReport.Text(value.y) + ")";
        }
    }
}
