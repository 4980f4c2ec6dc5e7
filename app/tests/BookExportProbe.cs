using System;
using System.Collections;
using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadEngine.Events;
using VuzadEngine.UI;
using PictureBook;
using static PictureBookTests.CheckReport;
using Object = VuzadEngine.Object;

namespace PictureBookTests
{
    // Stands for the input component of the page list's interaction object.
    public class PageInputSwitch : MonoBehaviour
    {
    }

    // Runs the page image store and the PDF export in the books scene: the store's measuring,
    // copying and page pairs, then exports of six, seven and one page (on a wide and on a square
    // sheet, the square one also over a longer file of its name), an overlapping hand-off, an
    // export whose PDF cannot be written, one the picker cannot finish and one whose backup meets
    // a full disk, and which backups give their room to a book or backup write that meets one.
    // The PDFs are copied into "Checks" of the data folder for the test program to read. With
    // KillStepVariable set it runs one step of an export that the test program kills instead
    // (see KilledExport).
    public class BookExportProbe : MonoBehaviour
    {
        // The colour of page k (1-based) at index k - 1.
        public static readonly Color32[] PageColours = {
            new Color32(220, 30, 30, 255), new Color32(30, 200, 30, 255), new Color32(30, 30, 220, 255), new Color32(230, 230, 20, 255),
            new Color32(220, 30, 220, 255), new Color32(20, 220, 220, 255), new Color32(20, 20, 20, 255), new Color32(250, 140, 10, 255),
        };
        const int kPictureWidth = 60;
        const int kPictureHeight = 80;

        // Set once every check of the probe has run.
        public static bool Finished;

        public const string KillStepVariable = "BOOK_EXPORT_KILL_STEP";
        public const string FrozenMarker = "ExportFrozen";
        public const string SaveStepVariable = "BOOK_SAVE_STEP";
        public const string SavedMarker = "BookSaved";
        const int kFrozenMilliseconds = 60000;

        public GameObject exportDone;
        PdfBookExporter m_Exporter;
        PageThumbnailList m_Pages;
        PageImageStore m_Store;
        string m_Checks;

        void Start()
        {
            StartCoroutine(Run());
        }

