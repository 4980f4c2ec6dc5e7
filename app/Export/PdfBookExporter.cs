using System;
using System.Collections;
using System.Collections.Generic;
using System.Globalization;
using System.IO;
using VuzadEngine;
using VuzadPdf;
using Object = VuzadEngine.Object;
using PdfImage = VuzadPdf.Image;

namespace PictureBook
{
    // Exports the book being edited as an A4 PDF: the page pictures are backed up as a book
    // record, scaled into the cells of sheets of two columns and three rows on a background
    // picture, each sheet becomes one JPEG on its own PDF page, the file goes to the document
    // picker, and the pictures are reloaded from the backup. One coroutine with fixed waits, so
    // that the overlays are drawn; one export at a time, and whatever happens the pictures and
    // the screen's input are given back.
    public class PdfBookExporter : MonoBehaviour
    {
        public const string BackgroundPath = "Export/SheetBackground";
        public const string ExportFolderName = "PdfBooks";
        public const string FilePrefix = "PictureBook_";
        public const string DateFormat = "yyyyMMdd_HHmmss";
        public const string FileSuffix = ".pdf";
        public const string OldExportPattern = FilePrefix + "*" + FileSuffix;
        // The PDFs being written, or left by an export that was killed.
        public const string TemporaryPattern = OldExportPattern + ImageFileUtility.TemporarySuffix;
        public const string BackupFileName = "PdfExportBackup.json";
        const int kJpegQuality = 35;
        // A sheet taller than wide ends this high in the PDF, any other this wide (points).
        const float kPortraitHeight = 700.0f;
        const float kLandscapeWidth = 540.0f;
        const float kMargin = 36.0f;
        // The hide flags of reloaded pictures: kept out of the scene and of saving.
        const HideFlags kPictureHideFlags = (HideFlags)61;
        const string kNoBackgroundText = "The PDF sheet background is missing: ";
        const string kCreatingFolderText = "Creating the PDF export folder: ";
        const string kBusyText = "A PDF export is already running.";
        const string kNothingToExportText = "The book cannot be exported: pages ";
        const string kExportFailedText = "The PDF export failed: ";
        const string kPdfFailedText = "The PDF file could not be written: ";
        const string kRestoreFailedText = "The pages could not be restored from the export backup: ";
        const string kStaleFilesText = "The PDF files of an unfinished export could not be removed: ";
        const string kPictureRefusedText = "A page picture of the export backup is refused: page ";
        const string kBackupRemovedText = "No PDF was made, so the export's backup of the pages is removed: ";
        const string kBackupRemovedForRoomText = "The book found no room on the disk, so the export's backup of the pages is removed: ";
        const string kEarlierBackupRemovedText = "The export found no room on the disk for its backup, so the earlier export's backup of the pages is removed: ";
        const string kBackupNotRemovedText = "The export's backup of the pages could not be removed: ";
        const string kBackupTakenAsBookText = "The book found no room on the disk, so the export's backup of its pages becomes the book's file: ";
        const string kBackupNotTakenText = "The export's backup of the pages could not become the book's file: ";
        const string kNoBackupText = "There is no export backup to restore the pages from: ";

        public static PdfBookExporter Instance;

        public int horizontalMargin;
        public int horizontalSpacing;
        public int verticalMargin;
        public int verticalSpacing;
        public int rows = 3;
        public int columns = 2;
        public Texture2D background;
        public int cellWidth;
        public int cellHeight;
        public List<int> columnPositions = new List<int>();
        public List<int> rowPositions = new List<int>();
        public string exportFolder;
        public string fileName;
        public string filePath = "";
        Color32[] m_BackgroundPixels;
        Texture2D m_CurrentSheet;
        readonly List<Texture2D> m_FinishedSheets = new List<Texture2D>();
        List<PageSlot> m_Pages;
        bool m_Busy;
        bool m_BackupWritten;
        // From the write of this export's backup, or the start of a restore, until the pictures
        // are back: the reload reads the backup, from its own file or from the book's once the
        // book's write has taken it.
        bool m_ReadsBackup;
        string m_BackupFile;
        // The backup is the one a failed reload left, the one copy of its pages: it gives its
        // room to no other write. Kept for the app's run, as the file outlives the editor.
        static bool s_BackupHoldsTheOnlyPages;
        // The backup's record, from its write until the pictures are back.
        BookRecord m_Backup;
        bool m_PdfWritten;
        // The last reload put every picture of the backup back into its slot.
        bool m_Restored;

