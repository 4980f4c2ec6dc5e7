using System;
using System.Collections;
using System.IO;
using VuzadEngine;
using VuzadEngine.SceneManagement;
using VuzadEngine.UI;

namespace PictureBook
{
    // The shelf of the child's books: one item per saved book, newest first, before the shelf's
    // fixed items (the samples and the new-book button); the scroll position and the captured
    // screen come back after the page editor; the character points at the shelf on the first two
    // visits; two further buttons shrink a cover into a point on the way to the menu, and play a
    // video.
    public class BookShelf : MonoBehaviour
    {
        public const int FixedTrailingItems = 5;
        public const string HintCharacter = "ShelfHint";
        public const string HintKind = AnimatedCharacterSwitcher.KindB;
        public const string FirstButtonScene = AppScenes.Menu;
        const float kHintDelay = 1.0f;

        public static BookShelf Instance;

        public Transform content;
        public SavedBookShelfItem savedItemTemplate;
        public SavedBookShelfItem lastItem;
        public string booksFolder;
        public ImageGraphic coverImage;
        public Button firstButton;
        public Button secondButton;
        public GameObject shownObject;
        public GameObject tweenTarget;

        void Awake()
        {
            RegisterInstance();
        }

        void Start()
        {
            PrepareShelf();
        }

        void OnDestroy()
        {
            RemoveListeners();
        }

        // The first shelf wins; one destroyed with its scene compares equal to null and gives way.
        public void RegisterInstance()
        {
            if (Instance == null)
                Instance = this;
        }

        public void PrepareShelf()
        {
            if (SharedAppState.ReturnFromEditor)
            {
                SharedAppState.ReturnFromEditor = false;
                // Until a page is kept the frame shows its own picture, as at a fresh launch.
                PageSnapshotCapture capture = PageSnapshotCapture.Instance;
                if (capture.fourthSlotTaken)
                    coverImage.sprite = ImageFileUtility.SpriteFromTexture(capture.fourthSlot);
                content.localPosition = new Vector3(MenuTweenDirector.Instance.contentX, 0, 0);
            }
            booksFolder = BookController.BooksFolder();
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, SharedAppState.ShelfMaxBooks);
            // The buttons work even when a book of the shelf cannot be built.
            firstButton.onClick.AddListener(OnFirstButton);
            secondButton.onClick.AddListener(OnSecondButton);
            BuildShelf();
        }

        public void RemoveListeners()
        {
            if (firstButton != null)
                firstButton.onClick.RemoveListener(OnFirstButton);
            if (secondButton != null)
                secondButton.onClick.RemoveListener(OnSecondButton);
        }

