using System.Collections;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Kept across loads, it loads the app's editor scene by name from a first scene of its own,
    // `framesBeforeLoad` frames after its start, and, for three frames after, prints the active scene's name and how many active game
    // objects exist besides its own.
    public class KeptLoadProbe : MonoBehaviour
    {
        public int framesBeforeLoad;

        void Awake()
        {
            Object.DontDestroyOnLoad(gameObject);
        }

        IEnumerator Start()
        {
            for (int frame = 0; frame < framesBeforeLoad; ++frame)
                yield return null;
            SceneManager.LoadScene(AppScenes.Editor);
            for (int frame = 1; frame <= 3; ++frame)
            {
                yield return null;
                Note("frame " + frame + ": scene " + SceneManager.GetActiveScene().name + ", " + (FindObjectsOfType<GameObject>().Length - 1) + " game objects");
            }
            Note("kept load done");
        }
    }
}
