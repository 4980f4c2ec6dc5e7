using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using VuzadPdf;
using PictureBook;

namespace PictureBookBench
{
    // The PDF loops of BookFilesBench: the PDF export's work between its waits, through the
    // exporter's own steps, for a book of 12 stored pages on A4 sheets of 150 dots per inch: each
    // sheet begun on the background, each page scaled bilinear to fit its cell and copied there,
    // the sheet applied and kept as its JPEG's decoded copy; then the PDF written, one page per
    // kept sheet (its JPEG again) into a file. The backup and the reloading of the pages are the
    // book's save and reopening (BookFilesBench).
    public static class PdfSheetsBenchLoops
    {
        // An A4 sheet at 150 dots per inch.
        const int kSheetWidth = 1240;
        const int kSheetHeight = 1754;
        static PdfBookExporter s_Exporter;
        static Color32[][] s_PagePixels;
        static readonly List<Texture2D> s_Pictures = new List<Texture2D>();
        static string s_PdfPath;

        public static bool SetUpSheets(string folder)
        {
            GameObject owner = new GameObject("Exporter");
            s_Exporter = owner.AddComponent<PdfBookExporter>();
            s_Exporter.horizontalMargin = 60;
            s_Exporter.horizontalSpacing = 40;
            s_Exporter.verticalMargin = 80;
            s_Exporter.verticalSpacing = 40;
            s_Exporter.background = BookBenchLoops.Drawing(kSheetWidth, kSheetHeight, 0);
            s_Exporter.ComputeLayout();
            s_PagePixels = new Color32[BookBenchLoops.PageCount][];
            for (int k = 0; k < BookBenchLoops.PageCount; ++k)
                s_PagePixels[k] = BookBenchLoops.Drawing(BookBenchLoops.PageWidth, BookBenchLoops.PageHeight, k + 1).GetPixels32();
            s_PdfPath = Path.Combine(folder, "Sheets.pdf");
            return s_Exporter.cellWidth > 0 && s_Exporter.cellHeight > 0;
        }

        // The background the sheets begin as, and the size a stored page is scaled to in its cell.
        public static Texture2D Background()
        {
            return s_Exporter.background;
        }

        public static int FittedWidth()
        {
            return s_Exporter.FitInCell(BookBenchLoops.PageWidth, BookBenchLoops.PageHeight).x;
        }

        public static int FittedHeight()
        {
            return s_Exporter.FitInCell(BookBenchLoops.PageWidth, BookBenchLoops.PageHeight).y;
        }

        // The origin of a cell's picture on the sheet, x then y in one value (x * 65536 + y).
        public static int PlacedAt(int row, int column)
        {
            Vector2Int fitted = s_Exporter.FitInCell(BookBenchLoops.PageWidth, BookBenchLoops.PageHeight);
            int x = s_Exporter.columnPositions[column] + (s_Exporter.cellWidth - fitted.x) / 2;
            int y = s_Exporter.rowPositions[row] + (s_Exporter.cellHeight - fitted.y) / 2;
            return x * 65536 + y;
        }

        public static int SheetRows()
        {
            return s_Exporter.rowPositions.Count;
        }

        public static int SheetColumns()
        {
            return s_Exporter.columnPositions.Count;
        }

        // Fresh page pictures of the stored size (the export scales them in place).
        public static void PreparePictures()
        {
            foreach (Texture2D picture in s_Pictures)
                Object.DestroyImmediate(picture);
            s_Pictures.Clear();
            foreach (Color32[] pixels in s_PagePixels)
            {
                Texture2D picture = new Texture2D(BookBenchLoops.PageWidth, BookBenchLoops.PageHeight);
                picture.SetPixels32(pixels, 0);
                picture.Apply();
                s_Pictures.Add(picture);
            }
        }

        // The sheets composed and kept, as the export's sheet steps make them.
        public static void ComposeSheets()
        {
            Compose(-1, true);
        }

        // Sheet k of a composition of fresh pictures, not yet kept: what the export encodes.
        public static Texture2D ComposedSheet(int index)
        {
            PreparePictures();
            return Compose(index, false);
        }

        // Composes the sheets, each kept when asked; the current sheet once the sheet numbered
        // last is done (null when there is no such sheet).
        static Texture2D Compose(int last, bool keep)
        {
            s_Exporter.ReadBackgroundPixels();
            int next = 0;
            for (int sheet = 0; next < s_Pictures.Count; ++sheet)
            {
                s_Exporter.BeginSheet();
                for (int row = 0; row < s_Exporter.rowPositions.Count && next < s_Pictures.Count; ++row)
                    for (int column = 0; column < s_Exporter.columnPositions.Count && next < s_Pictures.Count; ++column)
                    {
                        Texture2D picture = s_Pictures[next++];
                        Vector2Int fitted = s_Exporter.FitInCell(picture.width, picture.height);
                        ThreadedTextureScaler.ScaleBilinear(picture, fitted.x, fitted.y);
                        s_Exporter.PlaceOnSheet(picture, row, column);
                    }
                s_Exporter.CurrentSheet.Apply();
                if (keep)
                    s_Exporter.KeepSheet();
                if (sheet == last)
                    return s_Exporter.CurrentSheet;
            }
            return null;
        }

        // The PDF of the kept sheets written into the file; the kept sheets let go.
        public static long WritePdf()
        {
            Document document = PdfBookExporter.NewDocument(s_Exporter.background.width, s_Exporter.background.height);
            using (FileStream stream = new FileStream(s_PdfPath, FileMode.Create, FileAccess.ReadWrite, FileShare.ReadWrite))
            {
                PdfWriter.GetInstance(document, stream);
                document.Open();
                foreach (Texture2D sheet in s_Exporter.FinishedSheets)
                    PdfBookExporter.AddSheetPage(document, sheet);
                document.Close();
                stream.Flush(true);
            }
            foreach (Texture2D sheet in s_Exporter.FinishedSheets)
                Object.DestroyImmediate(sheet);
            s_Exporter.FinishedSheets.Clear();
            return new FileInfo(s_PdfPath).Length;
        }

    }
}
