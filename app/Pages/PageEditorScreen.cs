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
        public bool ready = true;
        // Copied every frame from the page list's playback and the camera zoom.
        public bool playingSeen;
        public bool zoomedSeen;
        public bool optionsOpen;
        // Set by the first save and never cleared: later saves on this screen are ignored.
        public bool saving;
        // Set once the screen shrinks away into the shelf.
        [NonSerialized] public bool leaving;
        // What the confirmation of a hand-over does with its argument, once a hand-over has set it.
        [NonSerialized] public Action<int> handOverAction;
        public bool handOverSet;
        Coroutine m_NoticeClosing;
        // A write of the book failed and the notice said so: back leaves without the book.
        bool m_KeepFailed;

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

        // While a book's pages are still coming in, and from the tap of a save, of a back that
        // leaves or of the PDF export to its end, no button changes the pages: what is read or
        // written is the book as it was at the tap (a save writes a quarter second after it).
        public static bool PagesHeld
        {
            get
            {
                PageEditorScreen screen = Instance;
                PdfBookExporter exporter = PdfBookExporter.Instance;
                return BookController.Opening || (screen != null && (screen.saving || screen.leaving)) || (exporter != null && exporter.IsBusy);
            }
        }

        // Stores the drawing into the current page's slot (captured at the end of this frame),
        // then starts the book's save, which writes the file a quarter second later.
        public void Save()
        {
            if (!ready || PagesHeld)
                return;
            saving = true;
            busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(false);
            PagePreviewManager.Instance.StoreCurrentPage();
            BookController.Instance.SaveBook();
        }

        public void GoToPreviousPage()
        {
            if (ready && !PagesHeld)
                PagePreviewManager.Instance.GoToPreviousPage();
        }

        public void GoToNextPage()
        {
            if (ready && !PagesHeld)
                PagePreviewManager.Instance.GoToNextPage();
        }

        public void AddPage()
        {
            if (ready && !PagesHeld)
                PagePreviewManager.Instance.AddPage();
        }

        // The current page's picture becomes the blank page; the store gives the screen back.
        public void ClearPage()
        {
            if (!ready || PagesHeld)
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
            if (!ready)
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
            if (!ready)
                return;
            busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(false);
            SceneCameraMover.Instance.ZoomIn();
        }

        public void TogglePanel()
        {
            if (ready)
                togglePanel.SetActive(!togglePanel.activeSelf);
        }

        public void ToggleSecondPanel()
        {
            if (!ready)
                return;
            togglePanel.SetActive(false);
            busyOverlay.SetActive(true);
            secondAnimatedPanel.SetActive(!secondAnimatedPanel.activeSelf);
        }

        public void OpenOptions()
        {
            if (!ready)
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

        // Leaving the screen: a book changed since it was opened or written is saved first, as
        // the save control does (the save's playback then comes back here); a save under way
        // leaves by itself. Once a write of the book has failed (a full shelf, no data folder)
        // back tries the write once more and leaves whatever comes of it, with no further notice,
        // so that the child is never held here. A running demonstration is stopped first, which
        // gives the child's pages back; while the PDF export runs, back does nothing. Then the
        // blank page in the main view, the unused assets unloaded and the screen's picture shrunk
        // into the shelf.
        public void Back()
        {
            StartCoroutine(BackRoutine());
        }

        // The page keeps its picture on screen while the editor shrinks away.
        IEnumerator BackRoutine()
        {
            // The PDF export holds the pages scaled into its sheets until it gives them back.
            PdfBookExporter exporter = PdfBookExporter.Instance;
            if (exporter != null && exporter.IsBusy)
                yield break;
            DrawingDemonstration demonstration = DrawingDemonstration.Instance;
            if (demonstration != null && demonstration.demoRunning)
            {
                demonstration.StopDemo();
                // The demonstration's strokes are gone once this frame ends, before any capture.
                yield return null;
            }
            BookController book = BookController.Instance;
            if (book != null && book.unsavedChanges)
            {
                if (saving)
                    yield break;
                if (ready && !m_KeepFailed)
                {
                    Save();
                    yield break;
                }
                if (m_KeepFailed)
                {
                    if (leaving)
                        yield break;
                    // Once more, as the host may have made room or the folder since: the page
                    // stored at the end of this frame and the book written after it; a failure is
                    // logged and the editor leaves all the same, as the notice said.
                    leaving = true;
                    PagePreviewManager.Instance.StoreCurrentPage();
                    yield return new WaitForEndOfFrame();
                    book.WriteBookNow(null, false);
                    yield return null;
                }
            }
            Resources.UnloadUnusedAssets();
            Snapshot();
            yield return null;
        }

        // The app goes to the background, where it may be ended: a changed book is written at
        // the end of this frame as back would keep it, the page being drawn on stored into its
        // slot first (a running demonstration gives the child's pages back instead; a save in its
        // wait has stored it already). While the PDF export holds the pages scaled into its
        // sheets, the book is written at once from the export's backup, as it was before; before
        // the backup the export has stored the page and touched no picture. The export or the
        // save goes on when the app comes back.
        public void KeepBeforeLeaving()
        {
            PdfBookExporter exporter = PdfBookExporter.Instance;
            if (exporter != null && exporter.IsBusy)
            {
                BookRecord held = exporter.HeldBook;
                if (held != null)
                    BookController.Instance.WriteBookNow(held);
                else
                    StartCoroutine(KeepBeforeLeavingRoutine());
                return;
            }
            DrawingDemonstration demonstration = DrawingDemonstration.Instance;
            if (demonstration != null && demonstration.demoRunning)
                demonstration.StopDemo();
            else if (!saving)
                PagePreviewManager.Instance.StoreCurrentPage();
            StartCoroutine(KeepBeforeLeavingRoutine());
        }

        // The app is ended in the foreground (a quit, the window closed) and draws no further
        // frame: the changed book is written at once as the background keeps it, the page being
        // drawn on as it was shown at the end of the last stroke or stamp.
        public void KeepBeforeEnding()
        {
            PdfBookExporter exporter = PdfBookExporter.Instance;
            BookRecord held = exporter != null ? exporter.HeldBook : null;
            if (held == null)
            {
                DrawingDemonstration demonstration = DrawingDemonstration.Instance;
                if (demonstration != null && demonstration.demoRunning)
                    demonstration.StopDemo();
                else
                    PageImageStore.Instance.StoreDrawnPage();
            }
            BookController.Instance.WriteBookNow(held);
        }

        // Runs after the page's capture, which reads the same frame's end.
        IEnumerator KeepBeforeLeavingRoutine()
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
