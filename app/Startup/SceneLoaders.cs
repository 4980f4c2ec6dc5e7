using System.Collections;
using VuzadEngine;
using VuzadEngine.SceneManagement;

namespace PictureBook
{
    // Releases unused assets and loads the menu in the background as soon as it starts.
    public class AsyncSceneLoader : MonoBehaviour
    {
        public const string OtherScene = AppScenes.Menu;

        void Start()
        {
            BeginLoad();
        }

        public virtual void BeginLoad()
        {
            StartCoroutine(LoadSceneRoutine(OtherScene));
        }

        // Yields at least once, and ends one frame after it first sees the load done.
        public static IEnumerator LoadSceneRoutine(string sceneName)
        {
            Resources.UnloadUnusedAssets();
            AsyncOperation load = SceneManager.LoadSceneAsync(sceneName, LoadSceneMode.Single);
            bool done;
            do
            {
                done = load.isDone;
                yield return null;
            } while (!done);
        }
    }

    // The same, for the scene the start-up opens.
    public class AsyncSceneSwitcher : AsyncSceneLoader
    {
        public override void BeginLoad()
        {
            StartCoroutine(LoadSceneRoutine(AppBootstrap.NextScene));
        }
    }

    // Loads the named scene once its delay has passed; without a name it does nothing.
    public class DelayedSceneLoader : MonoBehaviour
    {
        const string kLoadMethod = "LoadNamedScene";

        public float delay = 5.0f;
        public string sceneName;

        void Start()
        {
            ScheduleLoad();
        }

        public void ScheduleLoad()
        {
            InvokeDelayed(kLoadMethod, delay);
        }

        public void LoadNamedScene()
        {
            if (!string.IsNullOrEmpty(sceneName))
                SceneManager.LoadScene(sceneName, LoadSceneMode.Single);
        }
    }
}
