using System.IO;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Watches the start-up scene and the scene after it: the frame rate, when the next scene
    // comes, the single persistent object and snapshot capture, a saved capture, the wiped
    // preferences.
    public class StartupProbe : MonoBehaviour
    {
        const string kProbeKey = "probe.before";
        float m_Started;
        int m_FramesInSecondTwo;
        string m_Scene;
        int m_KeeperID;
        int m_CaptureID;
        int m_SlotID;
        int m_FramesInNextScene = -1;
        bool m_Saved;
        int m_BootUpdates;
        bool m_Alive;

        void Awake()
        {
            Object.DontDestroyOnLoad(gameObject);
            PlayerPrefs.SetInt(kProbeKey, 1);
        }

        void Start()
        {
            m_Started = Time.time;
            m_Scene = SceneManager.GetActiveScene().name;
            m_KeeperID = PersistentAppObject.Instance.GetInstanceID();
            m_CaptureID = PageSnapshotCapture.Instance.GetInstanceID();
            m_SlotID = PageSnapshotCapture.Instance.fourthSlot.GetInstanceID();
        }

        void Update()
        {
            float elapsed = Time.time - m_Started;
            if (m_Scene == AppScenes.Boot && m_FramesInNextScene < 0)
                WatchBoot(elapsed);
            string scene = SceneManager.GetActiveScene().name;
            if (scene != m_Scene)
            {
                m_Scene = scene;
                m_FramesInNextScene = 0;
                Note("scene " + scene + " after " + Text(elapsed));
            }
            if (m_FramesInNextScene >= 0)
                WatchNextScene();
            if (m_FramesInNextScene >= 0 && elapsed >= 3.8f && !m_Alive)
            {
                m_Alive = true;
                Note("alive after the next scene");
            }
        }

        void WatchBoot(float elapsed)
        {
            if (++m_BootUpdates == 1)
                Report("AppBootstrapWipesThePreferences", Expect(!PlayerPrefs.HasKey(kProbeKey), "the probe's preference is still there"));
            if (elapsed >= 0.5f && elapsed < 1.5f)
                ++m_FramesInSecondTwo;
            if (elapsed >= 0.5f && !m_Saved)
            {
                m_Saved = true;
                bool refused = !PageSnapshotCapture.Instance.CaptureAndSaveJpeg("../outside");
                Report("AnUnsafeCaptureNameIsRefused", Expect(refused, "the name ../outside was taken"));
                PageSnapshotCapture.Instance.CaptureAndSaveJpeg("page1");
            }
            if (elapsed >= 1.5f && m_FramesInSecondTwo > 0)
            {
                Report("TheFrameRateIsSixty", Expect(m_FramesInSecondTwo >= 59 && m_FramesInSecondTwo <= 61, m_FramesInSecondTwo + " frames in a second"));
                m_FramesInSecondTwo = 0;
                string path = PageSnapshotCapture.CapturePath("page1");
                byte[] bytes = File.Exists(path) ? File.ReadAllBytes(path) : new byte[0];
                Report("ACaptureIsSavedAsJpeg", Expect(bytes.Length > 2 && bytes[0] == 0xFF && bytes[1] == 0xD8, "the capture has " + bytes.Length + " bytes"));
            }
        }

        // The copies the next scene brings are gone by its first update; the first ones stay,
        // the capture with its textures (the fourth slot, which no capture here replaces).
        void WatchNextScene()
        {
            ++m_FramesInNextScene;
            if (m_FramesInNextScene > 2)
                return;
            const int expected = 1;
            PageSnapshotCapture[] captures = Object.FindObjectsOfType<PageSnapshotCapture>();
            PersistentAppObject[] keepers = Object.FindObjectsOfType<PersistentAppObject>();
            string frame = " in frame " + m_FramesInNextScene;
            Report("OnlyTheFirstPersistentObjectStays" + m_FramesInNextScene,
                   Expect(keepers.Length == expected && PersistentAppObject.Instance.GetInstanceID() == m_KeeperID, keepers.Length + " persistent objects" + frame));
            Report("ADuplicateCaptureKeepsTheRegisteredOne" + m_FramesInNextScene,
                   Expect(captures.Length == expected && PageSnapshotCapture.Instance.GetInstanceID() == m_CaptureID &&
                              PageSnapshotCapture.Instance.fourthSlot.GetInstanceID() == m_SlotID,
                          captures.Length + " captures" + frame));
        }
    }
}