        public PdfBookExporter()
        {
            fileName = NewFileName();
        }

        // From the start of an export (or restore) until its pictures and input are back.
        public bool IsBusy
        {
            get { return m_Busy; }
        }

        // The book as it was before its pictures were scaled into the sheets (the backup's record),
        // while the export holds them; null before the backup is written and once they are back,
        // when the page slots hold the book.
        public BookRecord HeldBook
        {
            get { return m_Busy ? m_Backup : null; }
        }

        void Awake()
        {
            Instance = this;
        }

        void Start()
        {
            PrepareLayout();
            RemoveUnfinishedExports();
        }

        // A PDF of an export that was killed is not kept (start-up and each editor remove it).
        public static void RemoveUnfinishedExports()
        {
            try
            {
                DeleteExports(ExportFolderPath(), TemporaryPattern, null);
            }
            catch (Exception failure)
            {
                Debug.LogError(kStaleFilesText + failure.GetType().Name + ": " + failure.Message);
            }
        }

        void OnDestroy()
        {
            if (Instance == this)
                Instance = null;
        }

        // Without the background there is no layout, and exports are refused.
        public void PrepareLayout()
        {
            background = Resources.Load(BackgroundPath) as Texture2D;
            if (background == null)
            {
                Debug.LogError(kNoBackgroundText + BackgroundPath);
                return;
            }
            ComputeLayout();
        }

        // The cells and their positions in the background's pixels (texture rows count upwards,
        // so the first row position is the top row's bottom edge), and the export folder.
        public void ComputeLayout()
        {
            cellWidth = (background.width - 2 * horizontalMargin - horizontalSpacing * (columns - 1)) / columns;
            cellHeight = (background.height - 2 * verticalMargin - verticalSpacing * (rows - 1)) / rows;
            columnPositions = new List<int> { horizontalMargin, horizontalMargin + horizontalSpacing + cellWidth };
            rowPositions = new List<int> { verticalMargin + 2 * (verticalSpacing + cellHeight), verticalMargin + verticalSpacing + cellHeight, verticalMargin };
            exportFolder = ExportFolderPath();
        }

        static string ExportFolderPath()
        {
            return Path.Combine(Application.persistentDataPath, ExportFolderName);
        }

        // Only while the editor's state is editing: not while a book's pages come in, a save runs
        // or the screen is left (a running export says so itself).
        public void ExportBook()
        {
            if (!m_Busy && PageEditorScreen.State != PageEditorScreen.EditorState.Editing)
                return;
            GC.Collect();
            BeginExport();
        }

        public void BeginExport()
        {
            if (m_Busy)
            {
                Debug.LogWarning(kBusyText);
                return;
            }
            m_Busy = true;
            m_BackupWritten = false;
            m_ReadsBackup = false;
            m_BackupFile = null;
            m_Backup = null;
            m_PdfWritten = false;
            StartCoroutine(ExportRoutine());
        }

        // Reloads the pages from the last backup, when there is one.
        public void RestorePages()
        {
            if (m_Busy)
            {
                Debug.LogWarning(kBusyText);
                return;
            }
            if (!File.Exists(BackupPath()))
            {
                Debug.LogError(kNoBackupText + BackupPath());
                return;
            }
            m_Busy = true;
            m_ReadsBackup = true;
            m_BackupFile = BackupPath();
            StartCoroutine(RestoreRoutine(true));
        }

