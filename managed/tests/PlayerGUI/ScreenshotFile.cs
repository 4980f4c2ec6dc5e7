using VuzadEngine;

namespace PlayerGUIFixture
{
    // Asks for a file capture of the screen into the persistent data folder, under its file name,
    // in its thirtieth update (the splash screen has faded out by then), and logs the file's path.
    public class ScreenshotFile : MonoBehaviour
    {
        public string fileName = "Screenshot.png";
        int m_Updates;

        void Update()
        {
            if (++m_Updates != 30)
                return;
            string path = Application.persistentDataPath + "/" + fileName;
            ScreenCapture.CaptureScreenshot(path);
            Debug.Log("Screenshot asked: " + path);
        }
    }
}
