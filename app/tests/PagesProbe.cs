using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;
using Object = VuzadEngine.Object;

namespace PictureBookTests
{
    // Runs the page list and the preview manager in the books scene once the export probe is
    // done: a new book's blank pages, turning past the last page up to the limit, going back from
    // page 1, clearing every page, the flip-book after a save, the playback loop, sample books
    // and a numbered picture.
    public class PagesProbe : MonoBehaviour
    {
        public const string SampleBookPath = "Samples/TwoPages";
        // Set once every check of the probe has run.
        public static bool Finished;
        const int kStoredWidth = 20;
        const int kStoredHeight = 15;

        public GameObject notice;
        public Behaviour boardSwitch;
        public GameObject[] playbackObjects;
        PageThumbnailList m_Pages;
        PagePreviewManager m_Preview;
        PageImageStore m_Store;
        // The pages the playback view or main view showed, with the time each appeared.
        readonly List<KeyValuePair<float, Texture>> m_Shown = new List<KeyValuePair<float, Texture>>();
        // What is recorded after every frame's coroutine steps, and when the editor was left.
        Func<Texture> m_Watched;
        float m_Left = -1.0f;
        Texture2D m_FourthSlotAtStart;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            while (!BookExportProbe.Finished)
                yield return null;
            m_Pages = PageThumbnailList.Instance;
            m_Preview = PagePreviewManager.Instance;
            m_Store = PageImageStore.Instance;

            BookExportProbe.OpenNoBook();
            m_Pages.CreateBlankPages();
            yield return new WaitForSeconds(0.2f);
            Report("ANewBookGetsWhiteEightByEightPages", BlankPages());

            // Stored pictures of the stored size, so that a blank page fits them whole.
            m_Store.storedPageWidth = kStoredWidth;
            m_Store.storedPageHeight = kStoredHeight;
            m_Store.blankPage = BookExportProbe.SolidPicture(kStoredWidth, kStoredHeight, new Color32(255, 255, 255, 255));
            ColourPages();
            m_Pages.pageCount = 3;
            m_Preview.ShowPage(3);
            yield return new WaitForSeconds(0.1f);

            // Two requests in one frame turn once; from the last page each turn adds a page, at
            // the limit the notice comes instead. The notice an earlier probe's failed export
            // showed is put away first.
            notice.SetActive(false);
            string failure = "";
            for (int expected = 4; expected <= m_Pages.pageLimit; ++expected)
            {
                m_Preview.GoToNextPage();
                m_Preview.GoToNextPage();
                yield return new WaitForSeconds(0.1f);
                failure = First(failure, Expect(m_Preview.isBusy && !boardSwitch.enabled, "the turn to " + expected + " did not hold the board"));
                yield return new WaitForSeconds(0.3f);
                failure = First(failure, AddedPage(expected));
            }
            bool noticeBefore = notice.activeSelf;
            PageEditorScreen.Instance.NoticeAnimator = new Animator();
            Note("notice animator " + Identity(PageEditorScreen.Instance.NoticeAnimator));
            m_Preview.GoToNextPage();
            yield return new WaitForSeconds(0.4f);
            Report("NextFromTheLastPageAddsPagesUpToTheLimit",
                   First(failure, Expect(!noticeBefore && notice.activeSelf, "the page-limit notice is not shown"),
                         Expect(m_Pages.pageCount == m_Pages.pageLimit && m_Preview.currentPage == m_Pages.pageLimit && !m_Preview.isBusy,
                                "at the limit: page " + m_Preview.currentPage + " of " + m_Pages.pageCount)));
            // Half a second after it came its animator closes it, a quarter later it goes.
            yield return new WaitForSeconds(0.8f);
            Report("ThePageLimitNoticeClosesThroughItsAnimator", Expect(!notice.activeSelf, "the notice is still shown"));
            notice.SetActive(false);

