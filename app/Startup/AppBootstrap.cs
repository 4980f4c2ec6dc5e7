using System.Collections;
using VuzadEngine;
using VuzadEngine.SceneManagement;

namespace PictureBook
{
    // The first scene's behaviour: 60 frames a second, the next scene two seconds after the
    // start, the preferences wiped when the scene asks for it, the temporary files of book writes
    // a killed run left behind removed, and Escape (the device's back key) quits while this scene
    // is loaded.
    public class AppBootstrap : MonoBehaviour
    {
        public const string NextScene = AppScenes.Splash;
        const int kTargetFrameRate = 60;
        const float kNextSceneDelay = 2.0f;
        const int kEscapeKeyCode = 27;

        public bool resetPreferences = false;

        void Start()
        {
            Boot();
        }

        void Update()
        {
            CheckQuitKey();
        }

        public void Boot()
        {
            Application.targetFrameRate = kTargetFrameRate;
            StartCoroutine(OpenNextScene());
            if (resetPreferences)
                PlayerPrefs.DeleteAll();
            BookController.RemoveStaleTemporaries(BookController.BooksFolder());
            PdfBookExporter.RemoveUnfinishedExports();
        }

        public IEnumerator OpenNextScene()
        {
            yield return new WaitForSeconds(kNextSceneDelay);
            SceneManager.LoadScene(NextScene, LoadSceneMode.Single);
        }

        public void CheckQuitKey()
        {
            if (Input.GetKeyDown((KeyCode)kEscapeKeyCode))
                Application.Quit();
        }
    }

    // Keeps exactly one object alive across scene changes: the first copy created stays, later
    // copies remove themselves at the end of their first frame.
    public class PersistentAppObject : MonoBehaviour
    {
        public static PersistentAppObject Instance;

        void Awake()
        {
            KeepSingle();
        }

        public void KeepSingle()
        {
            if (Instance == null)
            {
                Instance = this;
                Object.DontDestroyOnLoad(gameObject);
            }
            else
            {
                Object.Destroy(gameObject);
            }
        }
    }
}
