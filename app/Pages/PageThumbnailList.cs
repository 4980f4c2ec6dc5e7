using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using VuzadEngine;
using VuzadEngine.UI;
using Object = VuzadEngine.Object;

namespace PictureBook
{
    // One page of the book being edited: its mark (1 when made, -1 when cleared, its position
    // after an export reloaded it) and its picture.
    public class PageSlot
    {
        public int mark;
        public Texture2D picture;

        public PageSlot(int mark, Texture2D picture)
        {
            this.mark = mark;
            this.picture = picture;
        }
    }

    // The book's pages in memory, one slot per page number from 1 to the page limit, and the
    // views that show them: the current page in the main view, the one before it in the side
    // view; plays the pages as a flip-book, once or in a loop, makes a new book's blank pages and
    // clears them all. The list owns the slot pictures.
    public class PageThumbnailList : MonoBehaviour
    {
        public const string BlankPictureNamePrefix = "Blank page ";
        // The routines that playback stops by name.
        public const string LoopRoutineName = "PlayLoopRoutine";
        public const string PlayOnceRoutineName = "PlayOnceRoutine";
        const float kFrameSeconds = 0.084f;
        // The most pages a book may have. The page limit is a scene setting and each page up to it
        // gets a slot and a picture at once, so a damaged scene's limit is brought within this.
        public const int MostPages = 100;
        const string kPageLimitOutOfRangeText = "The page limit {0} is out of range; the book takes {1} pages.";

        public static PageThumbnailList Instance;

        [NonSerialized] public Dictionary<int, PageSlot> pages = new Dictionary<int, PageSlot>();
        public int pageCount;
        public int pageLimit;
        public bool isPlaying;
        public int shownPage = 1;
        public RawImage mainView;
        public RawImage sideView;
        // Shown or hidden around playback; the loop shows the first.
        public GameObject[] playbackObjects = new GameObject[3];
        // Shown over the pages; hidden while a page is captured.
        public GameObject overlayObject;
        // The input component of the interaction object, switched off while the pages are busy.
        public Behaviour interactionInput;

        void Awake()
        {
            Instance = this;
            pages.Clear();
            shownPage = 1;
            if (pageLimit < 1 || pageLimit > MostPages)
            {
                int kept = Mathf.Clamp(pageLimit, 1, MostPages);
                Debug.LogWarning(string.Format(CultureInfo.InvariantCulture, kPageLimitOutOfRangeText, pageLimit, kept));
                pageLimit = kept;
            }
        }

        void OnDestroy()
        {
            DestroyPictures();
            if (Instance == this)
                Instance = null;
        }

        public PageSlot GetPage(int number)
        {
            return pages[number];
        }

        public void SetPage(int number, PageSlot slot)
        {
            pages[number] = slot;
        }

        // The slots of pages 1 to the number of slots, in order.
        public List<PageSlot> GetPagesInOrder()
        {
            List<PageSlot> ordered = new List<PageSlot>(pages.Count);
            for (int number = 1; number <= pages.Count; ++number)
                ordered.Add(pages[number]);
            return ordered;
        }

        public PageSlot MarkPageCleared(int number)
        {
            PageSlot slot = pages[number];
            slot.mark = -1;
            return slot;
        }

        public void ShowInMainView(int number)
        {
            PagePreviewManager.Instance.SetPageLabel(number);
            mainView.texture = pages[number].picture;
            if (mainView.texture != null)
                mainView.texture.filterMode = FilterMode.Point;
        }

        // Page 1 shows itself.
        public void ShowPreviousInSideView(int number)
        {
            if (isPlaying)
                return;
            sideView.texture = pages[Mathf.Clamp(number - 1, 1, pageLimit)].picture;
            if (sideView.texture != null)
                sideView.texture.filterMode = FilterMode.Point;
        }

        public static void ResetPageLabel()
        {
            PagePreviewManager.Instance.SetPageLabel(1);
        }

        public void SetInputEnabled(bool enabled)
        {
            interactionInput.enabled = enabled;
        }

        public void CreateBlankPages()
        {
            StartCoroutine(BlankPagesRoutine());
        }

