using System;
using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The page editing screen's overlays, which the pages, the store and the export show and
    // hide: busy, loading, and saving with its progress slider; the page-limit notice, the option
    // panel, the close control, the save and the way back out of the screen.
    public class PageEditorScreen : MonoBehaviour
    {
        // The notice animator's closing parameter.
        public const string NoticeClosingParameter = "Close";

        public static PageEditorScreen Instance;

        public GameObject busyOverlay;
        public GameObject loadingOverlay;
        public GameObject saveOverlay;
        // On the save overlay: the export's progress from 0 to 1.
        public Slider progressSlider;
        public GameObject pageLimitNotice;
        // The notice's animator, looked up when the screen wakes up.
        [NonSerialized] public Animator NoticeAnimator;
        public GameObject optionPanel;
        public GameObject togglePanel;
        public GameObject extraPanel;
        public GameObject sidePanel;
        public bool ready = true;
        // Copied every frame from the page list's playback and the camera zoom.
        public bool playingSeen;
        public bool zoomedSeen;
        public bool optionsOpen;
        // Set by the first save and never cleared: later saves on this screen are ignored.
        public bool saving;

        void Awake()
        {
            Instance = this;
            NoticeAnimator = pageLimitNotice.GetComponent<Animator>();
        }

        void Update()
        {
            playingSeen = PageThumbnailList.Instance.isPlaying;
            zoomedSeen = CameraZoomController.Instance.zoomed;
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
            if (!ready || saving)
                return;
            saving = true;
            busyOverlay.SetActive(true);
            PageThumbnailList.Instance.SetInputEnabled(false);
            PagePreviewManager.Instance.StoreCurrentPage();
            BookController.Instance.SaveBook();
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

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        // Shown for half a second, then closed by its animator and hidden.
        public void ShowPageLimitNotice()
        {
            pageLimitNotice.SetActive(true);
            StartCoroutine(OptionalAnimator.CloseNotice(pageLimitNotice, NoticeAnimator, NoticeClosingParameter, "the page-limit notice"));
        }

        // Leaving the screen: the blank page in the main view and the unused assets unloaded.
        public void Back()
        {
            StartCoroutine(BackRoutine());
        }

        IEnumerator BackRoutine()
        {
            PageThumbnailList.Instance.mainView.texture = PageImageStore.Instance.blankPage;
            Resources.UnloadUnusedAssets();
            yield return null;
        }
    }
}