        IEnumerator ExportRoutine()
        {
            IEnumerator steps = GuardedSteps.Run(ExportSteps(), kExportFailedText);
            while (steps.MoveNext())
                yield return steps.Current;
            // Until the backup is written no picture has been touched.
            IEnumerator restore = RestoreRoutine(m_BackupWritten);
            while (restore.MoveNext())
                yield return restore.Current;
            if (m_PdfWritten)
                yield break;
            // With the pages back, the backup holds nothing the book does not, and on a nearly
            // full disk its room is the book's own next write; a reload that failed leaves it,
            // the one copy of the pages then.
            if (m_BackupWritten && m_Restored && m_BackupFile == BackupPath())
                RemoveBackup(kBackupRemovedText);
            // The screen says that no PDF was made.
            if (PageEditorScreen.Instance != null)
                PageEditorScreen.Instance.ExportFailed();
        }

        // True when the backup is gone, logged with the reason and the file's path.
        static bool RemoveBackup(string reason)
        {
            string path = BackupPath();
            try
            {
                File.Delete(path);
                s_BackupHoldsTheOnlyPages = false;
                Debug.Log(reason + path);
                return true;
            }
            catch (Exception failure)
            {
                Debug.LogError(kBackupNotRemovedText + failure.GetType().Name + ": " + failure.Message);
                return false;
            }
        }

        // A book write that finds no room on the disk takes the room of a backup that nothing
        // reads; false when it may not (see RemoveBackupThatNothingReads).
        public static bool RemoveBackupForRoom()
        {
            return RemoveBackupThatNothingReads(kBackupRemovedForRoomText);
        }

        // Only the reload of its own export (or a restore) reads the backup: an export that has
        // not written its own yet holds the pages in their slots and reads none. So the backup
        // goes when no export holds it and no restore runs, unless a failed reload left it (its
        // pages are then in no slot). False when there is none, it may not go or it could not
        // be removed, so that no room is counted that was not made.
        static bool RemoveBackupThatNothingReads(string reason)
        {
            PdfBookExporter exporter = Instance;
            if ((exporter != null && exporter.m_ReadsBackup) || s_BackupHoldsTheOnlyPages || !File.Exists(BackupPath()))
                return false;
            return RemoveBackup(reason);
        }

        // The export's backup; on a disk without room for it beside an earlier export's backup
        // that nothing reads, that one goes and the backup is written once more.
        void WriteBackup(BookRecord book)
        {
            string path = BackupPath();
            ImageFileUtility.WriteMakingRoom(() => book.WriteFile(path), () => RemoveBackupThatNothingReads(kEarlierBackupRemovedText));
            s_BackupHoldsTheOnlyPages = false;
            m_Backup = book;
            m_BackupWritten = true;
            m_ReadsBackup = true;
            m_BackupFile = path;
        }

        // The book an export holds is its backup's record, written as the same bytes as the
        // backup's file: a write of it that finds no room on the disk takes that file as the
        // book's in one rename (no room needed), and the reload reads the pages from there.
        // False when the export holds another book, or no backup file of its own.
        public static bool TakeBackupAsBook(BookRecord held, string bookPath)
        {
            PdfBookExporter exporter = Instance;
            string backup = BackupPath();
            if (held == null || exporter == null || exporter.HeldBook != held || exporter.m_BackupFile != backup || !File.Exists(backup))
                return false;
            try
            {
                ImageFileUtility.MoveOver(backup, bookPath);
            }
            catch (Exception failure)
            {
                Debug.LogError(kBackupNotTakenText + failure.GetType().Name + ": " + failure.Message);
                return false;
            }
            exporter.m_BackupFile = bookPath;
            Debug.Log(kBackupTakenAsBookText + bookPath);
            return true;
        }