            m_Preview.ShowPage(1);
            yield return null;
            m_Preview.GoToPreviousPage();
            yield return new WaitForSeconds(0.4f);
            Report("BackFromPageOneShowsPageOneWithoutATurn",
                   Expect(m_Preview.currentPage == 1 && m_Pages.mainView.texture == m_Pages.GetPage(1).picture && m_Pages.sideView.texture == m_Pages.GetPage(1).picture &&
                              !m_Preview.isBusy && boardSwitch.enabled && !m_Preview.previousPageButton.interactable && m_Preview.pageLabel.text == "1",
                          "page " + m_Preview.currentPage + ", busy " + m_Preview.isBusy + ", previous " + m_Preview.previousPageButton.interactable));

            yield return PageTurns();
            yield return ClearingAllPages();
            yield return FlipBook();
            yield return PlaybackLoop();
            yield return SampleBooks();
            yield return NumberedPicture();
            Note("pages done");
            Finished = true;
        }

        string BlankPages()
        {
            for (int number = 1; number <= m_Pages.pageLimit; ++number)
            {
                PageSlot slot = m_Pages.GetPage(number);
                if (slot.mark != 1 || slot.picture.width != 8 || slot.picture.height != 8 || slot.picture.name != PageThumbnailList.BlankPictureNamePrefix + number ||
                    !AllOf(slot.picture, new Color32(255, 255, 255, 255)))
                    return "page " + number + " is " + slot.picture.width + " x " + slot.picture.height + " " + slot.picture.name + " mark " + slot.mark;
            }
            // The store went on with its blank page and page 1.
            return Expect(m_Store.blankPage != null && m_Preview.currentPage == 1 && m_Preview.pageLabel.text == "1", "the blank page did not follow");
        }

        // The turn to page `expected` added it: the empty surface shown, the page before it at the
        // side, the board given back.
        string AddedPage(int expected)
        {
            return Expect(m_Pages.pageCount == expected && m_Preview.currentPage == expected && m_Preview.pageLabel.text == expected.ToString() &&
                              m_Pages.mainView.texture == m_Store.blankPage && m_Pages.sideView.texture == m_Pages.GetPage(expected - 1).picture &&
                              !m_Preview.isBusy && boardSwitch.enabled,
                          "after the turn to " + expected + ": page " + m_Preview.currentPage + " of " + m_Pages.pageCount);
        }

        // Between two pages of a three-page book: the pair of the current and the next (or
        // previous) page is shown, the frame's trigger fires and a quarter of a second later the
        // other page is current.
        IEnumerator PageTurns()
        {
            ColourPages();
            m_Pages.pageCount = 3;
            m_Preview.ShowPage(1);
            yield return new WaitForSeconds(0.1f);
            m_Store.FrameAnimator = new Animator();
            Note("frame animator " + Identity(m_Store.FrameAnimator));
            string forward = "";
            yield return Turn(true, 1, 2, result => forward = result);
            string backward = "";
            yield return Turn(false, 2, 1, result => backward = result);
            Report("NextAndPreviousTurnBetweenPagesThroughThePagePair", First(forward, backward));
            m_Store.FrameAnimator = null;
        }

        // One turn from page `from` to page `to`: the pair shows `from` and `to` in the layout of
        // the turn's direction, then `to` becomes current 0.25 s later.
        IEnumerator Turn(bool next, int from, int to, Action<string> result)
        {
            m_Store.firstLabel.text = "";
            m_Store.secondLabel.text = "";
            // The backward layout shows the pair the other way round.
            int first = next ? from : to, second = next ? to : from;
            float paired = -1.0f, landed = -1.0f, start = Time.time;
            if (next)
                m_Preview.GoToNextPage();
            else
                m_Preview.GoToPreviousPage();
            while (Time.time - start < 1.0f && landed < 0.0f)
            {
                yield return null;
                if (paired < 0.0f && m_Store.firstLabel.text == first.ToString() && m_Store.secondLabel.text == second.ToString() &&
                    m_Store.firstView.texture == m_Pages.GetPage(first).picture && m_Store.secondView.texture == m_Pages.GetPage(second).picture)
                    paired = Time.time;
                if (m_Preview.currentPage == to)
                    landed = Time.time;
            }
            yield return new WaitForSeconds(0.1f);
            string what = (next ? "next" : "previous") + " from " + from;
            result(First(Expect(paired >= 0.0f, what + ": the pair " + m_Store.firstLabel.text + ", " + m_Store.secondLabel.text + " was shown"),
                         Expect(landed - paired >= 0.25f - 1e-4f && landed - paired < 0.25f + 2.0f / 30.0f, what + ": landed " + Text(landed - paired) + " s after the pair"),
                         Turned(to)));
        }

