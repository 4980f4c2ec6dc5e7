using System.Collections.Generic;
using System.Globalization;
using System.IO;
using VuzadEngine;
using VuzadEngine.UI;

namespace PictureBook
{
    // One slot of the library, named after its book: a saved book shows a cycling preview and
    // opens when tapped; the next free slot is framed red and starts a new book; others are inert.
    public class BookLibrarySlot : MonoBehaviour, ISequenceItem
    {
        public const string PreviewChildName = "Preview";
        public const string BadgeChildName = "Badge";
        public const string FrameChildName = "Frame";
        static readonly Color kClear = new Color(1, 1, 1, 0);

        [System.NonSerialized] public RawImage coverView;
        [System.NonSerialized] public RawImage previewView;
        [System.NonSerialized] public ImageGraphic badgeImage;
        [System.NonSerialized] public ImageGraphic frameImage;
        [System.NonSerialized] public Button button;
        public bool exists;
        public bool isNext;
        [System.NonSerialized] public List<Texture2D> previews = new List<Texture2D>();
        public int previewStep;
        // How many scene loads the slot's taps started.
        [System.NonSerialized] public int loadsStarted;

        void Awake()
        {
            FindParts();
        }

        void OnDestroy()
        {
            BookPreviews.Destroy(previews);
        }

        public void FindParts()
        {
            coverView = GetComponent<RawImage>();
            button = GetComponent<Button>();
            foreach (Transform child in transform)
            {
                if (child.name == PreviewChildName)
                    previewView = child.GetComponent<RawImage>();
                if (child.name == BadgeChildName)
                    badgeImage = child.GetComponent<ImageGraphic>();
                if (child.name == FrameChildName)
                    frameImage = child.GetComponent<ImageGraphic>();
            }
            button.onClick.AddListener(OpenSlot);
        }

        public string FlagKey
        {
            get { return name + BookController.FlagSuffix; }
        }

        public void ReadExists()
        {
            if (!PlayerPrefs.HasKey(FlagKey))
                return;
            exists = PrefsStore.GetBool(FlagKey);
            button.interactable = exists;
        }

        public void MarkNextSlot()
        {
            int number;
            if (!int.TryParse(name.Substring(SharedAppState.BookNamePrefix.Length), NumberStyles.Integer, CultureInfo.InvariantCulture, out number))
                return;
            if (number == BookLibraryPanel.Instance.nextBookNumber)
            {
                isNext = true;
                button.interactable = true;
                coverView.color = kClear;
                badgeImage.color = kClear;
                previewView.color = kClear;
                frameImage.color = Color.red;
            }
            else
            {
                frameImage.color = Color.white;
            }
        }

        public void LoadPreviews()
        {
            if (!exists)
                return;
            previews.Clear();
            string path = Path.Combine(BookController.BooksFolder(), name + BookController.BookExtension);
            BookRecord book = null;
            try
            {
                book = JsonUtility.FromJson<BookRecord>(OutsideFile.ReadAllText(path));
            }
            catch (System.Exception failure)
            {
                Debug.LogWarning("The library cannot read the book " + name + ": " + failure.Message);
            }
            int count = book != null && book.pages != null ? System.Math.Min(book.pageCount, book.pages.Length) : 0;
            previewStep = BookPreviews.LibraryStep(count);
            previews = BookPreviews.Load(book, previewStep, previewView);
            StartCoroutine(BookPreviews.Cycle(previews, previewView, () => exists));
            previewView.color = Color.white;
            coverView.color = Color.white;
            badgeImage.color = Color.white;
        }

        public void HidePreviews()
        {
            previewView.color = kClear;
            coverView.color = kClear;
            BookPreviews.Destroy(previews);
        }

        // A slot that holds a saved book and is also the next slot keeps the new-book marker and
        // its own name, and starts one load.
        public void OpenSlot()
        {
            if (!exists && !isNext)
                return;
            if (exists)
                BookPreviews.StoreOpening(SharedAppState.SavedBookMarker, name);
            if (isNext)
                BookPreviews.StoreOpening(SharedAppState.NewBookMarker, null);
            loadsStarted += 1;
            StartCoroutine(BookPreviews.LoadSceneRoutine(AppScenes.Editor));
        }

        public void Prepare()
        {
        }

        public void Rewind()
        {
        }

        public void Pause()
        {
        }

        public bool IsAvailable()
        {
            return exists;
        }

        public void Refresh()
        {
            ReadExists();
        }

        public void Play()
        {
            LoadPreviews();
        }

        public void Stop()
        {
            HidePreviews();
        }

        public void Resume()
        {
        }

        public void Release()
        {
        }
    }
}
