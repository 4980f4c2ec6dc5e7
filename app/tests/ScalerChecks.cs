using System;
using System.Threading;
using VuzadEngine;
using PictureBook;
using static PictureBookTests.CheckReport;

namespace PictureBookTests
{
    // The threaded scaler on the engine's own textures, and its sharing of rows among threads.
    public static class ScalerChecks
    {
        // A texture whose pixels all differ, in steps of 1/255 so that they survive 8 bits.
        static Texture2D Pattern(int width, int height)
        {
            Texture2D texture = new Texture2D(width, height);
            Color[] pixels = new Color[width * height];
            for (int i = 0; i < pixels.Length; ++i)
                pixels[i] = new Color((i * 7 % 256) / 255.0f, (i * 13 % 256) / 255.0f, (i * 29 % 256) / 255.0f, 1.0f);
            texture.SetPixels(pixels);
            texture.Apply();
            return texture;
        }

        static string Bytes(Texture2D texture)
        {
            Color32[] pixels = texture.GetPixels32();
            byte[] bytes = new byte[pixels.Length * 4];
            for (int i = 0; i < pixels.Length; ++i)
            {
                bytes[i * 4] = pixels[i].r;
                bytes[i * 4 + 1] = pixels[i].g;
                bytes[i * 4 + 2] = pixels[i].b;
                bytes[i * 4 + 3] = pixels[i].a;
            }
            return texture.width + "x" + texture.height + ":" + Convert.ToBase64String(bytes);
        }

        public static string SameSizeNearestIsTheIdentity()
        {
            Texture2D texture = Pattern(5, 3);
            string before = Bytes(texture);
            bool scaled = ThreadedTextureScaler.ScaleNearest(texture, 5, 3);
            return Expect(scaled && Bytes(texture) == before, "scaling 5 x 3 to 5 x 3 changed the pixels");
        }

        public static string BilinearStartsAtTheFirstSourcePixel()
        {
            Texture2D texture = Pattern(6, 4);
            Color32 first = texture.GetPixels32()[0];
            bool scaled = ThreadedTextureScaler.ScaleBilinear(texture, 3, 7);
            Color32 now = texture.GetPixels32()[0];
            return Expect(scaled && texture.width == 3 && texture.height == 7 && now.r == first.r && now.g == first.g && now.b == first.b,
                          "the first pixel of a bilinear scale is " + now.r + "," + now.g + "," + now.b);
        }

        // A source whose red rises with the column and green with the row, from 0 to 1, and whose
        // blue is their product: bilinear sampling reproduces such a source exactly, so output
        // pixel (x, y) of a scale to w x h must be (x / w, y / h, x / w * y / h). The last column
        // thus samples (w - 1) / w of the way across, just below the source's right edge.
        public static string BilinearPixelsFollowTheFormula()
        {
            const int sourceWidth = 4, sourceHeight = 3, width = 7, height = 5;
            Color[] source = new Color[sourceWidth * sourceHeight];
            for (int y = 0; y < sourceHeight; ++y)
                for (int x = 0; x < sourceWidth; ++x)
                {
                    float u = (float)x / (sourceWidth - 1), v = (float)y / (sourceHeight - 1);
                    source[y * sourceWidth + x] = new Color(u, v, u * v, 1.0f);
                }
            Color[] scaled = ThreadedTextureScaler.ScalePixels(source, sourceWidth, sourceHeight, width, height, true, 2);
            if (scaled == null || scaled.Length != width * height)
                return "the scale gave no pixels of " + width + " x " + height;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                {
                    double u = (double)x / width, v = (double)y / height;
                    Color c = scaled[y * width + x];
                    if (Math.Abs(c.r - u) > 1e-5 || Math.Abs(c.g - v) > 1e-5 || Math.Abs(c.b - u * v) > 1e-5 || c.a != 1.0f)
                        return "pixel " + x + "," + y + " is " + c.r + " " + c.g + " " + c.b + " " + c.a + ", not " + u + " " + v + " " + u * v + " 1";
                }
            return "";
        }

        // One worker and several (more than the rows, and a height that is no multiple of them)
        // give the same bytes.
        public static string WorkerCountsGiveIdenticalBytes()
        {
            foreach (bool bilinear in new bool[] { false, true })
            {
                string reference = null;
                foreach (int processors in new int[] { 1, 2, 4, 16 })
                {
                    Texture2D texture = Pattern(17, 13);
                    if (!ThreadedTextureScaler.ScaleWithThreads(texture, 9, 11, bilinear, processors))
                        return processors + " processors failed";
                    string bytes = Bytes(texture);
                    if (reference == null)
                        reference = bytes;
                    else if (bytes != reference)
                        return (bilinear ? "bilinear" : "nearest") + " with " + processors + " processors differs from one";
                }
            }
            return "";
        }

