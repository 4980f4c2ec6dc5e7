using System.Collections;
using System.IO;
using System.Text.RegularExpressions;
using VuzadEngine;

namespace PictureBook
{
    // The app's one persistent holder of screen pictures: four screen-size scratch textures that
    // captures of the rendered frame replace, JPEG captures saved into the persistent data
    // folder, and a few shared objects.
    public class PageSnapshotCapture : MonoBehaviour
    {
        // Between the persistent data folder and the capture's name.
        public const string CaptureFolderPart = "/Snapshot_";
        public const string CaptureSuffix = ".jpg";
        const int kJpegQuality = 75;
        // Capture names become file names: letters, digits, "_" and "-" only.
        static readonly Regex s_SafeName = new Regex("^[A-Za-z0-9_-]{1,64}$");
        const string kUnsafeNameText = "A capture name may hold only letters, digits, '_' and '-': ";
        const string kWriteFailedText = "The capture could not be written: ";

        public static PageSnapshotCapture Instance;

        public Transform anchorTransform;
        public GameObject exportDoneObject;
        public WaitForSeconds oneSecond;
        public Texture2D firstSlot;
        public Texture2D secondSlot;
        public Texture2D thirdSlot;
        public Texture2D fourthSlot;
        public WaitForSeconds twoSeconds;
        // The third slot holds a capture (of the shelf, taken as a book is opened from it).
        public bool thirdSlotTaken;
        // The fourth slot holds a page the editor showed last (until then it holds nothing drawn).
        public bool fourthSlotTaken;

        public PageSnapshotCapture()
        {
            oneSecond = new WaitForSeconds(1.0f);
            twoSeconds = new WaitForSeconds(2.0f);
        }

        void Awake()
        {
            RegisterAndAllocate();
        }

        // A second copy goes at once, before it makes any texture: the registered one keeps its
        // slots.
        public void RegisterAndAllocate()
        {
            if (Instance != null)
            {
                Object.Destroy(gameObject);
                return;
            }
            Instance = this;
            firstSlot = NewScreenTexture();
            secondSlot = NewScreenTexture();
            thirdSlot = NewScreenTexture();
            fourthSlot = NewScreenTexture();
            Object.DontDestroyOnLoad(gameObject);
        }

        static Texture2D NewScreenTexture()
        {
            return new Texture2D(Screen.width, Screen.height);
        }

        public void CaptureFirstPair(bool alsoSecond)
        {
            StartCoroutine(CaptureFirstPairRoutine(alsoSecond));
        }

        IEnumerator CaptureFirstPairRoutine(bool alsoSecond)
        {
            yield return new WaitForEndOfFrame();
            firstSlot = ScreenCapture.CaptureScreenshotAsTexture(1);
            if (alsoSecond)
                secondSlot = ScreenCapture.CaptureScreenshotAsTexture(1);
        }

        public void CaptureThird()
        {
            StartCoroutine(CaptureThirdRoutine());
        }

        IEnumerator CaptureThirdRoutine()
        {
            yield return new WaitForEndOfFrame();
            thirdSlot = ScreenCapture.CaptureScreenshotAsTexture(1);
            thirdSlotTaken = true;
        }

        // The fourth slot keeps a copy of the page the editor showed last, for the shelf's framed
        // last picture: the editor's own pictures go with its scene.
        public void KeepLastPage(Texture2D page)
        {
            if (page == null)
                return;
            Texture2D copy = new Texture2D(page.width, page.height);
            copy.SetPixels32(page.GetPixels32(), 0);
            copy.Apply();
            if (fourthSlot != null)
                Object.Destroy(fourthSlot);
            fourthSlot = copy;
            fourthSlotTaken = true;
        }

        public void CaptureFourth()
        {
            StartCoroutine(CaptureFourthRoutine());
        }

        IEnumerator CaptureFourthRoutine()
        {
            yield return new WaitForEndOfFrame();
            fourthSlot = ScreenCapture.CaptureScreenshotAsTexture(1);
            fourthSlotTaken = true;
        }

        // The frame's picture into the first slot and, as JPEG, into the persistent data folder
        // under the name; a name outside the safe set is refused before anything is captured.
        public bool CaptureAndSaveJpeg(string name)
        {
            if (!IsSafeCaptureName(name))
            {
                Debug.LogError(kUnsafeNameText + name);
                return false;
            }
            StartCoroutine(CaptureAndSaveRoutine(name));
            return true;
        }

        public static bool IsSafeCaptureName(string name)
        {
            return name != null && s_SafeName.IsMatch(name);
        }

        public static string CapturePath(string name)
        {
            return Application.persistentDataPath + CaptureFolderPart + name + CaptureSuffix;
        }

        IEnumerator CaptureAndSaveRoutine(string name)
        {
            yield return new WaitForEndOfFrame();
            firstSlot = ScreenCapture.CaptureScreenshotAsTexture(1);
            string path = CapturePath(name);
            try
            {
                ImageFileUtility.WriteFileReplacing(path, ImageConversion.EncodeToJPG(firstSlot, kJpegQuality));
            }
            catch (IOException failure)
            {
                Debug.LogError(kWriteFailedText + path + ": " + failure.Message);
            }
        }

        public void ShowExportDone()
        {
            exportDoneObject.SetActive(true);
        }
    }
}