        // The turn ended on page `page` of a book of three, shown with the page before it (page 1
        // beside itself).
        string Turned(int page)
        {
            return Expect(m_Preview.currentPage == page && m_Preview.pageLabel.text == page.ToString() && m_Pages.pageCount == 3 &&
                              m_Pages.mainView.texture == m_Pages.GetPage(page).picture && m_Pages.sideView.texture == m_Pages.GetPage(Mathf.Max(page - 1, 1)).picture &&
                              !m_Preview.isBusy && boardSwitch.enabled,
                          "the turn ended on page " + m_Preview.currentPage + " of " + m_Pages.pageCount + ", busy " + m_Preview.isBusy);
        }

        // Pages 1 to 5 in use are painted white in place and marked cleared; the current page 6
        // is blanked with the board's drawing but keeps its mark; page 7 keeps its picture; one
        // page stays and page 1 is current.
        IEnumerator ClearingAllPages()
        {
            ColourPages();
            m_Pages.pageCount = 5;
            m_Preview.ShowPage(6);
            yield return new WaitForSeconds(0.1f);
            List<Texture2D> before = new List<Texture2D>();
            for (int number = 1; number <= 6; ++number)
                before.Add(m_Pages.GetPage(number).picture);
            new GameObject("Stroke").transform.SetParent(DrawingBoard.Instance.contentParent, false);
            DrawingBoard.Instance.orderCounter = 4;
            m_Pages.ClearAllPages();
            bool loading = PageEditorScreen.Instance.loadingOverlay.activeSelf;
            yield return new WaitForSeconds(0.5f);
            string failure = "";
            for (int number = 1; number <= 5; ++number)
            {
                PageSlot slot = m_Pages.GetPage(number);
                failure = First(failure, Expect(slot.mark == -1 && slot.picture == before[number - 1] && AllOf(slot.picture, new Color32(255, 255, 255, 255)),
                                                "page " + number + " mark " + slot.mark));
            }
            PageSlot sixth = m_Pages.GetPage(6), seventh = m_Pages.GetPage(7);
            Report("ClearingAllPagesLeavesOneWhitePage",
                   First(failure, Expect(loading && !PageEditorScreen.Instance.loadingOverlay.activeSelf, "the loading overlay"),
                         Expect(sixth.mark == 1 && AllOf(sixth.picture, new Color32(255, 255, 255, 255)), "the current page was not blanked alone"),
                         Expect(seventh.mark == 1 && AllOf(seventh.picture, BookExportProbe.PageColours[6]), "page 7 changed"),
                         Expect(m_Pages.pageCount == 1 && m_Preview.currentPage == 1 && m_Pages.mainView.texture == m_Store.blankPage, "page count " + m_Pages.pageCount),
                         Expect(DrawingBoard.Instance.contentParent.childCount == 0 && DrawingBoard.Instance.orderCounter == 0, "the drawing stays")));
        }

