using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace PictureBook
{
    // Turns what was drawn into page pictures: measures once where the page area lies on the
    // screen, keeps a white blank page of that size, captures the page area's screen pixels at the
    // end of a frame and copies a capture (or the blank page) into a page slot, keeps the page as
    // shown after each stroke or stamp for an app ended before it is stored, and shows two pages
    // side by side.
    public class PageImageStore : MonoBehaviour
    {
        // The page-pair layouts: the first shows (a, b), the second (b, a).
        public const string FirstLayoutMarker = "PairForward";
        public const string SecondLayoutMarker = "PairBackward";
        public const string PictureFileName = "PagePicture.png";
        // Stored pictures larger than this many screens are refused before decoding.
        const int kPictureCapInScreens = 4;

        public static PageImageStore Instance;

        public RawImage firstView;
        public RawImage secondView;
        public Text firstLabel;
        public Text secondLabel;
        // The page frame, whose animator the page turns and the demonstration play.
        public GameObject frameObject;
        [NonSerialized] public Animator FrameAnimator;
        public GameObject markerObject;
        public RectTransform pageArea;
        public float pageScale = 1.0f;
        [NonSerialized] public Vector3[] corners = new Vector3[4];
        public int leftX;
        public int bottomY;
        public int rightX;
        public int topY;
        public int width;
        public int height;
        public int storedPageWidth;
        public int storedPageHeight;
        public Texture2D capturedPicture;
        public Texture2D blankPage;
        // The screen as it showed the page being drawn on at the end of the child's last stroke or
        // stamp (copied on the device, so that the frame is not waited for), its number, and the
        // board's clearing it belongs to: an app ended in the foreground draws no further frame to
        // capture the page from. The page is read back from it only then, into the drawn page.
        RenderTexture m_DrawnFrame;
        Texture2D m_DrawnPage;
        int m_DrawnPageNumber;
        int m_DrawnPageClearing = -1;

        // The most pixels a stored page picture may have.
        public static long PictureSizeCap
        {
            get { return (long)kPictureCapInScreens * Screen.width * Screen.height; }
        }

        void Awake()
        {
            Instance = this;
            StartCoroutine(MeasureRoutine());
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
            if (m_DrawnPage != null)
                Object.Destroy(m_DrawnPage);
            if (m_DrawnFrame != null)
                Object.Destroy(m_DrawnFrame);
        }

        IEnumerator MeasureRoutine()
        {
            FrameAnimator = frameObject.GetComponent<Animator>();
            MeasurePageArea();
            yield return null;
        }

        // The page area's screen rectangle (corners to the nearest pixel, halves to even), the
        // stored page size and a capture texture of the area's size.
        public void MeasurePageArea()
        {
            pageArea.GetWorldCorners(corners);
            Camera camera = Camera.main;
            Vector3 bottomLeft = camera.WorldToScreenPoint(corners[0]);
            Vector3 topRight = camera.WorldToScreenPoint(corners[2]);
            leftX = Mathf.RoundToInt(bottomLeft.x);
            bottomY = Mathf.RoundToInt(bottomLeft.y);
            rightX = Mathf.RoundToInt(topRight.x);
            topY = Mathf.RoundToInt(topRight.y);
            width = rightX - leftX;
            height = topY - bottomY;
            storedPageWidth = Mathf.RoundToInt(pageScale * width);
            storedPageHeight = Mathf.RoundToInt(pageScale * height);
            capturedPicture = new Texture2D(width, height);
        }

        // The captured rectangle in world space at depth 0, where strokes and stamps lie: (min x,
        // min y, max x, max y).
        public Vector4 PageWorldRect()
        {
            Camera camera = Camera.main;
            Vector3 low = camera.ScreenToWorldPoint(new Vector3(leftX, bottomY, 0.0f));
            Vector3 high = camera.ScreenToWorldPoint(new Vector3(rightX, topY, 0.0f));
            return new Vector4(low.x, low.y, high.x, high.y);
        }

        public void PrepareBlankPage()
        {
            StartCoroutine(BlankPageRoutine());
        }

        IEnumerator BlankPageRoutine()
        {
            yield return new WaitForEndOfFrame();
            blankPage = new Texture2D(width, height);
            Color[] white = new Color[width * height];
            for (int i = 0; i < white.Length; ++i)
                white[i] = Color.white;
            blankPage.SetPixels(white);
            blankPage.Apply();
            yield return new WaitForSeconds(0.05f);
            PagePreviewManager.Instance.ResetToFirstPage();
            // A scene without a book controller has no book to open.
            if (BookController.Instance != null)
                BookController.Instance.OpenCurrentBook();
        }

        // A new capture stops one still running.
        public void CapturePage(int number)
        {
            StopAllCoroutines();
            StartCoroutine(CaptureRoutine(number));
        }

        IEnumerator CaptureRoutine(int number)
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            screen.busyOverlay.SetActive(true);
            Object.Destroy(capturedPicture);
            capturedPicture = new Texture2D(width, height);
            List<GameObject> hidden = HideOverlaysOverThePage();
            yield return new WaitForEndOfFrame();
            capturedPicture.ReadPixels(new Rect(leftX, bottomY, width, height), 0, 0);
            // The page list's overlay and a notice show again; the save and loading overlays stay
            // hidden.
            PageThumbnailList.Instance.overlayObject.SetActive(true);
            GameObject notice = screen.pageLimitNotice;
            if (notice != null && hidden.Contains(notice))
                notice.SetActive(true);
            capturedPicture.Apply();
            StorePage(number, capturedPicture);
        }

        // The stored-size block at the picture's bottom-left corner goes into the page's slot,
        // when something was drawn; the slot picture is first brought to the stored size.
        public void StorePage(int number, Texture2D picture)
        {
            if (HasDrawing())
            {
                PageThumbnailList pages = PageThumbnailList.Instance;
                PageSlot slot = pages.GetPage(number);
                Color[] block = picture.GetPixels(0, 0, storedPageWidth, storedPageHeight);
                if (slot.picture.width != storedPageWidth)
                    ThreadedTextureScaler.ScaleNearest(slot.picture, storedPageWidth, storedPageHeight);
                slot.picture.SetPixels(block);
                slot.picture.Apply();
                pages.SetPage(number, slot);
                // The page on screen goes on showing what was drawn once the board is cleared,
                // also when its view showed the blank page until now.
                if (number == PagePreviewManager.Instance.currentPage)
                {
                    pages.mainView.texture = slot.picture;
                    slot.picture.filterMode = FilterMode.Point;
                }
            }
            if (!DrawingDemonstration.Instance.demoRunning)
                PageEditorScreen.Instance.busyOverlay.SetActive(false);
            DrawingBoard.Instance.ClearPage();
        }

        // The page as this frame shows it is kept at its end, unless the board is cleared (the
        // page stored) first. A capture started later in the frame stops this one and stores the
        // page itself.
        public void KeepDrawnPage()
        {
            StartCoroutine(KeepDrawnPageRoutine());
        }

        IEnumerator KeepDrawnPageRoutine()
        {
            DrawingBoard board = DrawingBoard.Instance;
            int clearing = board.Clearings;
            int number = PagePreviewManager.Instance.currentPage;
            // The overlays are left out as in a capture, and all show again.
            List<GameObject> hidden = HideOverlaysOverThePage();
            yield return new WaitForEndOfFrame();
            foreach (GameObject overlay in hidden)
                overlay.SetActive(true);
            if (board.Clearings != clearing || width <= 0 || height <= 0)
                yield break;
            if (m_DrawnFrame == null || m_DrawnFrame.width != Screen.width || m_DrawnFrame.height != Screen.height)
            {
                if (m_DrawnFrame != null)
                    Object.Destroy(m_DrawnFrame);
                m_DrawnFrame = new RenderTexture(Screen.width, Screen.height, 0);
            }
            ScreenCapture.CaptureScreenshotIntoRenderTexture(m_DrawnFrame);
            m_DrawnPageNumber = number;
            m_DrawnPageClearing = clearing;
        }

        // The page kept at the end of the last stroke or stamp into its slot, when the board still
        // holds what it showed and that page is the current one; false otherwise (nothing drawn
        // since the page was stored, or no frame shown since).
        public bool StoreDrawnPage()
        {
            DrawingBoard board = DrawingBoard.Instance;
            if (m_DrawnFrame == null || board == null || board.Clearings != m_DrawnPageClearing ||
                m_DrawnPageNumber != PagePreviewManager.Instance.currentPage)
                return false;
            if (m_DrawnPage == null || m_DrawnPage.width != width || m_DrawnPage.height != height)
            {
                if (m_DrawnPage != null)
                    Object.Destroy(m_DrawnPage);
                m_DrawnPage = new Texture2D(width, height);
            }
            RenderTexture active = RenderTexture.active;
            RenderTexture.active = m_DrawnFrame;
            m_DrawnPage.ReadPixels(new Rect(leftX, bottomY, width, height), 0, 0);
            RenderTexture.active = active;
            StorePage(m_DrawnPageNumber, m_DrawnPage);
            return true;
        }

        // What is no part of the page and is left out of a frame read for it: the screen's save
        // and loading overlays, the page list's overlay and a notice over the page; those that
        // showed are returned.
        static List<GameObject> HideOverlaysOverThePage()
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            List<GameObject> hidden = new List<GameObject>();
            foreach (GameObject overlay in new[] { screen.saveOverlay, screen.loadingOverlay, PageThumbnailList.Instance.overlayObject, screen.pageLimitNotice })
            {
                if (overlay == null || !overlay.activeSelf)
                    continue;
                overlay.SetActive(false);
                hidden.Add(overlay);
            }
            return hidden;
        }

        // At least one stroke or stamp lies under the board's content parent.
        static bool HasDrawing()
        {
            return DrawingBoard.Instance.contentParent.GetComponentsInChildren<Transform>(false).Length > 1;
        }

        public void ClearPage(int number)
        {
            PageThumbnailList pages = PageThumbnailList.Instance;
            PageSlot slot = pages.GetPage(number);
            slot.picture.SetPixels(blankPage.GetPixels(0, 0, storedPageWidth, storedPageHeight));
            slot.picture.Apply();
            pages.SetPage(number, slot);
            PageEditorScreen.Instance.busyOverlay.SetActive(false);
            pages.SetInputEnabled(true);
            DrawingBoard.Instance.ClearPage();
        }

        // A layout holding both markers ends in the second arrangement; one holding neither
        // changes nothing.
        public void ShowPagePair(int first, int second, string layout)
        {
            if (layout.Contains(FirstLayoutMarker))
                ShowPair(first, second);
            if (layout.Contains(SecondLayoutMarker))
                ShowPair(second, first);
        }

        void ShowPair(int left, int right)
        {
            PageThumbnailList pages = PageThumbnailList.Instance;
            firstView.texture = pages.GetPage(left).picture;
            secondView.texture = pages.GetPage(right).picture;
            firstLabel.text = left.ToString(CultureInfo.InvariantCulture);
            secondLabel.text = right.ToString(CultureInfo.InvariantCulture);
        }

        // One picture as a PNG file of a fixed name in the data folder, replacing the one before.
        // Nothing in the app starts it, and no test does either.
        public IEnumerator SavePicture(Texture2D picture)
        {
            yield return new WaitForSeconds(0.5f);
            byte[] png = ImageConversion.EncodeToPNG(picture);
            ImageFileUtility.WriteFileReplacing(Path.Combine(Application.persistentDataPath, PictureFileName), png);
        }
    }
}
