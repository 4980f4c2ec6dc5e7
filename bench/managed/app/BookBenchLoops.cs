using System.Collections.Generic;
using System.IO;
using VuzadEngine;
using PictureBook;

namespace PictureBookBench
{
    // The managed loops of BookFilesBench: a book of 12 stored pages saved as the book controller
    // saves it (each page's PNG as Base64 in its page record's JSON, the pages at once on the
    // worker pool, the book's JSON written as UTF-8 from a buffer kept between saves) and
    // reopened as it loads it (the file read into a buffer kept between books, its page records
    // found and their pictures read from Base64 at once on the worker pool, each PNG decoded into
    // a new page texture of the stored size and applied).
    public static class BookBenchLoops
    {
        public const int PageCount = 12;
        // A stored page of a 2048 x 1536 screen.
        public const int PageWidth = 600;
        public const int PageHeight = 518;
        // The page store's cap on a stored picture, four screens of the tablet (the benchmark
        // has no screen).
        const long kPictureSizeCap = 4L * 2048 * 1536;
        static readonly List<PageSlot> s_Slots = new List<PageSlot>();
        static string s_BookPath;

        // The pages, and the book saved once into the folder so that it can be reopened.
        public static bool SetUpBook(string folder)
        {
            for (int k = 1; k <= PageCount; ++k)
                s_Slots.Add(new PageSlot(k, Drawing(PageWidth, PageHeight, k)));
            s_BookPath = Path.Combine(folder, "Book.json");
            SaveBook(1);
            return File.Exists(s_BookPath);
        }

        public static Texture2D Picture(int index)
        {
            return s_Slots[index].picture;
        }

        public static void SaveBook(int steps)
        {
            for (int step = 0; step < steps; ++step)
                BookRecord.WriteSlots(s_BookPath, s_Slots, s_Slots.Count);
        }

        // The length of the saved book's file, in bytes.
        public static long BookBytes()
        {
            return new FileInfo(s_BookPath).Length;
        }

        public static void ReopenBook(int steps)
        {
            for (int step = 0; step < steps; ++step)
            {
                StoredBook book = StoredBook.Read(s_BookPath, PageCount);
                byte[][] pictures = book.pictures;
                for (int i = 0; i < book.pageCount; ++i)
                {
                    Texture2D picture = new Texture2D(PageWidth, PageHeight);
                    PageRecord.LoadPngInto(picture, pictures[i], kPictureSizeCap);
                    picture.Apply();
                    Object.DestroyImmediate(picture);
                }
            }
        }

        // White paper with coloured strokes and a light grain, so that a page's PNG and a sheet's
        // JPEG cost what a drawn page's do.
        public static Texture2D Drawing(int width, int height, int seed)
        {
            Color32[] texels = new Color32[width * height];
            uint grainState = (uint)(seed * 7919 + 1);
            for (int i = 0; i < texels.Length; ++i)
                texels[i] = PaperTexel(i % width, i / width, width, height, seed, ref grainState);
            Texture2D drawing = new Texture2D(width, height);
            drawing.SetPixels32(texels, 0);
            drawing.Apply();
            return drawing;
        }

        // A texel of a stroke where a sine band crosses the row, of grained white paper elsewhere.
        static Color32 PaperTexel(int x, int y, int width, int height, int seed, ref uint grainState)
        {
            grainState = grainState * 1664525u + 1013904223u;
            byte grain = (byte)(grainState >> 29);
            float wave = Mathf.Sin(x * 0.02f + seed) * 60.0f + (seed * 37 + y) % height;
            if (((int)wave & 63) < 9)
                return new Color32((byte)(seed * 20), (byte)(x * 255 / width), (byte)(255 - grain * 8), 255);
            return new Color32((byte)(255 - grain), (byte)(255 - grain), (byte)(250 - grain), 255);
        }
    }
}
