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
    // Saves the book being edited as one JSON file of page records in the books folder, numbered
    // in a ring of book numbers, marks each saved number in the preference store, and loads a
    // saved book back into the page slots. The screen's opening and swipe hints are in
    // BookControllerOpening.cs.
    public partial class BookController : MonoBehaviour
    {
        public const string BookExtension = ".json";
        public const string FlagSuffix = "_Saved";
        public const string PictureNamePrefix = "Page ";
        public const string PictureExtension = ".png";
        const string kWriteFailedText = "The book could not be written: ";
        const string kOpeningText = "Opening the book ";
        const string kBadNameText = "The book to open is not a saved book's name: ";
        const string kLoadFailedText = "The book could not be loaded: ";
        const string kPageFailedText = "A page of the book could not be read and stays blank: page ";
        const string kSampleFailedText = "The sample book could not be loaded: ";
        const string kNoSampleText = "There is no sample book text at ";
        const string kPictureFailedText = "The picture could not be written: ";
        const string kNoDataFolderText = "There is no data folder to write to.";
        const string kStaleTemporariesText = "The temporary files of unfinished book writes could not be removed: ";
        const string kNoFreeNumberText = "Every book number holds a book; the new book is not written over any of them: ";
        const string kSetAsideText = "The book did not read whole when it was opened; its file is kept aside before it is written again: ";
        // The name part that a book file kept aside takes before its extension.
        public const string SetAsideSuffix = ".unreadable";
        const float kPlaybackFrameSeconds = 0.084f;

        public static BookController Instance;

        // Shows the pages during playback through its raw image, looked up at creation.
        public GameObject playbackView;
        [System.NonSerialized] public RawImage playbackImage;
        [System.NonSerialized] public List<PageSlot> pageSlots = new List<PageSlot>();
        public int nextBookNumber;
        // -1 for a new book.
        public int currentBookNumber = -1;
        public string booksFolder;
        public string bookSource;
        public int newBookCount;
        // The book holds pages of the child's: opened from a file or a sample, or drawn on here.
        public bool holdsPages;
        // The child changed the book since it was opened or last written: leaving saves it.
        public bool unsavedChanges;
        // From the screen's start until a saved or sample book's pages are all in their slots:
        // the page takes no change and no button acts on the pages, so that nothing can write
        // the book with only the pages read so far.
        [System.NonSerialized] public bool opening;
        // The saved book opened here did not read whole (a damaged record, a page that could not
        // be read, more pages than the editor holds, or an opening cut short): its file is kept
        // aside under another name before it is first written over.
        bool m_OpenedUnread;
        int m_PagesUnread;

        void Awake()
        {
            Instance = this;
            booksFolder = BooksFolder();
            Application.lowMemory += KeepChangedBook;
            StartCoroutine(HintTableRoutine());
        }

        // A tablet may end an app in the background, or one short of memory, without a word: the
        // book is kept as back would keep it.
        void OnApplicationPause(bool paused)
        {
            if (paused)
                KeepChangedBook();
        }

        void KeepChangedBook()
        {
            if (unsavedChanges && PageEditorScreen.Instance != null)
                PageEditorScreen.Instance.KeepBeforeLeaving();
        }

        // Ended without a trip to the background (a quit, the window closed, a signal): the
        // book is kept as the background keeps it, at once.
        void OnApplicationQuit()
        {
            if (unsavedChanges && PageEditorScreen.Instance != null)
                PageEditorScreen.Instance.KeepBeforeEnding();
        }

        void Start()
        {
            HoldWhileOpening();
            PrepareScreen();
        }

        // The book the screen before asked for, as the start decision reads it.
        static string RequestedBookSource()
        {
            return PlayerPrefs.HasKey(SharedAppState.BookSourceKey) ? PlayerPrefs.GetString(SharedAppState.BookSourceKey)
                                                                    : SharedAppState.NewBookMarker;
        }

        static bool OpensStoredBook(string source)
        {
            return source.Contains(SharedAppState.SavedBookMarker) || source.Contains(SharedAppState.SampleBookMarker);
        }

        // A saved or sample book is read in once the blank pages are made, a while after the
        // screen starts: the loading overlay shows from the start until its pages are in.
        void HoldWhileOpening()
        {
            if (OpensStoredBook(RequestedBookSource()))
                BeginOpening();
        }

        // The pages take no change while they come in; the overlay shows again when the load
        // starts (the capture of the blank page just before hides it).
        void BeginOpening()
        {
            opening = true;
            PageEditorScreen screen = PageEditorScreen.Instance;
            if (screen != null)
                screen.loadingOverlay.SetActive(true);
        }

        // The book's pages are still being read into their slots.
        public static bool Opening
        {
            get { return Instance != null && Instance.opening; }
        }

        void Update()
        {
            PollInput();
        }

        void OnDestroy()
        {
            Application.lowMemory -= KeepChangedBook;
            if (Instance == this)
                Instance = null;
        }

        // The name of a saved book: the fixed prefix and its number in decimal.
        public static string BookName(int number)
        {
            return SharedAppState.BookNamePrefix + number.ToString(CultureInfo.InvariantCulture);
        }

        // The number of a saved book's name: the prefix and decimal digits only.
        public static bool TryParseBookName(string bookName, out int number)
        {
            number = 0;
            string prefix = SharedAppState.BookNamePrefix;
            if (bookName == null || !bookName.StartsWith(prefix, StringComparison.Ordinal) || bookName.Length == prefix.Length)
                return false;
            for (int i = prefix.Length; i < bookName.Length; ++i)
                if (bookName[i] < '0' || bookName[i] > '9')
                    return false;
            return int.TryParse(bookName.Substring(prefix.Length), NumberStyles.None, CultureInfo.InvariantCulture, out number);
        }

        // Where the book files are: the persistent data folder itself.
        public static string BooksFolder()
        {
            return Application.persistentDataPath;
        }

        public string BookPath(string bookName)
        {
            return Path.Combine(booksFolder, bookName + BookExtension);
        }

        // The temporary files of book records whose write never ended (a save or the export's
        // backup killed midway): whole or cut, they are never read, and each holds a book's size.
        public static void RemoveStaleTemporaries(string folder)
        {
            if (string.IsNullOrEmpty(folder) || !Directory.Exists(folder))
                return;
            string suffix = BookExtension + ImageFileUtility.TemporarySuffix;
            string backup = PdfBookExporter.BackupFileName + ImageFileUtility.TemporarySuffix;
            try
            {
                foreach (string file in Directory.GetFiles(folder))
                {
                    string name = Path.GetFileName(file);
                    int number;
                    bool book = name.EndsWith(suffix, StringComparison.Ordinal) &&
                                TryParseBookName(name.Substring(0, name.Length - suffix.Length), out number);
                    if (book || name == backup)
                        File.Delete(file);
                }
            }
            catch (Exception failure)
            {
                Debug.LogError(kStaleTemporariesText + failure.GetType().Name + ": " + failure.Message);
            }
        }

        // Opens what the screen before asked for: the current saved book, a sample book, or a new
        // book, of which only the first two show the drawing demonstration.
        public void OpenCurrentBook()
        {
            bookSource = RequestedBookSource();
            if (bookSource.Contains(SharedAppState.SavedBookMarker))
            {
                LoadSavedBook();
                return;
            }
            if (bookSource.Contains(SharedAppState.SampleBookMarker))
            {
                LoadSampleBook();
                return;
            }
            // A new book holds nothing yet.
            holdsPages = false;
            unsavedChanges = false;
            newBookCount = PlayerPrefs.GetInt(SharedAppState.NewBookCountKey, 0);
            DrawingDemonstration demonstration = DrawingDemonstration.Instance;
            if (newBookCount > 1)
                demonstration.StopDemo();
            else
                demonstration.StartDemo();
            PlayerPrefs.SetInt(SharedAppState.NewBookCountKey, newBookCount + 1);
        }

        // A stroke or stamp of the child's: the book holds it, unsaved.
        public static void NoteDrawing()
        {
            if (Instance == null)
                return;
            Instance.holdsPages = true;
            Instance.unsavedChanges = true;
        }

        // A page cleared by the child changes only a book that holds pages; a new book without
        // strokes stays one that is not saved.
        public static void NoteClearing()
        {
            if (Instance != null && Instance.holdsPages)
                Instance.unsavedChanges = true;
        }

        public void SaveBook()
        {
            StopAllCoroutines();
            StartCoroutine(SaveRoutine());
        }

        // The save's steps run guarded, so that any failure is logged and the screen is always
        // given back; the flip-book plays only after a written book.
        IEnumerator SaveRoutine()
        {
            SaveOutcome outcome = SaveOutcome.Failed;
            IEnumerator steps = GuardedSteps.Run(SaveSteps(result => outcome = result), kWriteFailedText);
            while (steps.MoveNext())
                yield return steps.Current;
            StartCoroutine(AfterSaveRoutine());
            PagePreviewManager.Instance.ShowPage(PagePreviewManager.Instance.currentPage);
            if (outcome != SaveOutcome.Written)
            {
                // The screen stays with every page as it was (the stored current page shown),
                // and says so.
                PageEditorScreen.Instance.SaveFailed(outcome == SaveOutcome.ShelfFull);
                yield break;
            }
            pageSlots.Clear();
            StartCoroutine(PlayBook());
        }

        public enum SaveOutcome
        {
            Written,
            Failed,
            ShelfFull,
        }

        // The data folder is looked for again at each save: one that could not be made before
        // (a read-only home) may be there now.
        IEnumerator SaveSteps(Action<SaveOutcome> done)
        {
            yield return new WaitForSeconds(0.25f);
            if (FindBooksFolder())
                done(WriteBook());
        }

        // The books folder as the host gives it now, made when missing; false (logged) when
        // there is none.
        bool FindBooksFolder()
        {
            booksFolder = BooksFolder();
            if (!HasDataFolder(booksFolder))
                return false;
            if (!Directory.Exists(booksFolder))
                Directory.CreateDirectory(booksFolder);
            return true;
        }

        // Writes the pages the slots hold, at once. A new book takes a number that holds no
        // book and keeps it for its later saves (back, save, the next trip to the background),
        // so that one book is one file; with every number taken nothing is written. The book's
        // flag and the next number are stored at once, so that a crash after the write cannot
        // give the written book's number to the next new book.
        SaveOutcome WriteBook(BookRecord held = null)
        {
            bool isNew = currentBookNumber == -1;
            int number = isNew ? FreeBookNumber() : currentBookNumber;
            if (number < 0)
            {
                Debug.LogError(kNoFreeNumberText + BookLimit());
                return SaveOutcome.ShelfFull;
            }
            string bookName = BookName(number);
            if (!isNew && m_OpenedUnread)
            {
                SetAside(bookName);
                m_OpenedUnread = false;
            }
            WriteBookFile(BookPath(bookName), held);
            PrefsStore.SetBool(bookName + FlagSuffix, true);
            if (isNew)
            {
                AdvanceNextBookNumber(number);
                currentBookNumber = number;
            }
            PlayerPrefs.Save();
            unsavedChanges = false;
            return SaveOutcome.Written;
        }

        // The book's file; a write that finds the disk full takes the room of an export's backup
        // that nothing reads (PdfBookExporter.RemoveBackupForRoom) and is tried once more, and the
        // book an export holds takes the file of that export's backup, which holds it already.
        // Any other failure goes on as it is.
        void WriteBookFile(string path, BookRecord held)
        {
            try
            {
                ImageFileUtility.WriteMakingRoom(() => WriteBookFileOnce(path, held), PdfBookExporter.RemoveBackupForRoom);
            }
            catch (IOException failure) when (ImageFileUtility.FoundNoRoom(failure) && PdfBookExporter.TakeBackupAsBook(held, path))
            {
                // The book is the backup's file now.
            }
        }

        // The book the export holds, or the pages the slots hold.
        void WriteBookFileOnce(string path, BookRecord held)
        {
            if (held != null)
            {
                held.WriteFile(path);
                return;
            }
            PageThumbnailList list = PageThumbnailList.Instance;
            pageSlots = list.GetPagesInOrder();
            BookRecord.WriteSlots(path, pageSlots, list.pageCount);
        }

        // Before the app may be ended: the pages the slots hold (or the book the PDF export holds
        // for them) written at once, a failure logged and, when asked, shown as a failed save is.
        public void WriteBookNow(BookRecord held = null, bool showFailure = true)
        {
            SaveOutcome outcome = SaveOutcome.Failed;
            try
            {
                if (FindBooksFolder())
                    outcome = WriteBook(held);
            }
            catch (Exception failure)
            {
                Debug.LogError(kWriteFailedText + failure.GetType().Name + ": " + failure.Message);
            }
            pageSlots.Clear();
            if (outcome != SaveOutcome.Written && showFailure)
                PageEditorScreen.Instance.SaveFailed(outcome == SaveOutcome.ShelfFull);
        }

        // The file of the book under a name of its own that no book takes (the first free one of
        // the book's name, the suffix and a number from 2), so that what it still holds is not
        // written over; a failure stops the write.
        void SetAside(string bookName)
        {
            string path = BookPath(bookName);
            if (!File.Exists(path))
                return;
            string aside = Path.Combine(booksFolder, bookName + SetAsideSuffix + BookExtension);
            for (int n = 2; File.Exists(aside); ++n)
                aside = Path.Combine(booksFolder, bookName + SetAsideSuffix + "-" + n.ToString(CultureInfo.InvariantCulture) + BookExtension);
            File.Move(path, aside);
            Debug.LogWarning(kSetAsideText + aside);
        }

        // A saved book read whole: every page its record counts there, each read.
        static bool ReadWhole(StoredBook book, int unread)
        {
            return unread == 0 && book.pageCount == book.pageTexts && book.pictures.Length == book.pageCount;
        }

        // An empty data folder (the host found none) is an error, never the working folder.
        static bool HasDataFolder(string folder)
        {
            if (!string.IsNullOrEmpty(folder))
                return true;
            Debug.LogError(kNoDataFolderText);
            return false;
        }

        // The highest book number: the shelf's ring (which shows every book up to it), or a
        // larger maximum stored; a smaller one (the library's count of its slots) does not
        // narrow it, so that no book beyond it is taken again.
        public static int BookLimit()
        {
            return Math.Max(PlayerPrefs.GetInt(SharedAppState.MaxBooksKey, 0), SharedAppState.ShelfMaxBooks);
        }

        // A saved book holds the number: its file is there or its flag is set.
        bool HoldsBook(int number)
        {
            string bookName = BookName(number);
            return PlayerPrefs.GetInt(bookName + FlagSuffix, 0) == 1 || File.Exists(BookPath(bookName));
        }

        // The number a new book takes: the next number of the ring (0 while none is stored)
        // when no book holds it, else the first number after it round the ring that holds none;
        // -1 when every number holds a book.
        int FreeBookNumber()
        {
            int limit = BookLimit();
            int number = PlayerPrefs.GetInt(SharedAppState.NextBookKey, 0);
            if (number < 0 || number > limit)
                number = 1;
            for (int tried = 0; tried <= limit; ++tried)
            {
                if (!HoldsBook(number))
                    return number;
                number = number + 1 > limit ? 1 : number + 1;
            }
            return -1;
        }

        // The ring moves on from the number just used: to 1 after the limit.
        void AdvanceNextBookNumber(int used)
        {
            nextBookNumber = BookLimit() < used + 1 ? 1 : used + 1;
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, nextBookNumber);
        }

        // The book as a flip-book in the playback view, then the editor is left.
        public IEnumerator PlayBook()
        {
            for (int number = 1;; ++number)
            {
                if (number > PageThumbnailList.Instance.pageCount)
                {
                    PageEditorScreen.Instance.Back();
                    yield break;
                }
                playbackImage.texture = PageThumbnailList.Instance.GetPage(number).picture;
                yield return new WaitForSeconds(kPlaybackFrameSeconds);
            }
        }

        // One picture as a numbered PNG file in the data folder, taking the next book number.
        // Nothing in the app starts it: only the tests do (the export and pages probes).
        public IEnumerator SavePicture(Texture2D picture)
        {
            yield return new WaitForSeconds(0.5f);
            byte[] png = ImageConversion.EncodeToPNG(picture);
            // The routine keeps no hold on the picture while the file is written.
            picture = null;
            int number = nextBookNumber;
            if (!HasDataFolder(Application.persistentDataPath))
                yield break;
            string path = Path.Combine(Application.persistentDataPath, BookName(number) + PictureExtension);
            try
            {
                ImageFileUtility.WriteFileReplacing(path, png);
            }
            catch (IOException failure)
            {
                Debug.LogError(kPictureFailedText + path + ": " + failure.Message);
                yield break;
            }
            AdvanceNextBookNumber(number);
            PlayerPrefs.Save();
        }

        public void LoadSavedBook()
        {
            holdsPages = true;
            BeginOpening();
            StopAllCoroutines();
            StartCoroutine(LoadSavedRoutine());
        }

        // Whatever the file holds, the loading overlay goes at the end, and the pages take
        // changes again.
        IEnumerator LoadSavedRoutine()
        {
            IEnumerator steps = GuardedSteps.Run(LoadSavedSteps(), kLoadFailedText);
            while (steps.MoveNext())
                yield return steps.Current;
            pageSlots.Clear();
            opening = false;
            DrawingBoard.Instance.RestoreDefaultSelection();
            PageEditorScreen.Instance.loadingOverlay.SetActive(false);
        }

        // The file is named from the parsed number, never from the entry's text. A page that
        // cannot be read stays blank; at most the page limit of pages is loaded.
        IEnumerator LoadSavedSteps()
        {
            string entry = PlayerPrefs.GetString(SharedAppState.CurrentBookKey, "");
            Debug.Log(kOpeningText + entry);
            int number;
            if (!TryParseBookName(entry, out number))
            {
                Debug.LogError(kBadNameText + entry);
                yield break;
            }
            currentBookNumber = number;
            m_OpenedUnread = true;
            m_PagesUnread = 0;
            PageThumbnailList list = PageThumbnailList.Instance;
            pageSlots = list.GetPagesInOrder();
            string path = BookPath(BookName(number));
            StoredBook book = StoredBook.Read(path, PageLimit());
            if (book == null)
            {
                Debug.LogError(kLoadFailedText + "no book record in " + path);
                yield break;
            }
            IEnumerator pages = LoadPages(book, PageImageStore.Instance.storedPageWidth, PageImageStore.Instance.storedPageHeight, 0.1f, false);
            while (pages.MoveNext())
                yield return pages.Current;
            m_OpenedUnread = !ReadWhole(book, m_PagesUnread);
        }

        public void LoadSampleBook()
        {
            holdsPages = true;
            BeginOpening();
            StopAllCoroutines();
            StartCoroutine(LoadSampleRoutine());
        }

        IEnumerator LoadSampleRoutine()
        {
            IEnumerator steps = GuardedSteps.Run(LoadSampleSteps(), kSampleFailedText);
            while (steps.MoveNext())
                yield return steps.Current;
            pageSlots.Clear();
            opening = false;
            PageEditorScreen.Instance.loadingOverlay.SetActive(false);
            DrawingBoard.Instance.RestoreDefaultSelection();
        }

        // A sample book is a text resource named by the current-book entry; its pages wider than
        // the stored page are scaled down to it.
        IEnumerator LoadSampleSteps()
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            pageSlots = list.GetPagesInOrder();
            string entry = PlayerPrefs.GetString(SharedAppState.CurrentBookKey, "");
            TextAsset text = Resources.Load(entry, typeof(TextAsset)) as TextAsset;
            if (text == null)
            {
                Debug.LogError(kNoSampleText + entry);
                yield break;
            }
            StoredBook book = StoredBook.Of(JsonUtility.FromJson<BookRecord>(text.text), PageLimit());
            if (book == null)
            {
                Debug.LogError(kSampleFailedText + "no book record in " + entry);
                yield break;
            }
            IEnumerator pages = LoadPages(book, 8, 8, 0.05f, true);
            while (pages.MoveNext())
                yield return pages.Current;
        }

        // The pages a book may fill: the page limit and the slots there are.
        int PageLimit()
        {
            return Math.Min(PageThumbnailList.Instance.pageLimit, pageSlots.Count);
        }

        // The book's pages into the first slots, at most the page limit and the slots there are,
        // each slot marked with its position; a page that cannot be read stays blank. The page
        // records were read at once with the book, before the first page is loaded. Then page 1
        // is shown and the book has as many pages as were loaded.
        IEnumerator LoadPages(StoredBook book, int width, int height, float wait, bool shrinkWide)
        {
            PageThumbnailList list = PageThumbnailList.Instance;
            int count = book.pictures.Length;
            PageImageStore store = PageImageStore.Instance;
            byte[][] pictures = book.pictures;
            for (int i = 0; i < count; ++i)
            {
                PageSlot slot = pageSlots[i];
                slot.mark = i;
                Texture2D picture = new Texture2D(width, height);
                if (!PageRecord.LoadPngInto(picture, pictures[i], PageImageStore.PictureSizeCap))
                {
                    Debug.LogError(kPageFailedText + (i + 1));
                    ++m_PagesUnread;
                }
                picture.Apply();
                picture.name = PictureNamePrefix + (i + 1).ToString(CultureInfo.InvariantCulture);
                yield return new WaitForSeconds(wait);
                if (shrinkWide && store.storedPageWidth < picture.width)
                    ThreadedTextureScaler.ScaleNearest(picture, store.storedPageWidth, store.storedPageHeight);
                if (slot.picture != null)
                    Object.Destroy(slot.picture);
                slot.picture = picture;
            }
            PagePreviewManager.Instance.ShowPage(1);
            list.pageCount = Math.Max(1, count);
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