        IEnumerator Run()
        {
            yield return null;
            m_Exporter = PdfBookExporter.Instance;
            m_Pages = PageThumbnailList.Instance;
            m_Store = PageImageStore.Instance;
            m_Checks = Path.Combine(Application.persistentDataPath, "Checks");
            Directory.CreateDirectory(m_Checks);
            GiveThePagesTheirViews();
            for (int k = 1; k <= m_Pages.pageLimit; ++k)
                m_Pages.SetPage(k, new PageSlot(1, SolidPicture(kPictureWidth, kPictureHeight, PageColours[k - 1])));
            OpenNoBook();
            m_Store.PrepareBlankPage();
            yield return new WaitForSeconds(0.2f);
            string killStep = Environment.GetEnvironmentVariable(KillStepVariable);
            if (killStep != null)
            {
                yield return KilledExport(killStep);
                yield break;
            }
            string saveStep = Environment.GetEnvironmentVariable(SaveStepVariable);
            if (saveStep != null)
            {
                yield return SaveStep(saveStep);
                yield break;
            }

            Report("CornersRoundHalvesToEven", CornersRoundHalvesToEven());
            Report("StoredPagesTakeTheBottomLeftBlock", StoredPagesTakeTheBottomLeftBlock());
            yield return null;
            Report("PagePairsFollowTheirMarkers", PagePairsFollowTheirMarkers());
            yield return KeptPageLeavesOutTheOverlays();
            Report("PngsOverTheCapAreRefusedBeforeDecoding", PngsOverTheCapAreRefusedBeforeDecoding());
            Report("ASecondBridgeKeepsTheSharedOne", ASecondBridgeKeepsTheSharedOne());
            // The store measures the real page area again for the exports.
            m_Store.pageScale = 1.0f;
            m_Store.MeasurePageArea();
            for (int k = 1; k <= m_Pages.pageLimit; ++k)
                m_Pages.SetPage(k, new PageSlot(1, SolidPicture(kPictureWidth, kPictureHeight, PageColours[k - 1])));

            m_Exporter.background = SolidPicture(120, 180, new Color32(128, 128, 128, 255));
            m_Exporter.ComputeLayout();
            m_Pages.pageCount = 6;
            m_Exporter.ExportBook();
            bool started = m_Exporter.IsBusy;
            m_Exporter.BeginExport();
            yield return WaitForExport();
            // A finished export keeps its backup.
            bool backedUp = File.Exists(Path.Combine(Application.persistentDataPath, PdfBookExporter.BackupFileName));
            Report("SixPagesExportAndComeBack", First(Expect(started, "the export did not start"), Restored(6), CopyExport("six.pdf"),
                                                      Expect(backedUp, "the backup went")));

            exportDone.SetActive(false);
            string folder = m_Exporter.exportFolder;
            File.WriteAllText(Path.Combine(folder, PdfBookExporter.FilePrefix + "19990101_000000" + PdfBookExporter.FileSuffix), "old");
            File.WriteAllText(Path.Combine(folder, "keep.txt"), "kept");
            File.WriteAllText(Path.Combine(folder, "Other.pdf"), "kept");
            m_Pages.pageCount = 7;
            // A slider left half-way starts again from 0.
            Slider slider = PageEditorScreen.Instance.progressSlider;
            slider.value = 0.5f;
            List<string> steps = new List<string>();
            VuzadEventCallback<float> record = value => steps.Add(SliderStep(slider, value));
            slider.onValueChanged.AddListener(record);
            m_Exporter.ExportBook();
            yield return WaitForExport();
            slider.onValueChanged.RemoveListener(record);
            Report("SevenPagesReplaceTheEarlierExports",
                   First(Restored(7), CopyExport("seven.pdf"),
                         Expect(File.Exists(Path.Combine(folder, "keep.txt")) && File.Exists(Path.Combine(folder, "Other.pdf")), "other files went")));
            Report("TheProgressSliderFollowsThePlacedPages", ProgressSteps(steps, 7));

            exportDone.SetActive(false);
            m_Exporter.background = SolidPicture(180, 120, new Color32(128, 128, 128, 255));
            m_Exporter.ComputeLayout();
            m_Pages.pageCount = 1;
            m_Exporter.ExportBook();
            yield return WaitForExport();
            Report("AWideSheetExports", First(Restored(1), CopyExport("wide.pdf")));

            exportDone.SetActive(false);
            m_Exporter.background = SolidPicture(150, 150, new Color32(128, 128, 128, 255));
            m_Exporter.ComputeLayout();
            m_Exporter.ExportBook();
            yield return WaitForExport();
            Report("ASquareSheetExports", First(Restored(1), CopyExport("square.pdf")));

            // The same export again, over a file of its name twice as long as the PDF: the file
            // holds the new PDF alone, byte for byte the square one but for its creation date.
            exportDone.SetActive(false);
            byte[] square = File.ReadAllBytes(Path.Combine(m_Checks, "square.pdf"));
            string[] earlier = Directory.GetFiles(folder, PdfBookExporter.OldExportPattern);
            m_Exporter.ExportBook();
            bool kept = earlier.Length == 1 && File.Exists(earlier[0]);
            byte[] filler = new byte[2 * square.Length];
            for (int i = 0; i < filler.Length; ++i)
                filler[i] = (byte)'X';
            File.WriteAllBytes(m_Exporter.filePath, filler);
            yield return WaitForExport();
            string copied = CopyExport("over.pdf");
            byte[] over = File.Exists(Path.Combine(m_Checks, "over.pdf")) ? File.ReadAllBytes(Path.Combine(m_Checks, "over.pdf")) : new byte[0];
            bool same = WithoutCreationDate(over) == WithoutCreationDate(square);
            Report("AnExportOverALongerFileLeavesOnlyTheNewPdf", First(Expect(kept, "the earlier export went before the new one was written"), Restored(1), copied,
                                                                      Expect(Directory.GetFiles(folder, PdfBookExporter.TemporaryPattern).Length == 0, "a temporary PDF was left"),
                                                                      Expect(same, over.Length + " bytes, not the " + square.Length + " of the PDF")));

            // Two hand-offs in one frame: the second is refused at once and never called back.
            exportDone.SetActive(false);
            string copy = Path.Combine(m_Checks, "six.pdf");
            Note("first hand-off " + FilePickerBridge.Instance.ExportFile(copy));
            Note("second hand-off " + FilePickerBridge.Instance.ExportFile(copy));
            Report("AnOverlappingHandOffIsRefused", Expect(!exportDone.activeSelf, "export done shown before the picker answered"));
            yield return null;
            yield return null;
            Report("AFinishedHandOffShowsExportDone", Expect(exportDone.activeSelf, "export done not shown"));

            // A PDF that cannot take its name: no hand-off, the pages still come back, the earlier
            // export stays as it was and no temporary file is left.
            exportDone.SetActive(false);
            foreach (string pdf in Directory.GetFiles(folder, PdfBookExporter.OldExportPattern))
                File.Delete(pdf);
            string standing = Path.Combine(folder, PdfBookExporter.FilePrefix + "19990101_000000" + PdfBookExporter.FileSuffix);
            File.WriteAllText(standing, "earlier");
            m_Pages.pageCount = 3;
            m_Exporter.ExportBook();
            string blocked = m_Exporter.filePath;
            Directory.CreateDirectory(blocked);
            yield return WaitForExport();
            string[] left = Directory.GetFiles(folder, PdfBookExporter.OldExportPattern);
            Report("AnUnwritablePdfIsNotHandedOn",
                   First(Restored(3), Expect(!exportDone.activeSelf, "export done shown"), NoticeShown(PageEditorScreen.PdfNotKeptText),
                         Expect(left.Length == 1 && left[0] == standing && File.ReadAllText(standing) == "earlier", "the earlier export did not stay alone"),
                         Expect(Directory.GetFiles(folder, PdfBookExporter.TemporaryPattern).Length == 0, "a temporary PDF was left")));

            // A hand-off that the picker cannot finish, its "Exports" folder being a file: no
            // confirmation (the failure is logged), and the pages and the screen come back. The
            // PDF stays in the export folder, as after any export, until the next one.
            Directory.Delete(blocked);
            exportDone.SetActive(false);
            string home = Path.GetDirectoryName(Application.persistentDataPath);
            string exports = Path.Combine(home, "Exports");
            Directory.Move(exports, exports + ".aside");
            File.WriteAllText(exports, "no folder");
            m_Exporter.ExportBook();
            yield return WaitForExport();
            File.Delete(exports);
            Directory.Move(exports + ".aside", exports);
            string[] notHandedOn = Directory.GetFiles(folder, PdfBookExporter.OldExportPattern);
            Report("AFailedHandOffGivesThePagesAndTheScreenBack",
                   First(Restored(3), Expect(!exportDone.activeSelf, "export done shown"), NoticeShown(PageEditorScreen.PdfNotKeptText),
                         Expect(notHandedOn.Length == 1 && notHandedOn[0] == m_Exporter.filePath, notHandedOn.Length + " PDFs stay, not the export's")));

            // The backup written onto a full disk (the test program's link to /dev/full taken as
            // its temporary file), with no earlier backup whose room it could take: the export
            // ends before any picture is touched, and no temporary file is left.
            string full = Path.Combine(home, "DiskFull");
            string temporary = Path.Combine(Application.persistentDataPath, PdfBookExporter.BackupFileName + ".tmp");
            File.Delete(Path.Combine(Application.persistentDataPath, PdfBookExporter.BackupFileName));
            bool planted = File.Exists(full);
            if (planted)
                File.Move(full, temporary);
            m_Exporter.ExportBook();
            yield return WaitForExport();
            Report("AFullDiskEndsTheExportAndLeavesNoTemporaryFile",
                   First(Expect(planted, "there is no full disk at " + full), Restored(3), Expect(!exportDone.activeSelf, "export done shown"),
                         NoticeShown(PageEditorScreen.PdfNotKeptText),
                         Expect(!File.Exists(temporary), "the temporary backup file was left")));

            // The PDF written onto a full disk (the test program's second link to /dev/full taken
            // as its temporary file): once the pages are back the export's backup is gone, and the
            // book is written again.
            string backup = Path.Combine(Application.persistentDataPath, PdfBookExporter.BackupFileName);
            string fullForPdf = Path.Combine(home, "DiskFullForThePdf");
            bool pdfPlanted = File.Exists(fullForPdf);
            m_Exporter.ExportBook();
            if (pdfPlanted)
                File.Move(fullForPdf, ImageFileUtility.TemporaryPath(m_Exporter.filePath));
            yield return WaitForExport();
            string afterFullPdf = First(Expect(pdfPlanted, "there is no full disk at " + fullForPdf), Restored(3),
                                        NoticeShown(PageEditorScreen.PdfNotKeptText),
                                        Expect(!File.Exists(backup), "the backup of the failed export was left"));
            m_Pages.pageCount = 3;
            yield return SaveBook();
            Report("AFailedPdfLeavesNoBackupAndTheBookIsWrittenAgain", First(afterFullPdf, SavedBook(0, 3, 1)));

            // A PDF that cannot take its name, and a backup that no longer reads once written: the
            // pages cannot come back from it, so it stays, the one copy of them there is. Play,
            // tapped while the export holds the pictures, plays none of them.
            // (The save above leaves the screen saving, which the export's tap waits for.)
            m_Exporter.BeginExport();
            bool exporting = m_Exporter.IsBusy;
            string unnamed = m_Exporter.filePath;
            Directory.CreateDirectory(unnamed);
            while (m_Exporter.IsBusy && m_Exporter.HeldBook == null)
                yield return null;
            File.WriteAllText(backup, "{not a book record");
            PageEditorScreen.Instance.TogglePlay();
            bool played = m_Pages.isPlaying;
            if (played)
                m_Pages.StopPlayback();
            yield return WaitForExport();
            Directory.Delete(unnamed);
            Report("AFailedExportWhoseReloadFailedKeepsItsBackup",
                   First(Expect(exporting, "the export did not start"), Expect(File.Exists(backup), "the backup went"),
                         NoticeShown(PageEditorScreen.PdfNotKeptText)));
            Report("PlayDuringAnExportPlaysNoPage", First(Expect(exporting, "the export did not start"), Expect(!played, "the playback started")));

            // Neither a book write nor the next export's backup finding the disk full takes that
            // backup's room: the book is not written, and the export ends before it touches a
            // picture.
            bool bookFull = PlantFullDisk("DiskFullForTheBook", BookTemporaryPath());
            BookController.Instance.WriteBookNow(null, false);
            string afterTheBook = File.Exists(backup) ? File.ReadAllText(backup) : "";
            bool backupFull = PlantFullDisk("DiskFullForTheBackup", ImageFileUtility.TemporaryPath(backup));
            m_Exporter.BeginExport();
            yield return WaitForExport();
            Report("TheBackupOfAFailedReloadGivesNoRoom",
                   First(Expect(bookFull && backupFull, "there is no full disk for the book and the backup"),
                         Expect(afterTheBook == "{not a book record", "the book's write took the backup"),
                         Expect(File.Exists(backup) && File.ReadAllText(backup) == "{not a book record", "the export's backup write took the backup"),
                         NoticeShown(PageEditorScreen.PdfNotKeptText)));
            File.Delete(backup);
            for (int k = 1; k <= m_Pages.pageLimit; ++k)
                m_Pages.SetPage(k, new PageSlot(1, SolidPicture(kPictureWidth, kPictureHeight, PageColours[k - 1])));

            // A book write that fails for another reason than room (a folder where its file goes)
            // takes nothing from a finished export's backup.
            m_Pages.pageCount = 3;
            exportDone.SetActive(false);
            m_Exporter.BeginExport();
            yield return WaitForExport();
            string finished = First(Restored(3), Expect(exportDone.activeSelf, "export done not shown"));
            BookController controller = BookController.Instance;
            int opened = controller.currentBookNumber;
            controller.currentBookNumber = 60;
            string inTheWay = controller.BookPath(BookController.BookName(60));
            Directory.CreateDirectory(inTheWay);
            controller.WriteBookNow(null, false);
            Directory.Delete(inTheWay);
            controller.currentBookNumber = opened;
            Report("ABookWriteFailingForAnotherReasonLeavesTheBackup", First(finished, Expect(File.Exists(backup), "the backup went")));

            // The next export's backup without room takes the room of the finished export's, once
            // the new one has found no room: the export goes on and the pages come back.
            exportDone.SetActive(false);
            bool nextFull = PlantFullDisk("DiskFullForTheNextBackup", ImageFileUtility.TemporaryPath(backup));
            m_Exporter.BeginExport();
            yield return WaitForExport();
            Report("AnExportsBackupWithoutRoomTakesTheRoomOfAFinishedOnes",
                   First(Expect(nextFull, "there is no full disk for the backup"), Restored(3), Expect(exportDone.activeSelf, "export done not shown"),
                         Expect(File.Exists(backup), "the new backup is not there")));

            // A book write without room while an export holds its backup (its pictures about to be
            // scaled) does not remove it: the backup's file, which holds the book the export
            // holds, becomes the book's, and the pages come back from it there.
            m_Exporter.BeginExport();
            while (m_Exporter.IsBusy && m_Exporter.HeldBook == null)
                yield return null;
            BookRecord heldBook = m_Exporter.HeldBook;
            bool heldFull = PlantFullDisk("DiskFullForTheBookDuringAnExport", BookTemporaryPath());
            BookController.Instance.WriteBookNow(heldBook, false);
            string bookPath = BookController.Instance.BookPath(BookController.BookName(BookController.Instance.currentBookNumber));
            bool bookHeld = heldBook != null && File.Exists(bookPath) && Convert.ToBase64String(File.ReadAllBytes(bookPath)) == Convert.ToBase64String(heldBook.FileBytes());
            yield return WaitForExport();
            Report("ABookWithoutRoomDuringAnExportTakesItsBackupAsTheBook",
                   First(Expect(heldFull, "there is no full disk for the book"), Expect(bookHeld, "the book file does not hold the export's book"), Restored(3)));
            File.Delete(backup);

            // The first save of a new book with no next number writes book 0, and its next save
            // writes book 0 again; another new book with next 48 of 48 writes book 48 and the ring
            // goes back to 1.
            m_Pages.pageCount = 3;
            yield return SaveBook();
            Report("AFirstSaveWritesBookZero", SavedBook(0, 3, 1));
            yield return SaveBook();
            Report("ANewBookKeepsItsNumberForItsLaterSaves",
                   First(SavedBook(0, 3, 1), Expect(BookController.Instance.currentBookNumber == 0, "the book is now " + BookController.Instance.currentBookNumber),
                         Expect(!File.Exists(BookController.Instance.BookPath(BookController.BookName(1))), "book 1 was written")));
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 48);
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 48);
            BeginNewBook();
            yield return SaveBook();
            Report("TheRingGoesBackToOneAfterItsMaximum", SavedBook(48, 3, 1));

