using System;
using System.Collections;
using System.Collections.Generic;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The page editing screen: its overlays, which the pages, the store and the export show and
    // hide (busy, loading, and saving with its progress slider); the page-limit notice, the option,
    // toggle and animated panels, the colour palette it paints at start, and the screen's buttons,
    // which act on the pages, the drawing board, the page image store and the book. Most entries
    // are UI events of the scene and act only while the screen is ready.
    public class PageEditorScreen : MonoBehaviour
    {
        // The notice's and the animated panels' animator parameter that closes them.
        public const string NoticeClosingParameter = "Close";
        public const string PanelClosingParameter = "Close";
        // The palette parent's children whose names hold this are the swatches.
        public const string SwatchText = "Swatch";
        public const string PanelClosingRoutineName = "PanelClosingRoutine";
        public const string TooManyColoursText = "There are more palette colours than swatches; colours left without a swatch: ";
        // What the notice says when a book or a PDF could not be written (back then leaves without
        // the book), and how long it stays before it closes, long enough to be read.
        public const string BookNotKeptText = "Your book could not be saved. Leaving now will not keep it.";
        public const string PdfNotKeptText = "The PDF could not be saved.";
        public const string ShelfFullText = "The shelf is full, so this book will not be kept.";
        public const string BookFullText = "This book is full: it has no room for another page.";
        const float kFailureNoticeSeconds = 3.0f;

        public static PageEditorScreen Instance;

        public GameObject busyOverlay;
        public GameObject loadingOverlay;
        public GameObject saveOverlay;
        // On the save overlay: the export's progress from 0 to 1.
        public Slider progressSlider;
        public GameObject pageLimitNotice;
        // The notice's text: that the book is full at the page limit, the failure for a book or
        // PDF not kept.
        public Text noticeText;
        // The notice's animator, looked up when the screen wakes up.
        [NonSerialized] public Animator NoticeAnimator;
        public GameObject optionPanel;
        public GameObject togglePanel;
        public GameObject extraPanel;
        public GameObject sidePanel;
        // Shown by the hand-over and the second-panel buttons, closed through their animators.
        public GameObject firstAnimatedPanel;
        public GameObject secondAnimatedPanel;
        [NonSerialized] public Animator FirstPanelAnimator;
        [NonSerialized] public Animator SecondPanelAnimator;
        // Hidden while the screen is captured on the way out.
        public GameObject hiddenOnSnapshot;
        public ImageGraphic snapshotImage;
        public ImageGraphic captureImage;
        public Transform paletteParent;
        public List<Color> paletteColours = new List<Color>();
        [NonSerialized] public List<GameObject> swatches = new List<GameObject>();
        // Part of the screen's state: the buttons act only while it is true. True from the start
        // and set true again by close; only the test probes set it false.
        public bool ready = true;
        // Copied every frame from the page list's playback and the camera zoom.
        public bool playingSeen;
        public bool zoomedSeen;
        public bool optionsOpen;
        // Set by a save's tap (the state is saving from then on) and cleared only by a save that
        // wrote no book, so that the save control works again; after a written book the screen
        // leaves.
        public bool saving;
        // Set once the screen shrinks away into the shelf, or back tries a failed keep once more
        // on its way there.
        [NonSerialized] public bool leaving;
        // What the confirmation of a hand-over does with its argument, once a hand-over has set it.
        [NonSerialized] public Action<int> handOverAction;
        public bool handOverSet;
        Coroutine m_NoticeClosing;
        // A write of the book failed and the notice said so: back tries once more and leaves.
        bool m_KeepFailed;

        // What the editor is doing, the one state that every button, the drawing board, the
        // demonstration and the export ask: a book's pages coming in (opening), the child's
        // changes taken (editing), a save from its tap (saving), the way out into the shelf
        // (leaving) and a PDF export from its tap until the pages are back (exporting). Only while
        // editing may a tap change the pages: what is read or written is the book as it was at the
        // tap (a save writes a quarter second after it). A book still opening is opening whatever
        // else runs (a back then leaves with the pages coming in, and the board takes no stroke).
        public enum EditorState
        {
            Opening,
            Editing,
            Saving,
            Leaving,
            Exporting,
        }

        public static EditorState State
        {
            get
            {
                if (BookController.Opening)
                    return EditorState.Opening;
                PdfBookExporter exporter = PdfBookExporter.Instance;
                if (exporter != null && exporter.IsBusy)
                    return EditorState.Exporting;
                PageEditorScreen screen = Instance;
                if (screen != null && screen.saving)
                    return EditorState.Saving;
                if (screen != null && screen.leaving)
                    return EditorState.Leaving;
                return EditorState.Editing;
            }
        }

        // The tool bar's buttons, held as their three groups: those that change the pages (save,
        // the page turns, add page and the trash) act while the screen is ready and the book is
        // being edited; play, which shows the pages' pictures, whenever no export holds them
        // (scaled into its sheets, or gone until its backup brings them back), ready or not; the
        // screen's own (hand-over, camera, the panels and the options) while it is ready. Every
        // button asks through its group. What closes what a button opened asks none: close, the
        // hand-over's confirmation and the panels' closing.
        enum ButtonGroup
        {
            ChangesPages,
            ShowsPages,
            Screen,
        }

        bool Acts(ButtonGroup group)
        {
            switch (group)
            {
                case ButtonGroup.ChangesPages:
                    return ready && State == EditorState.Editing;
                case ButtonGroup.ShowsPages:
                    return State != EditorState.Exporting;
                default:
                    return ready;
            }
        }

        void Awake()
        {
            Instance = this;
            NoticeAnimator = pageLimitNotice.GetComponent<Animator>();
            FirstPanelAnimator = AnimatorOf(firstAnimatedPanel);
            SecondPanelAnimator = AnimatorOf(secondAnimatedPanel);
            StartCoroutine(PaletteRoutine());
        }

        static Animator AnimatorOf(GameObject panel)
        {
            return panel != null ? panel.GetComponent<Animator>() : null;
        }

        void Update()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            CameraZoomController zoom = CameraZoomController.Instance;
            playingSeen = list != null && list.isPlaying;
            zoomedSeen = zoom != null && zoom.zoomed;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        // Swatch i, in the palette parent's child order, takes colour i as its graphic's colour
        // and as the colour its palette item gives strokes. Colours beyond the last swatch are
        // left out with a warning.
        public IEnumerator PaletteRoutine()
        {
            swatches.Clear();
            if (paletteParent != null)
                foreach (Transform child in paletteParent)
                    if (child.name.IndexOf(SwatchText, StringComparison.Ordinal) >= 0)
                        swatches.Add(child.gameObject);
            int count = Math.Min(paletteColours.Count, swatches.Count);
            if (paletteColours.Count > swatches.Count)
                Debug.LogWarning(TooManyColoursText + (paletteColours.Count - swatches.Count));
            for (int i = 0; i < count; ++i)
            {
                Graphic graphic = swatches[i].GetComponent<Graphic>();
                if (graphic != null)
                    graphic.color = paletteColours[i];
                ChildTintSetter item = swatches[i].GetComponent<ChildTintSetter>();
                if (item != null)
                    item.color = paletteColours[i];
            }
            yield return null;
        }

        // The last snapshot grows in place over the screen's capture, which then goes.
        public void ShowSnapshot()
        {
            ShowLastSnapshot();
            MenuTweenDirector.Instance.GrowInPlace(captureImage.gameObject, captureImage.gameObject, snapshotImage.gameObject);
        }

        // The last snapshot is the shelf as it was when the book was opened from it, which the
        // screen's picture shrinks into; without one the screen itself stays behind.
        void ShowLastSnapshot()
        {
            PageSnapshotCapture capture = PageSnapshotCapture.Instance;
            if (!capture.thirdSlotTaken)
                return;
            snapshotImage.sprite = ImageFileUtility.SpriteFromTexture(capture.thirdSlot);
            snapshotImage.preserveAspect = true;
            snapshotImage.gameObject.SetActive(true);
        }

        // Stops the playback and the zoom and closes the options, whichever is on.
        public void Close()
        {
            if (playingSeen || zoomedSeen || optionsOpen)
                PageThumbnailList.Instance.StopPlayback();
            if (zoomedSeen)
                CameraZoomController.Instance.ZoomOut();
            if (optionsOpen)
                CloseOptions();
            ready = true;
        }

        // Stores the drawing into the current page's slot (captured at the end of this frame),
        // then starts the book's save, which writes the file a quarter second later.
        public void Save()
        {
            if (!Acts(ButtonGroup.ChangesPages))
                return;
            saving = true;
            busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(false);
            PagePreviewManager.Instance.StoreCurrentPage();
            BookController.Instance.SaveBook();
        }

        public void GoToPreviousPage()
        {
            if (Acts(ButtonGroup.ChangesPages))
                PagePreviewManager.Instance.GoToPreviousPage();
        }

        public void GoToNextPage()
        {
            if (Acts(ButtonGroup.ChangesPages))
                PagePreviewManager.Instance.GoToNextPage();
        }

        public void AddPage()
        {
            if (Acts(ButtonGroup.ChangesPages))
                PagePreviewManager.Instance.AddPage();
        }

        // The current page's picture becomes the blank page; the store gives the screen back.
        public void ClearPage()
        {
            if (!Acts(ButtonGroup.ChangesPages))
                return;
            PageThumbnailList list = PageThumbnailList.Instance;
            int current = PagePreviewManager.Instance.currentPage;
            busyOverlay.SetActive(true);
            list.SetInputEnabled(false);
            DrawingBoard.Instance.ShowOverlay();
            list.MarkPageCleared(current);
            BookController.NoteClearing();
            PageImageStore.Instance.ClearPage(current);
            list.mainView.texture = PageImageStore.Instance.blankPage;
        }

        // The confirmation then shows the page of its argument in the main view.
        public void HandOver()
        {
            if (!Acts(ButtonGroup.Screen))
                return;
            firstAnimatedPanel.SetActive(true);
            handOverAction = PageThumbnailList.Instance.ShowInMainView;
            handOverSet = true;
        }

        public void ConfirmHandOver(int argument)
        {
            if (handOverSet && handOverAction != null)
                handOverAction(argument);
            ClosePanels();
        }

        public void ClosePanels()
        {
            FirstPanelAnimator.SetBool(PanelClosingParameter, true);
            SecondPanelAnimator.SetBool(PanelClosingParameter, true);
            StartCoroutine(PanelClosingRoutineName);
        }

        IEnumerator PanelClosingRoutine()
        {
            yield return new WaitForSeconds(0.25f);
            firstAnimatedPanel.SetActive(false);
            secondAnimatedPanel.SetActive(false);
            if (optionsOpen)
                CloseOptions();
            optionPanel.SetActive(false);
            busyOverlay.SetActive(false);
        }

        // A book of one page has nothing to play; open options are closed first.
        public void TogglePlay()
        {
            if (!Acts(ButtonGroup.ShowsPages))
                return;
            PageThumbnailList list = PageThumbnailList.Instance;
            if (optionsOpen)
            {
                CloseOptions();
                return;
            }
            if (list.pageCount < 2)
                return;
            if (list.isPlaying)
                list.StopPlayback();
            else
                list.StartPlayLoop();
        }

        public void ZoomCamera()
        {
            if (!Acts(ButtonGroup.Screen))
                return;
            busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(false);
            SceneCameraMover.Instance.ZoomIn();
        }

        public void TogglePanel()
        {
            if (Acts(ButtonGroup.Screen))
                togglePanel.SetActive(!togglePanel.activeSelf);
        }

        public void ToggleSecondPanel()
        {
            if (!Acts(ButtonGroup.Screen))
                return;
            togglePanel.SetActive(false);
            busyOverlay.SetActive(true);
            secondAnimatedPanel.SetActive(!secondAnimatedPanel.activeSelf);
        }

        public void OpenOptions()
        {
            if (!Acts(ButtonGroup.Screen))
                return;
            togglePanel.SetActive(false);
            busyOverlay.SetActive(true);
            sidePanel.SetActive(true);
            optionPanel.SetActive(!optionPanel.activeSelf);
            optionsOpen = true;
            extraPanel.SetActive(false);
        }

        public void CloseOptions()
        {
            extraPanel.SetActive(true);
            optionPanel.SetActive(false);
            optionsOpen = false;
            sidePanel.SetActive(false);
        }

        public void ShowObject(bool shown)
        {
            hiddenOnSnapshot.SetActive(shown);
        }

        // Shown for half a second, then closed by its animator and hidden.
        public void ShowPageLimitNotice()
        {
            ShowNotice(BookFullText, 0.5f);
        }

        // A save that wrote no book: the pages stay as they are and the save control works again.
        public void SaveFailed(bool shelfFull)
        {
            saving = false;
            m_KeepFailed = true;
            ShowNotice(shelfFull ? ShelfFullText : BookNotKeptText, kFailureNoticeSeconds);
        }

        public void ExportFailed()
        {
            ShowNotice(PdfNotKeptText, kFailureNoticeSeconds);
        }

        // A notice shown again stays for its own time: the closing of the one before is dropped.
        void ShowNotice(string text, float seconds)
        {
            if (noticeText != null)
                noticeText.text = text;
            if (m_NoticeClosing != null)
                StopCoroutine(m_NoticeClosing);
            pageLimitNotice.SetActive(true);
            m_NoticeClosing = StartCoroutine(ClosingNotice.CloseAfterShowing(pageLimitNotice, NoticeAnimator, NoticeClosingParameter, seconds));
        }

        // The three ways out of the editor: back, which leaves into the shelf; the background,
        // where a tablet may end the app; and an ending in the foreground (a quit, the window
        // closed), which draws no further frame. The background and an ending are asked for only
        // when the book changed (BookController). What each does with the book is one decision,
        // KeepingOnTheWayOut; the ways differ only as named here.
        enum WayOut
        {
            Back,
            Background,
            Ending,
        }

        // Back waits for the export to give the pages back and does nothing until then; the
        // others write the book the export holds for them.
        static bool WaitsForTheExport(WayOut way)
        {
            return way == WayOut.Back;
        }

        // An ending draws no further frame: the page as the last stroke or stamp left it is
        // stored, and the book written at once. The others store and write at a frame's end.
        static bool DrawsNoFurtherFrame(WayOut way)
        {
            return way == WayOut.Ending;
        }

        // Back leaves the screen, keeping the book through the save control and its playback, and
        // after a failed keep tries once more without a notice; the others keep the book only.
        static bool LeavesTheScreen(WayOut way)
        {
            return way == WayOut.Back;
        }

        // What a way out does with the book.
        enum Keeping
        {
            // Back while the export holds the pages, or while a save runs (which leaves by itself).
            Nothing,
            // The book as it was before the export scaled its pictures (its backup's record),
            // written at once.
            TheExportsBook,
            // The pages as the slots hold them, written at this frame's end: before its backup the
            // export has stored the page and touched no picture, and a save in its wait has stored
            // it too.
            ThePagesAtTheFrameEnd,
            // The page being drawn on captured at this frame's end, then the pages written.
            TheCapturedPageAtTheFrameEnd,
            // The page as the last stroke or stamp left it stored, the pages written at once.
            TheDrawnPageNow,
            // A running demonstration stopped, which gives the child's pages back and leaves
            // nothing to capture; then the pages written at this frame's end, or at once.
            TheGivenBackPagesAtTheFrameEnd,
            TheGivenBackPagesNow,
            // Back: the demonstration stopped first; its strokes are gone once this frame ends,
            // and back asks again.
            StopTheDemonstrationFirst,
            // Back: the save control's save, whose playback comes back here and leaves.
            TheSave,
            // Back after a failed keep: the page captured and the book written once more, a
            // failure logged only, and the screen left.
            OnceMoreThenLeave,
            // Back with nothing to keep, or on a screen that is not ready: the screen left.
            Leave,
        }

        // The one decision of the ways out, from the export, the demonstration, a save under way
        // and a failed keep; back asks again once the demonstration it stopped has gone.
        Keeping KeepingOnTheWayOut(WayOut way, bool askDemonstration)
        {
            PdfBookExporter exporter = PdfBookExporter.Instance;
            if (exporter != null && exporter.IsBusy)
            {
                if (WaitsForTheExport(way))
                    return Keeping.Nothing;
                if (exporter.HeldBook != null)
                    return Keeping.TheExportsBook;
                if (!DrawsNoFurtherFrame(way))
                    return Keeping.ThePagesAtTheFrameEnd;
            }
            DrawingDemonstration demonstration = DrawingDemonstration.Instance;
            if (askDemonstration && demonstration != null && demonstration.demoRunning)
            {
                if (LeavesTheScreen(way))
                    return Keeping.StopTheDemonstrationFirst;
                return DrawsNoFurtherFrame(way) ? Keeping.TheGivenBackPagesNow : Keeping.TheGivenBackPagesAtTheFrameEnd;
            }
            if (!LeavesTheScreen(way))
            {
                if (DrawsNoFurtherFrame(way))
                    return Keeping.TheDrawnPageNow;
                return saving ? Keeping.ThePagesAtTheFrameEnd : Keeping.TheCapturedPageAtTheFrameEnd;
            }
            BookController book = BookController.Instance;
            if (book == null || !book.unsavedChanges)
                return Keeping.Leave;
            if (saving)
                return Keeping.Nothing;
            if (m_KeepFailed)
                return leaving ? Keeping.Nothing : Keeping.OnceMoreThenLeave;
            return ready ? Keeping.TheSave : Keeping.Leave;
        }

        // Leaving the screen by back: the book kept as the way out decides, then the blank page in
        // the main view, the unused assets unloaded and the screen's picture shrunk into the
        // shelf. The page keeps its picture on screen while the editor shrinks away.
        public void Back()
        {
            StartCoroutine(BackRoutine());
        }

        IEnumerator BackRoutine()
        {
            Keeping keeping = KeepingOnTheWayOut(WayOut.Back, true);
            if (keeping == Keeping.StopTheDemonstrationFirst)
            {
                DrawingDemonstration.Instance.StopDemo();
                yield return null;
                keeping = KeepingOnTheWayOut(WayOut.Back, false);
            }
            switch (keeping)
            {
                case Keeping.Nothing:
                    yield break;
                case Keeping.TheSave:
                    Save();
                    yield break;
                case Keeping.OnceMoreThenLeave:
                    leaving = true;
                    PagePreviewManager.Instance.StoreCurrentPage();
                    yield return new WaitForEndOfFrame();
                    BookController.Instance.WriteBookNow(null, false);
                    yield return null;
                    break;
            }
            Resources.UnloadUnusedAssets();
            Snapshot();
            yield return null;
        }

        // The app goes to the background, where it may be ended: the changed book is kept as the
        // way out decides. The export or the save goes on when the app comes back.
        public void KeepBeforeLeaving()
        {
            Keep(WayOut.Background);
        }

        // The app is ended in the foreground and draws no further frame: the changed book is kept
        // at once, as the way out decides.
        public void KeepBeforeEnding()
        {
            Keep(WayOut.Ending);
        }

        void Keep(WayOut way)
        {
            BookController book = BookController.Instance;
            switch (KeepingOnTheWayOut(way, true))
            {
                case Keeping.TheExportsBook:
                    book.WriteBookNow(PdfBookExporter.Instance.HeldBook);
                    break;
                case Keeping.ThePagesAtTheFrameEnd:
                    StartCoroutine(WriteAtTheFrameEnd());
                    break;
                case Keeping.TheCapturedPageAtTheFrameEnd:
                    PagePreviewManager.Instance.StoreCurrentPage();
                    StartCoroutine(WriteAtTheFrameEnd());
                    break;
                case Keeping.TheDrawnPageNow:
                    PageImageStore.Instance.StoreDrawnPage();
                    book.WriteBookNow();
                    break;
                case Keeping.TheGivenBackPagesAtTheFrameEnd:
                    DrawingDemonstration.Instance.StopDemo();
                    StartCoroutine(WriteAtTheFrameEnd());
                    break;
                case Keeping.TheGivenBackPagesNow:
                    DrawingDemonstration.Instance.StopDemo();
                    book.WriteBookNow();
                    break;
            }
        }

        // Runs after the page's capture, which reads the same frame's end.
        IEnumerator WriteAtTheFrameEnd()
        {
            yield return new WaitForEndOfFrame();
            BookController.Instance.WriteBookNow();
        }

        public void Snapshot()
        {
            leaving = true;
            StartCoroutine(SnapshotRoutine());
        }

        // The screen as it is drawn goes into the capture image, over which the last snapshot is
        // shown; the capture then shrinks into the director's stored point and fades while the
        // shelf loads, which then knows the editor was left.
        IEnumerator SnapshotRoutine()
        {
            // A book left without being kept is no picture of the shelf's: its frame keeps the
            // last kept page.
            BookController book = BookController.Instance;
            if (book == null || !book.unsavedChanges)
                PageSnapshotCapture.Instance.KeepLastPage(PageThumbnailList.Instance.mainView.texture as Texture2D);
            yield return new WaitForEndOfFrame();
            captureImage.sprite = ImageFileUtility.SpriteFromTexture(ScreenCapture.CaptureScreenshotAsTexture(1));
            captureImage.gameObject.SetActive(true);
            ShowLastSnapshot();
            hiddenOnSnapshot.SetActive(false);
            MenuTweenDirector director = MenuTweenDirector.Instance;
            director.shrinkObject = captureImage.gameObject;
            director.targetPosition = director.storedPoint;
            director.StartCoroutine(director.ShrinkAndLoadRoutine(captureImage, AppScenes.Shelf));
            SharedAppState.ReturnFromEditor = true;
        }
    }
}
