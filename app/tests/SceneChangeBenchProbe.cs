using System.Collections;
using System.Diagnostics;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Measures what a user waits for when a scene opens. With `changes` 0 (in the first scene) it
    // reads back the first frame the scene shows and quits: the process's start-up to that frame.
    // Otherwise (in the menu scene) it stays across loads and, `changes` times, lets the menu run a
    // second, then loads the editor as the menu's buttons do and measures from that call to the
    // editor's first frame read back (wall time and the processor time of every thread, the
    // software rasteriser's apart), printing "app-note bench change N WALL ENGINE RASTER" in
    // milliseconds; then it loads the menu again. "app-note bench changes-done" ends the run.
    public class SceneChangeBenchProbe : MonoBehaviour
    {
        public int changes = 5;
        public string target = "Editor";
        public string back = "Menu";
        static SceneChangeBenchProbe s_Running;

        void Start()
        {
            if (changes == 0)
            {
                StartCoroutine(QuitAtFirstFrame());
                return;
            }
            if (s_Running != null)
            {
                Destroy(gameObject);
                return;
            }
            s_Running = this;
            Object.DontDestroyOnLoad(gameObject);
            StartCoroutine(Measure());
        }

        IEnumerator QuitAtFirstFrame()
        {
            yield return new WaitForEndOfFrame();
            ReadBack();
            Note("bench first-frame " + SceneManager.GetActiveScene().name);
            Application.Quit();
        }

        IEnumerator Measure()
        {
            for (int change = 0; change < changes; ++change)
            {
                yield return new WaitForSeconds(1.0f);
                yield return new WaitForEndOfFrame();
                ReadBack();
                long engineStart, rasterStart;
                EditorFrameBenchProbe.ThreadTimes(out engineStart, out rasterStart);
                Stopwatch clock = Stopwatch.StartNew();
                SceneManager.LoadScene(target, LoadSceneMode.Single);
                while (SceneManager.GetActiveScene().name != target)
                    yield return null;
                yield return new WaitForEndOfFrame();
                ReadBack();
                long engine, raster;
                EditorFrameBenchProbe.ThreadTimes(out engine, out raster);
                clock.Stop();
                Note("bench change " + change + " " + Ms(clock.Elapsed.TotalMilliseconds) + " " + Ms((engine - engineStart) / 1e6) + " " +
                     Ms((raster - rasterStart) / 1e6));
                SceneManager.LoadScene(back, LoadSceneMode.Single);
                while (SceneManager.GetActiveScene().name != back)
                    yield return null;
            }
            Note("bench changes-done");
            Application.Quit();
        }

        // One pixel of the screen read back, so that the rasteriser has finished the frames drawn
        // before. The texture is made each time: a scene change unloads the unused ones.
        static void ReadBack()
        {
            Texture2D pixel = new Texture2D(1, 1);
            pixel.ReadPixels(new Rect(0, 0, 1, 1), 0, 0);
            Object.Destroy(pixel);
        }

        static string Ms(double value)
        {
            return value.ToString("0.000", CultureInfo.InvariantCulture);
        }
    }
}
