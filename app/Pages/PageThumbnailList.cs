using System;
using System.Collections.Generic;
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
    // view. The list owns the slot pictures.
    public class PageThumbnailList : MonoBehaviour
    {
        public static PageThumbnailList Instance;

        [NonSerialized] public Dictionary<int, PageSlot> pages = new Dictionary<int, PageSlot>();
        public int pageCount;
        public int pageLimit;
        public bool isPlaying;
        public int shownPage = 1;
        public RawImage mainView;
        public RawImage sideView;
        // Shown over the pages; hidden while a page is captured.
        public GameObject overlayObject;
        // The input component of the interaction object, switched off while the pages are busy.
        public Behaviour interactionInput;

        void Awake()
        {
            Instance = this;
            pages.Clear();
            shownPage = 1;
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

        public void SetInputEnabled(bool enabled)
        {
            interactionInput.enabled = enabled;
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