        // The book played after its save: five pages for 0.084 s each in the playback view, then
        // the editor is left (its back entry keeps the page it showed last for the shelf).
        IEnumerator FlipBook()
        {
            ColourPages();
            m_Pages.pageCount = 5;
            BookController books = BookController.Instance;
            books.playbackImage.texture = null;
            m_Pages.mainView.texture = m_Pages.GetPage(2).picture;
            m_Shown.Clear();
            m_Left = -1.0f;
            m_FourthSlotAtStart = PageSnapshotCapture.Instance.fourthSlot;
            m_Watched = () => books.playbackImage.texture;
            books.StartCoroutine(books.PlayBook());
            float start = Time.time, longestFrame = 0.0f;
            while (Time.time - start < 1.0f && m_Left < 0.0f)
            {
                yield return null;
                longestFrame = Mathf.Max(longestFrame, Time.deltaTime);
            }
            m_Watched = null;
            float left = m_Left;
            string failure = Expect(m_Shown.Count == 5, "shown " + m_Shown.Count + " pictures");
            for (int i = 0; i < m_Shown.Count && failure == ""; ++i)
            {
                float end = i + 1 < m_Shown.Count ? m_Shown[i + 1].Key : left;
                float shown = end - m_Shown[i].Key;
                failure = First(Expect(m_Shown[i].Value == m_Pages.GetPage(i + 1).picture, "picture " + i + " is not page " + (i + 1)),
                                Expect(shown >= 0.084f - 1e-4f && shown < 0.084f + longestFrame + 1e-4f, "page " + (i + 1) + " shown for " + Text(shown)));
            }
            Report("AFlipBookShowsEachPageFor84MillisecondsThenLeaves",
                   First(failure, Expect(left > 0.0f, "the editor was not left"), Expect(m_Pages.GetPage(1).picture != null, "the pictures went")));
        }

        // The loop wraps from the last page to page 1 until stopped, with the first playback
        // object shown and the input off; stopping shows the page on screen and gives all back.
        // Played once, the pages run through once and the playback stops by itself.
        IEnumerator PlaybackLoop()
        {
            m_Pages.pageCount = 3;
            m_Preview.ShowPage(1);
            yield return new WaitForSeconds(0.1f);
            m_Shown.Clear();
            m_Watched = () => m_Pages.mainView.texture;
            m_Pages.StartPlayLoop();
            yield return new WaitForSeconds(1.3f);
            m_Watched = null;
            bool during = playbackObjects[0].activeSelf && !m_Pages.sideView.gameObject.activeSelf && !m_Pages.interactionInput.enabled && m_Pages.isPlaying;
            string order = "";
            foreach (KeyValuePair<float, Texture> shown in m_Shown)
                for (int number = 1; number <= 3; ++number)
                    if (shown.Value == m_Pages.GetPage(number).picture)
                        order += number;
            int onScreen = m_Pages.shownPage;
            m_Pages.StopPlayback();
            yield return null;
            bool stopped = !m_Pages.isPlaying && m_Preview.currentPage == onScreen && m_Pages.mainView.texture == m_Pages.GetPage(onScreen).picture &&
                           !playbackObjects[0].activeSelf && m_Pages.sideView.gameObject.activeSelf && !PageEditorScreen.Instance.busyOverlay.activeSelf &&
                           m_Pages.interactionInput.enabled;
            yield return new WaitForSeconds(0.2f);
            bool stayed = m_Preview.currentPage == onScreen;

            // Played once: after a second pages 1 to 3, then half a second later the stop.
            m_Pages.mainView.texture = m_Store.blankPage;
            m_Shown.Clear();
            m_Watched = () => m_Pages.mainView.texture;
            m_Pages.PlayOnce();
            yield return new WaitForSeconds(1.0f + 3 * 0.1f + 0.3f);
            m_Watched = null;
            string once = "";
            foreach (KeyValuePair<float, Texture> shown in m_Shown)
                for (int number = 1; number <= 3; ++number)
                    if (shown.Value == m_Pages.GetPage(number).picture)
                        once += number;
            bool playing = m_Pages.isPlaying;
            yield return new WaitForSeconds(0.4f);
            bool ended = !m_Pages.isPlaying && m_Pages.sideView.gameObject.activeSelf && m_Preview.currentPage == 3;
            Report("ThePlaybackLoopWrapsUntilStopped", First(Expect(order.StartsWith("1231231"), "the loop showed " + order), Expect(during, "the screen during the loop"),
                                                             Expect(stopped, "after the stop"), Expect(stayed, "the loop went on after the stop")));
            Report("PlayingOnceShowsEveryPageThenStops", First(Expect(once == "123", "played once " + once), Expect(playing && ended, "the playback did not end by itself")));
        }

