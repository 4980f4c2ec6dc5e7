using VuzadEngine;
using VuzadEngine.SceneManagement;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Watches the splash scene from its first frame: where the logo goes on this screen, when the
    // full picture comes and when the next scene replaces the splash (seconds of scaled time).
    public class SplashProbe : MonoBehaviour
    {
        float m_Started;
        SplashOverlay m_Overlay;
        bool m_PictureSeen;
        bool m_SceneSeen;

        void Start()
        {
            Object.DontDestroyOnLoad(gameObject);
            m_Started = Time.time;
            m_Overlay = (SplashOverlay)Object.FindObjectOfType(typeof(SplashOverlay));
            Rect logo = SplashOverlay.LogoRect(Screen.width, Screen.height);
            Report("TheSplashLogoIsASquareOfThreeFifthsOfTheHeight",
                   First(Expect(m_Overlay != null && !m_Overlay.showFullPicture, "the overlay is missing or starts on the picture"),
                         Expect(Screen.width == 2048 && Screen.height == 1536, "the screen is " + Screen.width + " x " + Screen.height),
                         Expect(Mathf.Abs(logo.x - 563.2f) < 1e-3f && Mathf.Abs(logo.y - 307.2f) < 1e-3f && Mathf.Abs(logo.width - 921.6f) < 1e-3f &&
                                    Mathf.Abs(logo.height - 921.6f) < 1e-3f,
                                "the logo goes to " + logo)));
        }

        void Update()
        {
            float elapsed = Time.time - m_Started;
            if (!m_PictureSeen && m_Overlay != null && m_Overlay.showFullPicture)
            {
                m_PictureSeen = true;
                Note("splash picture after " + Text(elapsed));
            }
            if (!m_SceneSeen && SceneManager.GetActiveScene().name != AppScenes.Splash)
            {
                m_SceneSeen = true;
                Note("splash then " + SceneManager.GetActiveScene().name + " after " + Text(elapsed));
            }
        }
    }
}