        // Page-limit white 8 x 8 pictures, then the page image store's blank page, which goes on
        // to open the book.
        IEnumerator BlankPagesRoutine()
        {
            for (int number = 1; number <= pageLimit; ++number)
            {
                Texture2D picture = new Texture2D(8, 8);
                picture.name = BlankPictureNamePrefix + number.ToString(CultureInfo.InvariantCulture);
                PaintWhite(picture);
                PageSlot replaced;
                if (pages.TryGetValue(number, out replaced) && replaced.picture != null)
                    Object.Destroy(replaced.picture);
                pages[number] = new PageSlot(1, picture);
            }
            yield return new WaitForSeconds(0.01f);
            PageImageStore.Instance.PrepareBlankPage();
        }

        public void ClearAllPages()
        {
            StopAllCoroutines();
            StartCoroutine(ClearPagesRoutine());
        }

        // The pictures in use are painted white, not replaced, and marked cleared; one page stays.
        IEnumerator ClearPagesRoutine()
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            screen.loadingOverlay.SetActive(true);
            DrawingBoard.Instance.ClearPageAndPicture();
            for (int number = 1; number <= pageCount; ++number)
            {
                PageSlot slot = MarkPageCleared(number);
                PaintWhite(slot.picture);
                yield return new WaitForSeconds(0.05f);
                pages[number] = slot;
            }
            PagePreviewManager.Instance.ResetToFirstPage();
            mainView.texture = PageImageStore.Instance.blankPage;
            pageCount = 1;
            screen.loadingOverlay.SetActive(false);
        }

        public void PlayOnce()
        {
            isPlaying = true;
            PagePreviewManager.Instance.StoreCurrentPage();
            StartCoroutine(PlayOnceRoutineName);
        }

        public void StartPlayLoop()
        {
            SetInputEnabled(false);
            PageEditorScreen.Instance.busyOverlay.SetActive(true);
            isPlaying = true;
            PagePreviewManager.Instance.StoreCurrentPage();
            StartCoroutine(LoopRoutineName);
        }

        // Shows the page that was on screen when playback stopped.
        public void StopPlayback()
        {
            isPlaying = false;
            StopCoroutine(LoopRoutineName);
            StopCoroutine(PlayOnceRoutineName);
            PagePreviewManager.Instance.ShowPage(shownPage);
            foreach (GameObject playbackObject in playbackObjects)
                playbackObject.SetActive(false);
            sideView.gameObject.SetActive(true);
            PageEditorScreen.Instance.busyOverlay.SetActive(false);
            SetInputEnabled(true);
        }

        IEnumerator PlayOnceRoutine()
        {
            yield return new WaitForSeconds(1.0f);
            sideView.gameObject.SetActive(false);
            for (int number = 1; number <= pageCount; ++number)
            {
                shownPage = number;
                ShowInMainView(number);
                yield return new WaitForSeconds(kFrameSeconds);
            }
            yield return new WaitForSeconds(0.5f);
            CameraZoomController.Instance.ZoomOut();
            StopPlayback();
        }

        // Until playback stops, from the last page on to page 1 again.
        IEnumerator PlayLoopRoutine()
        {
            yield return new WaitForSeconds(0.5f);
            playbackObjects[0].SetActive(true);
            sideView.gameObject.SetActive(false);
            int number = 1;
            while (isPlaying)
            {
                if (number > pageCount)
                    number = 1;
                shownPage = number;
                ShowInMainView(number);
                yield return new WaitForSeconds(kFrameSeconds);
                ++number;
            }
        }

        // The drawing board cleared and the current page blanked, every slot picture destroyed,
        // the blank page shown.
        public void DestroyAllPictures()
        {
            DrawingBoard.Instance.ClearPageAndPicture();
            DestroyPictures();
            mainView.texture = PageImageStore.Instance.blankPage;
        }

        // Through colours rather than 32-bit colours: pictures decoded from a book's PNGs are
        // ARGB32, into which 32-bit colours cannot be written.
        static void PaintWhite(Texture2D picture)
        {
            Color[] white = new Color[picture.width * picture.height];
            for (int i = 0; i < white.Length; ++i)
                white[i] = Color.white;
            picture.SetPixels(white);
            picture.Apply();
        }

        void DestroyPictures()
        {
            for (int number = 1; number <= pageLimit; ++number)
            {
                PageSlot slot;
                if (pages.TryGetValue(number, out slot) && slot.picture != null)
                    Object.Destroy(slot.picture);
            }
        }
    }
}