        // A bilinear scale of a texture of one byte a channel (RGBA32, ARGB32) reads its bytes in
        // place of its float colours: it gives the bytes of the float colours' own scale, for
        // sizes up and down, odd ones, and every byte value in every channel.
        public static string ByteTexturesScaleAsTheirFloatColours()
        {
            foreach (TextureFormat format in new[] { TextureFormat.RGBA32, TextureFormat.ARGB32 })
                foreach (int[] size in new[] { new[] { 37, 29, 11, 7 }, new[] { 16, 16, 41, 23 }, new[] { 5, 3, 2, 9 } })
                {
                    Texture2D texture = new Texture2D(size[0], size[1], format, false);
                    Color32[] texels = new Color32[size[0] * size[1]];
                    for (int i = 0; i < texels.Length; ++i)
                        texels[i] = new Color32((byte)(i * 7), (byte)(i * 13 + 5), (byte)(255 - i * 29), (byte)(i * 3 + 200));
                    texture.SetPixels32(texels, 0);
                    texture.Apply();
                    Color[] floats = ThreadedTextureScaler.ScalePixels(texture.GetPixels(0), size[0], size[1], size[2], size[3], true, 3);
                    Texture2D reference = new Texture2D(size[2], size[3], format, false);
                    reference.SetPixels(floats);
                    reference.Apply();
                    bool scaled = ThreadedTextureScaler.ScaleWithThreads(texture, size[2], size[3], true, 3);
                    string got = Bytes(texture), expected = Bytes(reference);
                    VuzadEngine.Object.Destroy(texture);
                    VuzadEngine.Object.Destroy(reference);
                    if (!scaled || got != expected)
                        return format + " " + size[0] + " x " + size[1] + " to " + size[2] + " x " + size[3] + " differs from its float colours' scale";
                }
            return "";
        }

        // The destination pixels are kept from one scale to the next of the same size: a scale
        // after another of a different picture gives the pixels a fresh scale of its own gives.
        public static string AScaleAfterAnotherOfTheSameSizeGivesItsOwnPixels()
        {
            foreach (bool bilinear in new bool[] { false, true })
            {
                Texture2D first = Pattern(17, 13);
                Texture2D second = Pattern(13, 19);
                Color[] fresh = ThreadedTextureScaler.ScalePixels(second.GetPixels(0), 13, 19, 9, 11, bilinear, 4);
                Texture2D reference = new Texture2D(9, 11);
                reference.SetPixels(fresh);
                reference.Apply();
                if (!ThreadedTextureScaler.ScaleWithThreads(first, 9, 11, bilinear, 4) || !ThreadedTextureScaler.ScaleWithThreads(second, 9, 11, bilinear, 4))
                    return "a scale to 9 x 11 failed";
                if (Bytes(second) != Bytes(reference))
                    return (bilinear ? "bilinear" : "nearest") + ": the second scale to 9 x 11 differs from a fresh scale of its picture";
            }
            return "";
        }

        // Sizes of zero or less are refused with the texture untouched; a source one pixel wide
        // scales bilinear as nearest.
        public static string RefusedSizesAndNarrowSources()
        {
            Texture2D texture = Pattern(4, 4);
            string before = Bytes(texture);
            if (ThreadedTextureScaler.ScaleNearest(texture, 0, 4) || ThreadedTextureScaler.ScaleBilinear(texture, 4, -1) || Bytes(texture) != before)
                return "a size of zero or less was scaled";
            Texture2D narrow = Pattern(1, 4);
            Texture2D nearest = Pattern(1, 4);
            bool scaled = ThreadedTextureScaler.ScaleBilinear(narrow, 3, 8) && ThreadedTextureScaler.ScaleNearest(nearest, 3, 8);
            return Expect(scaled && Bytes(narrow) == Bytes(nearest), "a source one pixel wide does not scale as nearest");
        }

        // Every row once in one share per worker (the calling thread's takes the remainder); the
        // worker threads are kept for the next run; a share that throws, on a thread or on the
        // caller, fails the run without hanging it.
        public static string SharesCoverEveryRowAndFailuresEndTheWait()
        {
            foreach (int[] c in new int[][] { new int[] { 3, 8 }, new int[] { 10, 4 }, new int[] { 1, 4 }, new int[] { 7, 1 } })
            {
                int rows = c[0], workers = Math.Min(c[1], c[0]);
                int[] seen = new int[rows];
                int shares = 0;
                Exception failure = ThreadedTextureScaler.RunRanges(rows, workers, range => {
                    Interlocked.Increment(ref shares);
                    for (int y = range.start; y < range.end; ++y)
                        Interlocked.Increment(ref seen[y]);
                });
                if (failure != null || shares != workers || Joined(seen) != Joined(new int[rows]).Replace('0', '1'))
                    return rows + " rows on " + workers + " workers: shares " + shares + ", rows seen " + Joined(seen);
            }
            // The workers are kept: a second run on as many shares starts no thread, and only
            // the last share runs on the calling thread.
            int[] threads = new int[4];
            ThreadedTextureScaler.RunRanges(8, 4, range => threads[range.start / 2] = Thread.CurrentThread.ManagedThreadId);
            int kept = WorkerPool.ThreadCount;
            ThreadedTextureScaler.RunRanges(8, 4, range => threads[range.start / 2] = Thread.CurrentThread.ManagedThreadId);
            int caller = Thread.CurrentThread.ManagedThreadId;
            if (WorkerPool.ThreadCount != kept || kept < 3 || threads[3] != caller || Array.IndexOf(threads, caller) != 3)
                return "a second run of 4 shares left " + WorkerPool.ThreadCount + " threads after " + kept + ", the caller's share at " +
                       Array.IndexOf(threads, caller);
            foreach (int thrower in new int[] { 0, 9 })
            {
                Exception failure = ThreadedTextureScaler.RunRanges(12, 4, range => {
                    if (range.start == thrower)
                        throw new InvalidOperationException("share " + range.start);
                });
                if (failure == null || failure.Message != "share " + thrower)
                    return "the throwing share from row " + thrower + " gave " + (failure == null ? "no failure" : failure.Message);
            }
            return "";
        }
    }
}