        IEnumerator ExportSteps()
        {
            PageEditorScreen.Instance.busyOverlay.SetActive(true);
            PageThumbnailList list = PageThumbnailList.Instance;
            list.SetInputEnabled(false);
            fileName = NewFileName();
            if (!Directory.Exists(exportFolder))
            {
                Debug.Log(kCreatingFolderText + exportFolder);
                Directory.CreateDirectory(exportFolder);
            }
            filePath = Path.Combine(exportFolder, fileName);

            PagePreviewManager.Instance.StoreCurrentPage();
            yield return new WaitForSeconds(0.25f);
            PageEditorScreen screen = PageEditorScreen.Instance;
            screen.saveOverlay.SetActive(true);
            screen.progressSlider.value = 0.0f;
            screen.progressSlider.gameObject.SetActive(true);
            m_Pages = list.GetPagesInOrder();
            int count = list.pageCount;
            if (count < 1 || count > m_Pages.Count || cellWidth <= 0 || cellHeight <= 0)
            {
                Debug.LogError(kNothingToExportText + count + " of " + m_Pages.Count + ", cells " + cellWidth + " x " + cellHeight);
                yield break;
            }

            List<string> pageTexts = new List<string>();
            for (int i = 0; i < count; ++i)
            {
                pageTexts.Add(BookRecord.PageText(m_Pages[i]));
                yield return new WaitForSeconds(0.1f);
            }
            WriteBackup(new BookRecord { pageCount = count, pages = pageTexts.ToArray() });
            yield return new WaitForSeconds(0.15f);

            yield return new WaitForEndOfFrame();
            list.mainView.texture = PageImageStore.Instance.blankPage;
            ReadBackgroundPixels();
            int next = 1;
            while (next != -1)
            {
                BeginSheet();
                yield return new WaitForSeconds(0.1f);
                for (int row = 0; row < rowPositions.Count && next != -1; ++row)
                {
                    for (int column = 0; column < columnPositions.Count && next != -1; ++column)
                    {
                        Texture2D picture = m_Pages[next - 1].picture;
                        Vector2Int fitted = FitInCell(picture.width, picture.height);
                        if (!ThreadedTextureScaler.ScaleBilinear(picture, fitted.x, fitted.y))
                            yield break;
                        yield return new WaitForSeconds(0.1f);
                        PlaceOnSheet(picture, row, column);
                        ++next;
                        // The next page's number over the page count; the slider clamps the
                        // last step to its maximum.
                        screen.progressSlider.value = (float)next / count;
                        yield return new WaitForSeconds(0.1f);
                        if (next > count)
                            next = -1;
                    }
                }
                CurrentSheet.Apply();
                yield return new WaitForSeconds(0.25f);
                // The pictures placed so far are not needed until the backup brings them back; the
                // previews strip showing one shows the blank page instead, as the main view does.
                if (next != -1)
                    for (int placed = 1; placed < next; ++placed)
                    {
                        Texture2D placedPicture = m_Pages[placed - 1].picture;
                        if (placedPicture == null)
                            continue;
                        if (list.sideView != null && list.sideView.texture == placedPicture)
                            list.sideView.texture = PageImageStore.Instance.blankPage;
                        Object.Destroy(placedPicture);
                    }
                KeepSheet();
            }
            yield return new WaitForSeconds(0.25f);
            yield return new WaitForEndOfFrame();

            IEnumerator pdf = GuardedSteps.Run(WritePdf(), kPdfFailedText);
            while (pdf.MoveNext())
                yield return pdf.Current;
            // A file that could not be written whole is not handed on, and the earlier exports stay.
            if (!m_PdfWritten)
                yield break;
            FilePickerBridge.Instance.ExportFile(filePath);
            DeleteExports(exportFolder, OldExportPattern, filePath);
            DeleteExports(exportFolder, TemporaryPattern, null);
            yield return new WaitForSeconds(0.15f);
        }

        // The files of the pattern in the folder, but the one kept.
        static void DeleteExports(string folder, string pattern, string kept)
        {
            if (!Directory.Exists(folder))
                return;
            foreach (string file in Directory.GetFiles(folder, pattern))
                if (file != kept)
                    File.Delete(file);
        }

        Texture2D NewSheetTexture()
        {
            return new Texture2D(background.width, background.height, TextureFormat.RGBA32, false);
        }

