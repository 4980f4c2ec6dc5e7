using System.Collections;
using VuzadEngine;

namespace PictureBook
{
    // The splash scene, drawn with the immediate-mode GUI: the logo for two seconds, the full
    // picture for one more, then the menu.
    public class SplashOverlay : MonoBehaviour
    {
        public const string NextScene = AppScenes.Menu;
        const float kLogoSeconds = 2.0f;
        const float kPictureSeconds = 1.0f;
        // The logo is a square of this share of the screen height, centred horizontally, its top
        // at kLogoTop of the height.
        const float kLogoSize = 0.6f;
        const float kLogoTop = 0.2f;

        public Texture logoTexture;
        public Texture fullPictureTexture;
        public bool showFullPicture = false;

        void Start()
        {
            showFullPicture = false;
            StartCoroutine(RunSplash());
        }

        public IEnumerator RunSplash()
        {
            yield return new WaitForSeconds(kLogoSeconds);
            showFullPicture = true;
            yield return new WaitForSeconds(kPictureSeconds);
            Application.LoadLevel(NextScene);
        }

        void OnGUI()
        {
            DrawOverlay();
        }

        // Where the logo goes on a screen of w × h pixels (y from the top).
        public static Rect LogoRect(float w, float h)
        {
            return new Rect(0.5f * w - 0.5f * kLogoSize * h, kLogoTop * h, kLogoSize * h, kLogoSize * h);
        }

        public void DrawOverlay()
        {
            float w = Screen.width;
            float h = Screen.height;
            if (showFullPicture)
                GUI.DrawTexture(new Rect(0, 0, w, h), fullPictureTexture, ScaleMode.StretchToFill, true, 0);
            else
                GUI.DrawTexture(LogoRect(w, h), logoTexture, ScaleMode.StretchToFill, true, 0);
        }
    }
}
