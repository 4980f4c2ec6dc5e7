using System.Collections;
using System.Diagnostics;
using System.Globalization;
using System.IO;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // Measures a 12-page book in the running player: the wall time of its PDF export, whose fixed
    // waits the benchmark sets against it, and the longest frame of the save that follows (the
    // step that encodes, converts and writes every page falls in one frame). Stands in the books
    // scene in place of the export probe and prints "app-note bench NAME VALUE" lines.
    public class BookBenchProbe : MonoBehaviour
    {
        public const int PageCount = 12;
        // A stored page of a 2048 x 1536 screen, and an A4 sheet at 150 dots per inch.
        const int kPageWidth = 600;
        const int kPageHeight = 518;
        const int kSheetWidth = 1240;
        const int kSheetHeight = 1754;

        public GameObject exportDone;
        readonly Stopwatch m_Clock = Stopwatch.StartNew();
        double m_LastFrameEnd;
        double m_LongestFrame;
        bool m_Measuring;

        void Start()
        {
            StartCoroutine(Run());
        }

        // Wall time between the ends of consecutive frames.
        void LateUpdate()
        {
            double now = m_Clock.Elapsed.TotalSeconds;
            if (m_Measuring)
                m_LongestFrame = System.Math.Max(m_LongestFrame, now - m_LastFrameEnd);
            m_LastFrameEnd = now;
        }

        IEnumerator Run()
        {
            yield return null;
            BookExportProbe.GiveThePagesTheirViews();
            PageThumbnailList pages = PageThumbnailList.Instance;
            PageImageStore store = PageImageStore.Instance;
            pages.pageLimit = PageCount;
            for (int k = 1; k <= PageCount; ++k)
                pages.SetPage(k, new PageSlot(1, Drawing(kPageWidth, kPageHeight, k)));
            BookExportProbe.OpenNoBook();
            store.PrepareBlankPage();
            yield return new WaitForSeconds(0.2f);
            pages.pageCount = PageCount;

            // The export first: the save's routine ends with the flip-book, which leaves the
            // editor for the shelf, and no export starts once the editor is being left.
            PdfBookExporter exporter = PdfBookExporter.Instance;
            exporter.background = Drawing(kSheetWidth, kSheetHeight, 0);
            exporter.ComputeLayout();
            double start = m_Clock.Elapsed.TotalSeconds;
            exporter.ExportBook();
            bool started = exporter.IsBusy;
            while (exporter.IsBusy)
                yield return null;
            double wall = m_Clock.Elapsed.TotalSeconds - start;
            if (started)
                Note("bench export-wall-s " + wall.ToString("F3", CultureInfo.InvariantCulture));
            // The hand-off's answer comes a frame or two after the pages are back.
            for (int i = 0; i < 3; ++i)
                yield return null;
            Note("bench export-handed-off " + exportDone.activeSelf);

            // The pages the export gave back, saved.
            yield return null;
            m_LongestFrame = 0.0;
            m_Measuring = true;
            BookController.Instance.SaveBook();
            yield return new WaitForSeconds(1.0f);
            m_Measuring = false;
            Note("bench save-longest-frame-ms " + (m_LongestFrame * 1000.0).ToString("F1", CultureInfo.InvariantCulture));
            BookController book = BookController.Instance;
            Note("bench save-written " + (book.currentBookNumber >= 0 && File.Exists(book.BookPath(BookController.BookName(book.currentBookNumber)))));
            Note("bench done");
            Application.Quit();
        }

        // A picture with the detail of a drawing, so that its PNG and JPEG cost what a page's do.
        static Texture2D Drawing(int width, int height, int seed)
        {
            Texture2D picture = new Texture2D(width, height);
            Color32[] pixels = new Color32[width * height];
            uint state = (uint)(seed * 7919 + 1);
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    state = state * 1664525u + 1013904223u;
                    byte noise = (byte)(state >> 28);
                    pixels[y * width + x] = new Color32((byte)(x * 255 / width + noise), (byte)(y * 255 / height), (byte)((x + y + seed * 40) & 255), 255);
                }
            picture.SetPixels32(pixels, 0);
            picture.Apply();
            return picture;
        }
    }
}
