using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using VuzadEngine;

namespace PictureBook
{
    // Saves the book being edited as one JSON file of page records in the books folder, numbered
    // in a ring of book numbers, and marks each saved number in the preference store.
    public class BookController : MonoBehaviour
    {
        public const string BookExtension = ".json";
        public const string FlagSuffix = "_Saved";
        const string kWriteFailedText = "The book could not be written: ";

        public static BookController Instance;

        [System.NonSerialized] public List<PageSlot> pageSlots = new List<PageSlot>();
        public int nextBookNumber;
        // -1 for a new book.
        public int currentBookNumber = -1;
        public string booksFolder;

        void Awake()
        {
            Instance = this;
            booksFolder = Application.persistentDataPath;
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        // The name of a saved book: the fixed prefix and its number in decimal.
        public static string BookName(int number)
        {
            return SharedAppState.BookNamePrefix + number.ToString(CultureInfo.InvariantCulture);
        }

        public string BookPath(string bookName)
        {
            return Path.Combine(booksFolder, bookName + BookExtension);
        }

        public void SaveBook()
        {
            StopAllCoroutines();
            StartCoroutine(SaveRoutine());
        }

        // A new book takes the next number of the ring (0 while none is stored), and the ring
        // moves on: to 1 after the maximum. Saving the same new book again takes a further number.
        IEnumerator SaveRoutine()
        {
            if (!Directory.Exists(booksFolder))
                Directory.CreateDirectory(booksFolder);
            yield return new WaitForSeconds(0.25f);
            PageThumbnailList list = PageThumbnailList.Instance;
            pageSlots = list.GetPagesInOrder();
            int count = list.pageCount;
            List<string> texts = new List<string>(count);
            for (int i = 0; i < count; ++i)
                texts.Add(BookRecord.PageText(pageSlots[i]));
            BookRecord book = new BookRecord { pageCount = count, pages = texts.ToArray() };
            bool isNew = currentBookNumber == -1;
            if (isNew)
                nextBookNumber = PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0);
            int number = isNew ? nextBookNumber : currentBookNumber;
            string bookName = BookName(number);
            string path = BookPath(bookName);
            try
            {
                book.WriteFile(path);
            }
            catch (IOException failure)
            {
                // Nothing is marked saved, and the screen is given back.
                Debug.LogError(kWriteFailedText + path + ": " + failure.Message);
                StartCoroutine(AfterSaveRoutine());
                yield break;
            }
            StartCoroutine(AfterSaveRoutine());
            PrefsStore.SetBool(bookName + FlagSuffix, true);
            if (isNew)
            {
                nextBookNumber = PlayerPrefs.GetInt(SharedAppState.MaxBooksKey, 0) < number + 1 ? 1 : number + 1;
                PlayerPrefs.SetInt(SharedAppState.NextBookKey, nextBookNumber);
            }
            PagePreviewManager.Instance.ShowPage(PagePreviewManager.Instance.currentPage);
            pageSlots.Clear();
        }

        IEnumerator AfterSaveRoutine()
        {
            yield return new WaitForSeconds(0.5f);
            PageEditorScreen screen = PageEditorScreen.Instance;
            screen.saveOverlay.SetActive(false);
            screen.busyOverlay.SetActive(false);
            if (PageThumbnailList.Instance != null)
                PageThumbnailList.Instance.SetInputEnabled(true);
        }
    }
}