        // A sample page wider than the stored page is scaled down to it, a narrower one kept; a
        // missing sample is logged and the overlay still goes.
        IEnumerator SampleBooks()
        {
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, SampleBookPath);
            PageEditorScreen.Instance.loadingOverlay.SetActive(true);
            BookController.Instance.LoadSampleBook();
            yield return new WaitForSeconds(0.5f);
            Texture2D wide = m_Pages.GetPage(1).picture, narrow = m_Pages.GetPage(2).picture;
            string loaded = Expect(wide.width == kStoredWidth && wide.height == kStoredHeight && narrow.width == 4 && narrow.height == 3 && m_Pages.pageCount == 2 &&
                                       m_Pages.GetPage(1).mark == 0 && !PageEditorScreen.Instance.loadingOverlay.activeSelf,
                                   "pages " + wide.width + " x " + wide.height + " and " + narrow.width + " x " + narrow.height + ", count " + m_Pages.pageCount);
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, "Samples/Missing");
            PageEditorScreen.Instance.loadingOverlay.SetActive(true);
            BookController.Instance.LoadSampleBook();
            yield return new WaitForSeconds(0.2f);
            Report("SampleBooksScaleWidePagesDown", First(loaded, Expect(!PageEditorScreen.Instance.loadingOverlay.activeSelf, "the overlay stays after a missing sample")));
        }

        // The picture goes into the data folder under the next book number, which moves on.
        IEnumerator NumberedPicture()
        {
            BookController books = BookController.Instance;
            books.nextBookNumber = 7;
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 48);
            books.StartCoroutine(books.SavePicture(BookExportProbe.SolidPicture(5, 6, new Color32(9, 8, 7, 255))));
            yield return new WaitForSeconds(0.7f);
            string path = Path.Combine(Application.persistentDataPath, BookController.BookName(7) + BookController.PictureExtension);
            int width = 0, height = 0;
            bool png = File.Exists(path) && PngHeader.TryReadSize(File.ReadAllBytes(path), out width, out height);
            Report("APictureIsSavedUnderTheNextBookNumber",
                   First(Expect(png && width == 5 && height == 6, "no 5 x 6 PNG at " + path),
                         Expect(PlayerPrefs.GetInt(SharedAppState.NextBookKey, -1) == 8 && books.nextBookNumber == 8, "next is " + PlayerPrefs.GetInt(SharedAppState.NextBookKey, -1))));
        }

        void LateUpdate()
        {
            if (m_Watched == null)
                return;
            Record(m_Watched());
            // Leaving keeps the last page the editor showed for the shelf.
            if (m_Left < 0.0f && PageSnapshotCapture.Instance.fourthSlot != m_FourthSlotAtStart)
                m_Left = Time.time;
        }

        void Record(Texture texture)
        {
            if (texture != null && (m_Shown.Count == 0 || m_Shown[m_Shown.Count - 1].Value != texture))
                m_Shown.Add(new KeyValuePair<float, Texture>(Time.time, texture));
        }

        // Every slot gets a stored-size picture of its page colour.
        void ColourPages()
        {
            for (int number = 1; number <= m_Pages.pageLimit; ++number)
            {
                PageSlot slot = m_Pages.GetPage(number);
                Object.Destroy(slot.picture);
                slot.picture = BookExportProbe.SolidPicture(kStoredWidth, kStoredHeight, BookExportProbe.PageColours[number - 1]);
                slot.mark = 1;
            }
        }

        static bool AllOf(Texture2D picture, Color32 colour)
        {
            foreach (Color32 pixel in picture.GetPixels32())
                if (!BookExportProbe.SameColour(pixel, colour))
                    return false;
            return true;
        }
    }
}
