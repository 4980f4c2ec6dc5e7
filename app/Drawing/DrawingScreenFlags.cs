using VuzadEngine;

namespace PictureBook
{
    // The drawing demonstration's single instance and its running flag, which strokes read: while
    // it runs, strokes show their raw points. The scripted hand itself comes with the
    // demonstration.
    public class DrawingDemonstration : MonoBehaviour
    {
        public static DrawingDemonstration Instance;
        public bool isRunning;

        void Awake() { Instance = this; }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }
    }

    // The page list's single instance and its playback flag, which the drawing board reads: no
    // drawing while the book plays. The page list itself comes with the page previews.
    public class PageThumbnailList : MonoBehaviour
    {
        public static PageThumbnailList Instance;
        public bool isPlaying;

        void Awake() { Instance = this; }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }
    }
}