        // The steps of composing a sheet that the export's waits separate: a new current sheet
        // holding the background (read beforehand into the background pixels), a scaled picture
        // copied into its cell, and the finished sheet kept as its JPEG's decoded copy.
        public void BeginSheet()
        {
            if (m_CurrentSheet != null)
                Object.Destroy(m_CurrentSheet);
            m_CurrentSheet = NewSheetTexture();
            m_CurrentSheet.SetPixels32(m_BackgroundPixels, 0);
            m_CurrentSheet.Apply();
        }

        // The largest size of the picture's shape that the cell holds (at least a pixel each way),
        // so that pages keep their proportions on the sheet.
        public Vector2Int FitInCell(int width, int height)
        {
            if (width <= 0 || height <= 0)
                return new Vector2Int(cellWidth, cellHeight);
            float scale = Math.Min((float)cellWidth / width, (float)cellHeight / height);
            int fittedWidth = Mathf.Clamp(Mathf.RoundToInt(width * scale), 1, cellWidth);
            int fittedHeight = Mathf.Clamp(Mathf.RoundToInt(height * scale), 1, cellHeight);
            return new Vector2Int(fittedWidth, fittedHeight);
        }

        // A scaled picture goes into the middle of its cell; the background shows around it.
        public void PlaceOnSheet(Texture2D scaledPicture, int row, int column)
        {
            int width = Math.Min(scaledPicture.width, cellWidth), height = Math.Min(scaledPicture.height, cellHeight);
            int x = columnPositions[column] + (cellWidth - width) / 2;
            int y = rowPositions[row] + (cellHeight - height) / 2;
            m_CurrentSheet.SetPixels32(x, y, width, height, scaledPicture.GetPixels32(), 0);
        }

        public void KeepSheet()
        {
            Texture2D kept = NewSheetTexture();
            ImageConversion.LoadImage(kept, ImageConversion.EncodeToJPG(m_CurrentSheet, kJpegQuality));
            m_FinishedSheets.Add(kept);
        }

        public void ReadBackgroundPixels()
        {
            m_BackgroundPixels = background.GetPixels32();
        }

        public Texture2D CurrentSheet
        {
            get { return m_CurrentSheet; }
        }

        public List<Texture2D> FinishedSheets
        {
            get { return m_FinishedSheets; }
        }

        // One finished sheet per PDF page, from the top-left corner inside the margins. The PDF is
        // written under a temporary name and takes its own when whole, so that an export that fails
        // or is killed leaves no cut file under the name (and one that fails, no temporary file).
        IEnumerator WritePdf()
        {
            string temporary = ImageFileUtility.TemporaryPath(filePath);
            bool moved = false;
            try
            {
                Document document = NewDocument(background.width, background.height);
                using (FileStream stream = new FileStream(temporary, FileMode.Create, FileAccess.ReadWrite, FileShare.ReadWrite))
                {
                    PdfWriter.GetInstance(document, stream);
                    document.Open();
                    foreach (Texture2D sheet in m_FinishedSheets)
                    {
                        AddSheetPage(document, sheet);
                        yield return new WaitForSeconds(0.1f);
                    }
                    document.Close();
                    stream.Flush(true);
                }
                ImageFileUtility.MoveOver(temporary, filePath);
                moved = true;
            }
            finally
            {
                if (!moved && File.Exists(temporary))
                    File.Delete(temporary);
            }
            m_PdfWritten = true;
        }

        // One sheet on a new page of the document: its JPEG 700 points high when the sheet is
        // taller than wide, else 540 points wide, with a border of width 0.
        public static void AddSheetPage(Document document, Texture2D sheet)
        {
            document.NewPage();
            PdfImage image = PdfImage.GetInstance(ImageConversion.EncodeToJPG(sheet, kJpegQuality));
            image.ScalePercent(SheetScale(image.Width, image.Height) * 100.0f);
            image.Border = VuzadPdf.Rectangle.Box;
            image.BorderColor = BaseColor.Black;
            image.BorderWidth = 0.0f;
            document.Add(image);
        }