            // A new book passes over the numbers whose books exist (a file or a flag), and with a
            // maximum below them (the library's slots) still takes a number above it.
            File.WriteAllText(BookController.Instance.BookPath(BookController.BookName(30)), "{}");
            PrefsStore.SetBool(BookController.BookName(31) + BookController.FlagSuffix, true);
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 30);
            PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 8);
            BeginNewBook();
            yield return SaveBook();
            Report("ANewBookTakesTheNextNumberThatHoldsNoBook",
                   First(SavedBook(32, 3, 33), Expect(File.ReadAllText(BookController.Instance.BookPath(BookController.BookName(30))) == "{}", "book 30 was written")));

            // A missing or zero maximum is the shelf's ring of 48: three new books take three
            // numbers, and none of them is written again.
            string ring = "";
            foreach (int start in new[] { 1, 20 })
            {
                if (start == 1)
                {
                    PlayerPrefs.DeleteAll();
                    OpenNoBook();
                }
                else
                {
                    PlayerPrefs.SetInt(SharedAppState.MaxBooksKey, 0);
                }
                PlayerPrefs.SetInt(SharedAppState.NextBookKey, start);
                for (int number = start; number < start + 3; ++number)
                {
                    BeginNewBook();
                    yield return SaveBook();
                    ring = First(ring, SavedBook(number, 3, number + 1));
                }
            }
            Report("AMissingOrZeroMaximumIsTheShelfsRing", ring);
            PlayerPrefs.SetInt(SharedAppState.NextBookKey, 1);

            // A saved book of ten pages loads the page limit's eight.
            BookRecord ten = new BookRecord { pageCount = 10, pages = new string[10] };
            for (int i = 0; i < 10; ++i)
                ten.pages[i] = BookRecord.PageText(new PageSlot(1, SolidPicture(kPictureWidth, kPictureHeight, PageColours[i % 8])));
            ten.WriteFile(BookController.Instance.BookPath(BookController.BookName(5)));
            yield return LoadBook(BookController.BookName(5));
            Report("ATenPageBookLoadsThePageLimit", First(Expect(m_Pages.pageCount == 8 && BookController.Instance.currentBookNumber == 5, "page count " + m_Pages.pageCount),
                                                           Restored(8)));

            // Saving the loaded book rewrites it and leaves the next number.
            m_Pages.pageCount = 3;
            yield return SaveBook();
            Report("SavingALoadedBookRewritesIt", SavedBook(5, 3, 1));

            // Files that do not hold a book (70 and 71, a FIFO and a link to /dev/zero that the
            // run's test left), a page that is no Base64 PNG and names that are no saved book's:
            // logged, the loading overlay hidden; the bad page is blank.
            string good = JsonUtility.ToJson(ten);
            ten.pages[0] = JsonUtility.ToJson(new PageRecord { pageNumber = 1, picture = "@@not base64@@" });
            string[][] cases = {
                new[] { "6", "{not json" }, new[] { "7", "" }, new[] { "8", good.Substring(0, good.Length / 2) }, new[] { "9", JsonUtility.ToJson(ten) },
                new[] { "70", null }, new[] { "71", null }, new[] { "77", null }, new[] { "x1", null }, new[] { "../5", null },
            };
            string failure = "";
            foreach (string[] bad in cases)
            {
                string name = SharedAppState.BookNamePrefix + bad[0];
                if (bad[1] != null)
                    File.WriteAllText(BookController.Instance.BookPath(name), bad[1]);
                yield return LoadBook(name);
                failure = First(failure, Expect(!PageEditorScreen.Instance.loadingOverlay.activeSelf, "the overlay stays after " + bad[0]));
            }
            Color32 blank = m_Pages.GetPage(1).picture.GetPixels32()[0];
            Report("BadBooksLeaveBlankPagesAndHideTheOverlay",
                   First(failure, Expect(SameColour(blank, new Color32(255, 255, 255, 255)), "the bad page is " + blank),
                         Expect(SameColour(m_Pages.GetPage(2).picture.GetPixels32()[0], PageColours[1]), "the page after the bad one did not load")));
            Note("books done");
            Finished = true;
        }

        // "freeze": exports seven pages and, once a file of the new PDF is in the export folder,
        // leaves the marker file in the data folder and blocks the main thread, for the test
        // program to kill the player mid-way through writing the PDF. "after": a later start of
        // the same data folder, whose exporter has started; nothing more.
        IEnumerator KilledExport(string step)
        {
            if (step != "freeze")
            {
                Note("export kill " + step);
                yield break;
            }
            m_Store.pageScale = 1.0f;
            m_Store.MeasurePageArea();
            m_Exporter.background = SolidPicture(120, 180, new Color32(128, 128, 128, 255));
            m_Exporter.ComputeLayout();
            m_Pages.pageCount = 7;
            string[] earlier = Directory.GetFiles(m_Exporter.exportFolder, PdfBookExporter.FilePrefix + "*");
            m_Exporter.ExportBook();
            float start = Time.time;
            while (m_Exporter.IsBusy && Time.time - start < 20.0f)
            {
                foreach (string file in Directory.GetFiles(m_Exporter.exportFolder, PdfBookExporter.FilePrefix + "*"))
                {
                    if (Array.IndexOf(earlier, file) >= 0)
                        continue;
                    File.WriteAllText(Path.Combine(Application.persistentDataPath, FrozenMarker), file);
                    System.Threading.Thread.Sleep(kFrozenMilliseconds);
                    Note("export kill never came");
                    yield break;
                }
                yield return null;
            }
            Note("export kill found no PDF being written");
        }

        // "kill": saves a new book of three pages, then a picture, and once both are written leaves the marker
        // file in the data folder and blocks the main thread, for the test program to kill the
        // player before any pause or quit. "unwritable": saves into a books folder that is empty
        // and into one under a file; "readonly": saves into the data folder, which the test
        // program made read-only. Each save gives the screen back and marks nothing saved.
        IEnumerator SaveStep(string step)
        {
            m_Pages.pageCount = 3;
            if (step == "kill")
            {
                yield return SaveBook();
                yield return BookController.Instance.SavePicture(SolidPicture(8, 8, PageColours[0]));
                File.WriteAllText(Path.Combine(Application.persistentDataPath, SavedMarker), "saved");
                System.Threading.Thread.Sleep(kFrozenMilliseconds);
                Note("save kill never came");
                yield break;
            }
            if (step == "readonly")
            {
                yield return SaveBook();
                Report("AReadOnlySaveGivesTheScreenBack", FailedSaveGaveTheScreenBack(BookController.Instance.booksFolder));
                yield break;
            }
            // A folder where the book's file must go.
            string blocked = BookController.Instance.BookPath(BookController.BookName(0));
            Directory.CreateDirectory(blocked);
            yield return SaveBook();
            Report("AnUnwritableSaveGivesTheScreenBack", FailedSaveGaveTheScreenBack(blocked));
        }

        // After a save that failed: the screen is given back, says so in its notice, and nothing
        // is marked saved.
        string FailedSaveGaveTheScreenBack(string folder)
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            return First(Expect(!screen.busyOverlay.activeSelf && !screen.saveOverlay.activeSelf && m_Pages.interactionInput.enabled,
                                "the screen stays blocked after a save into \"" + folder + "\""),
                         NoticeShown(PageEditorScreen.BookNotKeptText),
                         Expect(!PlayerPrefs.HasKey(BookController.BookName(0) + BookController.FlagSuffix) && !PlayerPrefs.HasKey(SharedAppState.NextBookKey),
                                "a failed save into \"" + folder + "\" was marked saved"));
        }

        // Points the book controller's start decision, which ends the blank-page routine, at a
        // sample that is not there: it loads nothing and starts no demonstration.
        // The screen's book becomes a new one, as when the editor opens for a new book.
        static void BeginNewBook()
        {
            BookController.Instance.currentBookNumber = -1;
        }

        public static void OpenNoBook()
        {
            PlayerPrefs.SetString(SharedAppState.BookSourceKey, SharedAppState.SampleBookMarker);
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, NoSamplePath);
        }

        public const string NoSamplePath = "Samples/None";

        // The book file of the number holds count page records with padded Base64 PNG pictures,
        // its flag is set and the next number is `next`.
        static string SavedBook(int number, int count, int next)
        {
            string name = BookController.BookName(number);
            string path = BookController.Instance.BookPath(name);
            if (!File.Exists(path))
                return "no file " + path;
            BookRecord book = JsonUtility.FromJson<BookRecord>(File.ReadAllText(path));
            if (book == null || book.pageCount != count || book.pages == null || book.pages.Length != count)
                return "the book record is wrong";
            foreach (string text in book.pages)
            {
                PageRecord page = JsonUtility.FromJson<PageRecord>(text);
                int width, height;
                if (page.picture.Length % 4 != 0 || !PngHeader.TryReadSize(Convert.FromBase64String(page.picture), out width, out height))
                    return "a page picture is no padded Base64 PNG";
            }
            return First(Expect(PrefsStore.GetBool(name + BookController.FlagSuffix), "the flag is not set"),
                         Expect(PlayerPrefs.GetInt(SharedAppState.NextBookKey, -5) == next, "next is " + PlayerPrefs.GetInt(SharedAppState.NextBookKey, -5)),
                         Expect(!PageEditorScreen.Instance.saveOverlay.activeSelf && !PageEditorScreen.Instance.busyOverlay.activeSelf &&
                                    PageThumbnailList.Instance.interactionInput.enabled && BookController.Instance.pageSlots.Count == 0,
                                "the save did not end"));
        }

        // As the screen's save entry starts it: the busy and save overlays on, the input off.
        IEnumerator SaveBook()
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            screen.busyOverlay.SetActive(true);
            screen.saveOverlay.SetActive(true);
            m_Pages.SetInputEnabled(false);
            BookController.Instance.SaveBook();
            yield return new WaitForSeconds(1.0f);
        }

        IEnumerator LoadBook(string name)
        {
            PlayerPrefs.SetString(SharedAppState.CurrentBookKey, name);
            PageEditorScreen.Instance.loadingOverlay.SetActive(true);
            BookController.Instance.LoadSavedBook();
            yield return new WaitForSeconds(1.5f);
        }

        // The editor's notice shows, saying the text when it has a text to say it with; it is put
        // away again for the next check.
        static string NoticeShown(string text)
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            bool shown = screen.pageLimitNotice.activeSelf && (screen.noticeText == null || screen.noticeText.text == text);
            screen.pageLimitNotice.SetActive(false);
            return Expect(shown, "the notice does not show \"" + text + "\"");
        }

        // The page kept after a stroke is read with the overlays a capture leaves out hidden
        // (the screen's save and loading overlays, the page list's overlay and the notice), and
        // all of them show again afterwards.
        IEnumerator KeptPageLeavesOutTheOverlays()
        {
            PageEditorScreen screen = PageEditorScreen.Instance;
            GameObject[] overlays = { screen.saveOverlay, screen.loadingOverlay, m_Pages.overlayObject, screen.pageLimitNotice };
            bool[] before = new bool[overlays.Length];
            for (int i = 0; i < overlays.Length; ++i)
            {
                before[i] = overlays[i].activeSelf;
                overlays[i].SetActive(true);
            }
            string atTheRead = null;
            StartCoroutine(AtTheEndOfTheFrame(() => atTheRead = ShownOf(overlays)));
            m_Store.KeepDrawnPage();
            yield return null;
            yield return null;
            string after = ShownOf(overlays);
            for (int i = 0; i < overlays.Length; ++i)
                overlays[i].SetActive(before[i]);
            Report("TheKeptPageLeavesOutTheOverlaysOfACapture",
                   First(Expect(atTheRead == "", "shown as the frame was read:" + atTheRead), Expect(after == ShownNames(overlays), "shown after:" + after)));
        }

        static IEnumerator AtTheEndOfTheFrame(Action action)
        {
            yield return new WaitForEndOfFrame();
            action();
        }

        static string ShownOf(GameObject[] objects)
        {
            string shown = "";
            foreach (GameObject item in objects)
                if (item.activeSelf)
                    shown += " " + item.name;
            return shown;
        }

        static string ShownNames(GameObject[] objects)
        {
            string names = "";
            foreach (GameObject item in objects)
                names += " " + item.name;
            return names;
        }

        // Moves the test program's link to /dev/full of the name in the home to where a write
        // goes, so that the write finds the disk full once; false when there is no such link.
        static bool PlantFullDisk(string name, string path)
        {
            string link = Path.Combine(Path.GetDirectoryName(Application.persistentDataPath), name);
            if (!File.Exists(link))
                return false;
            File.Move(link, path);
            return true;
        }

        // Where the current book's write puts its file first.
        static string BookTemporaryPath()
        {
            BookController controller = BookController.Instance;
            return ImageFileUtility.TemporaryPath(controller.BookPath(BookController.BookName(controller.currentBookNumber)));
        }

        IEnumerator WaitForExport()
        {
            float start = Time.time;
            while (m_Exporter.IsBusy && Time.time - start < 20.0f)
                yield return null;
            // The hand-off's answer and the capture of page 1 come a frame or two later.
            for (int i = 0; i < 3; ++i)
                yield return null;
        }

        // The first count pages at full size with their colours and marks by position, page 1
        // shown, the overlays hidden and the input on.
        string Restored(int count)
        {
            if (m_Exporter.IsBusy)
                return "the export did not end";
            List<PageSlot> pages = m_Pages.GetPagesInOrder();
            for (int i = 0; i < count; ++i)
            {
                Texture2D picture = pages[i].picture;
                if (picture == null || picture.width != kPictureWidth || picture.height != kPictureHeight)
                    return "page " + (i + 1) + " is not back at full size";
                Color32 centre = picture.GetPixels32()[kPictureHeight / 2 * kPictureWidth + kPictureWidth / 2];
                if (!SameColour(centre, PageColours[i]) || pages[i].mark != i)
                    return "page " + (i + 1) + " came back as " + centre + " with mark " + pages[i].mark;
            }
            PageEditorScreen screen = PageEditorScreen.Instance;
            return First(Expect(PagePreviewManager.Instance.currentPage == 1 && m_Pages.mainView.texture == pages[0].picture, "page 1 is not shown"),
                         Expect(m_Pages.interactionInput.enabled, "the input is off"),
                         Expect(!screen.busyOverlay.activeSelf && !screen.saveOverlay.activeSelf && !screen.loadingOverlay.activeSelf && !screen.progressSlider.gameObject.activeSelf,
                                "an overlay stays"));
        }

        // The value, the fill's right anchor and whether the slider is shown.
        static string SliderStep(Slider slider, float value)
        {
            return Text(value) + "/" + Text(slider.fillRect.anchorMax.x) + (slider.gameObject.activeSelf ? "" : " hidden");
        }

        // From 0, then after each placed page the next page's number over the count, the last
        // step clamped to 1 (which the page before it already reached, so it changes nothing).
        static string ProgressSteps(List<string> steps, int count)
        {
            List<string> expected = new List<string> { "0/0 hidden" };
            for (int next = 2; next <= count; ++next)
            {
                float value = (float)next / count;
                expected.Add(Text(value) + "/" + Text(value));
            }
            return Expect(string.Join(" ", steps) == string.Join(" ", expected), "the slider went " + string.Join(" ", steps) + ", not " + string.Join(" ", expected));
        }

        // The one PDF of the export folder, copied for the test program.
        // The file's bytes as text, its creation date's digits masked.
        static string WithoutCreationDate(byte[] pdf)
        {
            string text = System.Text.Encoding.GetEncoding("iso-8859-1").GetString(pdf);
            return System.Text.RegularExpressions.Regex.Replace(text, @"/CreationDate \(D:\d{14}Z\)", "/CreationDate (D:--------------Z)");
        }

        string CopyExport(string name)
        {
            string[] pdfs = Directory.GetFiles(m_Exporter.exportFolder, PdfBookExporter.OldExportPattern);
            if (pdfs.Length != 1)
                return pdfs.Length + " PDFs in the export folder";
            File.Copy(pdfs[0], Path.Combine(m_Checks, name), true);
            return Expect(exportDone.activeSelf, "export done not shown");
        }

        string CornersRoundHalvesToEven()
        {
            Camera camera = Camera.main;
            RectTransform area = m_Store.pageArea;
            Vector3 low = camera.ScreenToWorldPoint(new Vector3(10.5f, 10.5f, 10.0f));
            Vector3 high = camera.ScreenToWorldPoint(new Vector3(20.5f, 30.5f, 10.0f));
            area.sizeDelta = new Vector2(high.x - low.x, high.y - low.y);
            area.position = new Vector3((low.x + high.x) * 0.5f, (low.y + high.y) * 0.5f, 0.0f);
            m_Store.MeasurePageArea();
            Vector3 corner = camera.WorldToScreenPoint(m_Store.corners[0]);
            return Expect(m_Store.leftX == 10 && m_Store.rightX == 20 && m_Store.width == 10 && m_Store.bottomY == 10 && m_Store.topY == 30,
                          "measured " + m_Store.leftX + " " + m_Store.bottomY + " " + m_Store.rightX + " " + m_Store.topY + " from corner " + Text(corner));
        }

        // With page scale 1 a capture is copied whole; with 0.5 only its bottom-left quarter.
        string StoredPagesTakeTheBottomLeftBlock()
        {
            string failure = "";
            foreach (float scale in new[] { 1.0f, 0.5f })
            {
                m_Store.pageScale = scale;
                m_Store.MeasurePageArea();
                int w = m_Store.width, h = m_Store.height;
                Color32 inside = new Color32(200, 0, 0, 255), outside = new Color32(0, 0, 200, 255);
                Texture2D capture = new Texture2D(w, h);
                Color32[] pixels = new Color32[w * h];
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x)
                        pixels[y * w + x] = x < m_Store.storedPageWidth && y < m_Store.storedPageHeight ? inside : outside;
                capture.SetPixels32(pixels, 0);
                capture.Apply();
                new GameObject("Stroke").transform.SetParent(DrawingBoard.Instance.contentParent, false);
                m_Store.StorePage(2, capture);
                Texture2D picture = m_Pages.GetPage(2).picture;
                bool allInside = picture.width == m_Store.storedPageWidth && picture.height == m_Store.storedPageHeight;
                foreach (Color32 pixel in picture.GetPixels32())
                    allInside &= SameColour(pixel, inside);
                failure = First(failure, Expect(allInside, "scale " + Text(scale) + " stored " + picture.width + " x " + picture.height + " not all inside"));
            }
            return failure;
        }

        string PagePairsFollowTheirMarkers()
        {
            m_Store.ShowPagePair(2, 5, "x" + PageImageStore.FirstLayoutMarker);
            bool forward = m_Store.firstView.texture == m_Pages.GetPage(2).picture && m_Store.secondView.texture == m_Pages.GetPage(5).picture &&
                           m_Store.firstLabel.text == "2" && m_Store.secondLabel.text == "5";
            m_Store.ShowPagePair(2, 5, PageImageStore.FirstLayoutMarker + PageImageStore.SecondLayoutMarker);
            bool both = m_Store.firstView.texture == m_Pages.GetPage(5).picture && m_Store.secondView.texture == m_Pages.GetPage(2).picture &&
                        m_Store.firstLabel.text == "5" && m_Store.secondLabel.text == "2";
            m_Store.ShowPagePair(3, 4, "neither");
            bool neither = m_Store.firstView.texture == m_Pages.GetPage(5).picture;
            return First(Expect(forward, "the first marker"), Expect(both, "both markers"), Expect(neither, "no marker"));
        }

        // A header stating a huge picture is refused without decoding (the texture keeps its
        // size); a cut PNG is refused; a whole one loads.
        static string PngsOverTheCapAreRefusedBeforeDecoding()
        {
            byte[] png = ImageConversion.EncodeToPNG(SolidPicture(6, 4, new Color32(1, 2, 3, 255)));
            byte[] huge = (byte[])png.Clone();
            huge[17] = 0x10;
            huge[21] = 0x10;
            Texture2D target = new Texture2D(3, 3);
            bool hugeLoaded = PngHeader.LoadWithin(target, huge, PageImageStore.PictureSizeCap);
            bool untouched = target.width == 3 && target.height == 3;
            byte[] cut = new byte[png.Length / 2];
            Array.Copy(png, cut, cut.Length);
            bool cutLoaded = PngHeader.LoadWithin(new Texture2D(3, 3), cut, PageImageStore.PictureSizeCap);
            Texture2D whole = new Texture2D(3, 3);
            bool wholeLoaded = PngHeader.LoadWithin(whole, png, PageImageStore.PictureSizeCap);
            bool overCap = PngHeader.LoadWithin(new Texture2D(3, 3), png, 23);
            return First(Expect(!hugeLoaded && untouched, "the huge header was decoded"), Expect(!cutLoaded, "a cut PNG loaded"),
                         Expect(wholeLoaded && whole.width == 6 && whole.height == 4, "a whole PNG did not load"), Expect(!overCap, "24 pixels passed a cap of 23"));
        }

        static string ASecondBridgeKeepsTheSharedOne()
        {
            FilePickerBridge shared = FilePickerBridge.Instance;
            FilePickerBridge second = new GameObject("SecondBridge").AddComponent<FilePickerBridge>();
            return Expect(shared != null && FilePickerBridge.Instance == shared && second != shared, "the second bridge replaced the shared one");
        }

        internal static bool SameColour(Color32 a, Color32 b)
        {
            return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
        }

        internal static Texture2D SolidPicture(int width, int height, Color32 colour)
        {
            Texture2D picture = new Texture2D(width, height);
            Color32[] pixels = new Color32[width * height];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = colour;
            picture.SetPixels32(pixels, 0);
            picture.Apply();
            return picture;
        }

        // The views and labels of the page list, the preview manager and the store.
        internal static void GiveThePagesTheirViews()
        {
            PageThumbnailList.Instance.mainView = NewView("MainView");
            PageThumbnailList.Instance.sideView = NewView("SideView");
            PageImageStore.Instance.firstView = NewView("FirstView");
            PageImageStore.Instance.secondView = NewView("SecondView");
            PagePreviewManager.Instance.pageLabel = NewLabel("PageLabel");
            PageImageStore.Instance.firstLabel = NewLabel("FirstLabel");
            PageImageStore.Instance.secondLabel = NewLabel("SecondLabel");
        }

        internal static Text NewLabel(string name)
        {
            GameObject label = new GameObject(name);
            label.AddComponent<RectTransform>();
            return label.AddComponent<Text>();
        }

        static RawImage NewView(string name)
        {
            GameObject view = new GameObject(name);
            view.AddComponent<RectTransform>();
            return view.AddComponent<RawImage>();
        }
    }
}
