using System;
using System.Collections;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // The page editing screen's overlays, which the pages, the store and the export show and
    // hide: busy, loading, and saving with its progress slider; the page-limit notice and the way
    // back out of the screen.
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

        void Awake()
        {
            Instance = this;
            NoticeAnimator = pageLimitNotice.GetComponent<Animator>();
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