        // The factor from a sheet's pixels to its points on the PDF page.
        static float SheetScale(float width, float height)
        {
            return height > width ? kPortraitHeight / height : kLandscapeWidth / width;
        }

        // An A4 document whose margins centre sheets of the size on the page: equal margins left
        // and right, and top and bottom. Images flow from the top-left corner inside the margins,
        // so that is where each sheet lands.
        public static Document NewDocument(int sheetWidth, int sheetHeight)
        {
            if (sheetWidth <= 0 || sheetHeight <= 0)
                return new Document(PageSize.A4, kMargin, kMargin, kMargin, kMargin);
            float scale = SheetScale(sheetWidth, sheetHeight);
            float side = Math.Max(0.0f, (PageSize.A4.Width - sheetWidth * scale) * 0.5f);
            float topAndBottom = Math.Max(0.0f, (PageSize.A4.Height - sheetHeight * scale) * 0.5f);
            return new Document(PageSize.A4, side, side, topAndBottom, topAndBottom);
        }

        // Frees the sheets, reloads the pictures from the backup when asked, then shows page 1,
        // hides the overlays and gives the input back, whatever the reload met.
        IEnumerator RestoreRoutine(bool reload)
        {
            foreach (Texture2D sheet in m_FinishedSheets)
                Object.Destroy(sheet);
            m_FinishedSheets.Clear();
            m_Restored = false;
            if (reload)
            {
                IEnumerator steps = GuardedSteps.Run(ReloadPictures(), kRestoreFailedText);
                while (steps.MoveNext())
                    yield return steps.Current;
            }
            // A backup whose pages did not all come back holds the only copy of them.
            if (reload && !m_Restored)
                s_BackupHoldsTheOnlyPages = true;
            m_Busy = false;
            m_ReadsBackup = false;
            m_Backup = null;
            PageEditorScreen screen = PageEditorScreen.Instance;
            try
            {
                PagePreviewManager.Instance.ShowPage(1);
            }
            finally
            {
                screen.progressSlider.gameObject.SetActive(false);
                screen.saveOverlay.SetActive(false);
                screen.busyOverlay.SetActive(false);
                PageThumbnailList.Instance.SetInputEnabled(true);
            }
        }

        // A picture that is not a PNG within the size cap, or that does not decode, comes back
        // white.
        IEnumerator ReloadPictures()
        {
            List<PageSlot> pages = PageThumbnailList.Instance.GetPagesInOrder();
            BookRecord book = JsonUtility.FromJson<BookRecord>(OutsideFile.ReadAllText(m_BackupFile));
            if (book == null || book.pages == null)
                throw new InvalidDataException("the backup holds no book record");
            int count = Math.Min(book.pageCount, Math.Min(book.pages.Length, pages.Count));
            PageImageStore store = PageImageStore.Instance;
            for (int i = 0; i < count; ++i)
            {
                PageRecord record = JsonUtility.FromJson<PageRecord>(book.pages[i]);
                PageSlot slot = pages[i];
                slot.mark = i;
                Texture2D picture = new Texture2D(store.storedPageWidth, store.storedPageHeight);
                picture.hideFlags = kPictureHideFlags;
                picture.filterMode = FilterMode.Point;
                if (!record.LoadPictureInto(picture, PageImageStore.PictureSizeCap))
                    Debug.LogError(kPictureRefusedText + (i + 1));
                picture.Apply();
                // A picture on the last sheet was scaled, not destroyed.
                if (slot.picture != null)
                    Object.Destroy(slot.picture);
                slot.picture = picture;
                yield return new WaitForSeconds(0.1f);
            }
            m_Restored = true;
        }

        static string NewFileName()
        {
            return FilePrefix + DateTime.Now.ToString(DateFormat, CultureInfo.InvariantCulture) + FileSuffix;
        }

        static string BackupPath()
        {
            return Path.Combine(Application.persistentDataPath, BackupFileName);
        }
    }
}
