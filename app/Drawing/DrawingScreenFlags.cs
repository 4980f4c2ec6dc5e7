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
}