        // Every saved book of the ring, newest first: those below the next number, from it down,
        // then (a ring that has come round) those from the highest number down to it.
        public void BuildShelf()
        {
            int next = PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0);
            int numbers = Math.Max(BookController.BookLimit(), next) + 1;
            for (int i = 1; i <= numbers; ++i)
            {
                int n = ((next - i) % numbers + numbers) % numbers;
                string bookName = SharedAppState.BookNamePrefix + n;
                if (PlayerPrefs.GetInt(bookName + BookController.FlagSuffix) != 1)
                    continue;
                SavedBookShelfItem item = Instantiate(savedItemTemplate);
                item.Setup(bookName, booksFolder);
                Transform placed = item.transform;
                placed.SetParent(content, true);
                placed.SetSiblingIndex(placed.GetSiblingIndex() - FixedTrailingItems);
                item.gameObject.SetActive(true);
                placed.localScale = transform.localScale;
                lastItem = item;
            }
            // With no saved item on the shelf the director gets the position of a hidden item
            // instead.
            if (lastItem != null)
                MenuTweenDirector.Instance.storedPoint = lastItem.transform.position;
            if (lastItem == null || content.childCount <= 1)
            {
                SavedBookShelfItem hidden = Instantiate(savedItemTemplate);
                hidden.transform.SetParent(content, true);
                hidden.gameObject.SetActive(false);
                hidden.transform.localScale = transform.localScale;
                MenuTweenDirector.Instance.storedPoint = hidden.transform.position;
            }
            int hints = PlayerPrefs.GetInt(SharedAppState.ShelfHintCountKey, 0);
            if (hints < SharedAppState.ShelfHintLimit)
            {
                PlayerPrefs.SetInt(SharedAppState.ShelfHintCountKey, hints + 1);
                StartCoroutine(HintRoutine());
            }
        }

        public IEnumerator HintRoutine()
        {
            yield return new WaitForSeconds(kHintDelay);
            Vector3 from = content.position;
            AnimatedCharacterSwitcher.Instance.PlayFromPoint(HintCharacter, HintKind, from.x, from.y, from.z);
        }

        public void OnFirstButton()
        {
            AnimatedCharacterSwitcher.Instance.Hide();
            PrefsStore.SetBool(SharedAppState.ShelfVisitedKey, true);
            shownObject.SetActive(true);
            coverImage.sprite = ImageFileUtility.SpriteFromTexture(PageSnapshotCapture.Instance.secondSlot);
            MenuTweenDirector director = MenuTweenDirector.Instance;
            director.shrinkObject = tweenTarget;
            director.targetPosition = director.storedPoint;
            director.StartCoroutine(director.ShrinkAndLoadRoutine(coverImage, FirstButtonScene));
        }

        public void OnSecondButton()
        {
            VideoClipPlayer.Instance.Play(true);
        }

        // What every item does on opening a book: the character goes, the book's source (and
        // name) are stored, the screen is captured into the third slot for the way back, and the
        // director keeps where the tap was and where the shelf had scrolled to.
        public static void RememberOpening(Button button, string source, string bookName)
        {
            AnimatedCharacterSwitcher.Instance.Hide();
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, source);
            if (bookName != null)
                PlayerPrefs.SetString(SharedAppState.CurrentBookKey, bookName);
            PageSnapshotCapture.Instance.CaptureThird();
            MenuTweenDirector.Instance.storedPoint = button.transform.position;
            MenuTweenDirector.Instance.contentX = Instance.content.localPosition.x;
        }

        // The first page of a book's text as a cover sprite, or null (logged) when the text is
        // no book with a readable first page.
        public static Sprite CoverFromBookText(string text, string bookName)
        {
            try
            {
                BookRecord book = JsonUtility.FromJson<BookRecord>(text);
                PageRecord page = JsonUtility.FromJson<PageRecord>(book.pages[0]);
                return ImageFileUtility.SpriteFromBytes(Convert.FromBase64String(page.picture));
            }
            catch (Exception failure)
            {
                Debug.LogWarning(CoverFailedText + bookName + ": " + failure.Message);
                return null;
            }
        }

        public const string CoverFailedText = "The book's cover could not be read and stays a placeholder: ";
    }

    // One item of the shelf whose button opens a book, adding its listener while enabled.
    public abstract class BookShelfItem : MonoBehaviour
    {
        public Button button;
        public ImageGraphic coverImage;
        public string bookName;
        public string booksFolder;

        void OnEnable()
        {
            button.onClick.AddListener(Open);
        }

        void OnDisable()
        {
            button.onClick.RemoveListener(Open);
        }

        public void Setup(string name, string folder)
        {
            bookName = name;
            booksFolder = folder;
            LoadCover();
        }

        public abstract void LoadCover();
        public abstract void Open();

        // A cover that cannot be read leaves the item's own picture in place.
        protected void ShowCover(string bookText)
        {
            Sprite cover = bookText != null ? BookShelf.CoverFromBookText(bookText, bookName) : null;
            if (cover != null)
                coverImage.sprite = cover;
        }

        protected void OpenBook(string source)
        {
            BookShelf.RememberOpening(button, source, bookName);
            SceneManager.LoadScene(AppScenes.Editor, LoadSceneMode.Single);
        }
    }

    public class SavedBookShelfItem : BookShelfItem
    {
        public override void LoadCover()
        {
            string path = Path.Combine(booksFolder, bookName + BookController.BookExtension);
            string text = null;
            try
            {
                text = OutsideFile.ReadAllText(path);
            }
            catch (Exception failure)
            {
                Debug.LogWarning(BookShelf.CoverFailedText + bookName + ": " + failure.Message);
            }
            ShowCover(text);
        }

        public override void Open()
        {
            OpenBook(SharedAppState.SavedBookMarker);
        }
    }

    public class SampleBookShelfItem : BookShelfItem
    {
        public TextAsset bookText;

        void Start()
        {
            bookName = gameObject.name;
            booksFolder = BookController.BooksFolder();
            LoadCover();
        }

        // A missing resource, or one that is no text, raises a null-reference error.
        public override void LoadCover()
        {
            bookText = Resources.Load(gameObject.name) as TextAsset;
            ShowCover(bookText.text);
        }

        public override void Open()
        {
            OpenBook(SharedAppState.SampleBookMarker);
        }
    }

    // The new-book button: opens the page editor on a new book.
    public class NewBookButton : MonoBehaviour
    {
        public Button button;

        void OnEnable()
        {
            button.onClick.AddListener(Open);
        }

        void OnDisable()
        {
            button.onClick.RemoveListener(Open);
        }

        // The editor loads in the background, after this frame's capture.
        public void Open()
        {
            BookShelf.RememberOpening(button, SharedAppState.NewBookMarker, null);
            StartCoroutine(AsyncSceneLoader.LoadSceneRoutine(AppScenes.Editor));
        }
    }
}
