using VuzadEngine;

namespace PictureBook
{
    // The page editing screen's overlays, which the pages, the store and the export show and
    // hide: busy, loading, and saving with its progress slider's object.
    public class PageEditorScreen : MonoBehaviour
    {
        public static PageEditorScreen Instance;

        public GameObject busyOverlay;
        public GameObject loadingOverlay;
        public GameObject saveOverlay;
        public GameObject progressSliderObject;

        void Awake()
        {
            Instance = this;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }
    }
}
