using System;
using VuzadEngine;

namespace PictureBook
{
    // Output rows [start, end) of one share of a scale.
    public class RowRange
    {
        public int start;
        public int end;

        public RowRange(int start, int end)
        {
            this.start = start;
            this.end = end;
        }
    }

    // Resizes a readable texture in place on the CPU, nearest or bilinear, one share of the
    // output rows per processor: the shares but the last run on the worker pool's threads, the
    // last on the calling thread, which then waits for the others. Not reentrant: one scale at a
    // time.
    public static class ThreadedTextureScaler
    {
        const string kRefusedSizeText = "A texture cannot be scaled to a size of zero or less: ";
        const string kFailedText = "Scaling the texture failed: ";

        static Color[] s_Source;
        // The bytes of a texture of one byte a channel, in place of its float colours: a bilinear
        // scale reads each neighbour's bytes as the channels GetPixels would give for them, so
        // that the values are the same without the source's float copy (four times its bytes).
        static Color32[] s_SourceBytes;
        // Each byte value as the float channel the engine's GetPixels gives for it, read once
        // from the engine itself.
        static float[] s_ByteChannels;
        static Color[] s_Destination;
        // The destination pixels of the last scale of a texture, kept for the next one of the
        // same size (the export scales every page to one cell size): once written into the
        // texture they are not needed, and every scale writes each of them.
        static Color[] s_KeptDestination;
        static int s_SourceWidth;
        static int s_DestinationWidth;
        static float s_RatioX;
        static float s_RatioY;

        public static bool ScaleNearest(Texture2D texture, int newWidth, int newHeight)
        {
            return ScaleWithThreads(texture, newWidth, newHeight, false);
        }

        public static bool ScaleBilinear(Texture2D texture, int newWidth, int newHeight)
        {
            return ScaleWithThreads(texture, newWidth, newHeight, true);
        }

        public static bool ScaleWithThreads(Texture2D texture, int newWidth, int newHeight, bool bilinear)
        {
            return ScaleWithThreads(texture, newWidth, newHeight, bilinear, SystemInfo.processorCount);
        }

        // With at most `processors` shares. A size of zero or less is refused, and a failing
        // share fails the call with the texture left as it was.
        public static bool ScaleWithThreads(Texture2D texture, int newWidth, int newHeight, bool bilinear, int processors)
        {
            Color[] kept = null;
            if (newWidth > 0 && newHeight > 0)
            {
                if (s_KeptDestination == null || s_KeptDestination.Length != newWidth * newHeight)
                    s_KeptDestination = new Color[newWidth * newHeight];
                kept = s_KeptDestination;
            }
            Color[] scaled = bilinear && HasByteChannels(texture)
                ? ScaleBytesBilinear(texture.GetPixels32(0), texture.width, texture.height, newWidth, newHeight, processors, kept)
                : ScalePixels(texture.GetPixels(0), texture.width, texture.height, newWidth, newHeight, bilinear, processors, kept);
            if (scaled == null)
                return false;
            texture.Resize(newWidth, newHeight);
            texture.SetPixels(scaled);
            texture.Apply();
            return true;
        }

        // The pixels of a source of sourceWidth x sourceHeight scaled to newWidth x newHeight, or
        // null (reported) for a size of zero or less or a failing share. A source under 2 pixels
        // wide or high is scaled nearest: bilinear needs a right and an upper neighbour.
        public static Color[] ScalePixels(Color[] source, int sourceWidth, int sourceHeight, int newWidth, int newHeight, bool bilinear, int processors)
        {
            return ScalePixels(source, sourceWidth, sourceHeight, newWidth, newHeight, bilinear, processors, null);
        }

        // The same into the given destination of newWidth x newHeight pixels, or a new one (null).
        static Color[] ScalePixels(Color[] source, int sourceWidth, int sourceHeight, int newWidth, int newHeight, bool bilinear, int processors,
                                   Color[] into)
        {
            if (newWidth <= 0 || newHeight <= 0)
            {
                Debug.LogError(kRefusedSizeText + newWidth + " x " + newHeight);
                return null;
            }
            s_Source = source;
            s_Destination = into ?? new Color[newWidth * newHeight];
            s_SourceWidth = sourceWidth;
            s_DestinationWidth = newWidth;
            if (sourceWidth < 2 || sourceHeight < 2)
                bilinear = false;
            if (bilinear)
            {
                s_RatioX = 1.0f / ((float)newWidth / (sourceWidth - 1));
                s_RatioY = 1.0f / ((float)newHeight / (sourceHeight - 1));
            }
            else
            {
                s_RatioX = (float)sourceWidth / newWidth;
                s_RatioY = (float)sourceHeight / newHeight;
            }
            int workers = Math.Min(processors, newHeight);
            Exception failure = bilinear ? RunRanges(newHeight, workers, BilinearRows) : RunRanges(newHeight, workers, NearestRows);
            Color[] scaled = s_Destination;
            s_Source = null;
            s_Destination = null;
            if (failure == null)
                return scaled;
            Debug.LogError(kFailedText + failure.Message);
            return null;
        }

        // A readable texture of one byte a channel, which GetPixels turns into floats texel by
        // texel through one quotient per byte value.
        static bool HasByteChannels(Texture2D texture)
        {
            return texture.isReadable && (texture.format == TextureFormat.RGBA32 || texture.format == TextureFormat.ARGB32);
        }

        static float[] ByteChannels()
        {
            if (s_ByteChannels != null)
                return s_ByteChannels;
            Texture2D ramp = new Texture2D(256, 1, TextureFormat.RGBA32, false);
            Color32[] bytes = new Color32[256];
            for (int i = 0; i < bytes.Length; ++i)
                bytes[i] = new Color32((byte)i, (byte)i, (byte)i, (byte)i);
            ramp.SetPixels32(bytes, 0);
            Color[] channels = ramp.GetPixels(0);
            VuzadEngine.Object.DestroyImmediate(ramp);
            float[] quotients = new float[256];
            for (int i = 0; i < quotients.Length; ++i)
                quotients[i] = channels[i].r;
            s_ByteChannels = quotients;
            return quotients;
        }

        // A bilinear scale of a source of byte colours: the rows of ScalePixels, each neighbour's
        // float colour made from its bytes as GetPixels makes it.
        static Color[] ScaleBytesBilinear(Color32[] source, int sourceWidth, int sourceHeight, int newWidth, int newHeight, int processors, Color[] into)
        {
            if (newWidth <= 0 || newHeight <= 0 || sourceWidth < 2 || sourceHeight < 2)
            {
                Color[] colours = new Color[source.Length];
                float[] quotient = ByteChannels();
                for (int i = 0; i < source.Length; ++i)
                    colours[i] = new Color(quotient[source[i].r], quotient[source[i].g], quotient[source[i].b], quotient[source[i].a]);
                return ScalePixels(colours, sourceWidth, sourceHeight, newWidth, newHeight, true, processors, into);
            }
            s_ByteChannels = ByteChannels();
            s_SourceBytes = source;
            s_Destination = into ?? new Color[newWidth * newHeight];
            s_SourceWidth = sourceWidth;
            s_DestinationWidth = newWidth;
            s_RatioX = 1.0f / ((float)newWidth / (sourceWidth - 1));
            s_RatioY = 1.0f / ((float)newHeight / (sourceHeight - 1));
            Exception failure = RunRanges(newHeight, Math.Min(processors, newHeight), BilinearByteRows);
            Color[] scaled = s_Destination;
            s_SourceBytes = null;
            s_Destination = null;
            if (failure == null)
                return scaled;
            Debug.LogError(kFailedText + failure.Message);
            return null;
        }

        // Runs body over the rows [0, rows) in `workers` shares of rows / workers each, the last
        // share (with the remainder) on the calling thread, the others on the kept worker threads
        // of the pool, and returns once every share is done: the first share's exception, or null.
        // A share is counted done even when it throws.
        public static Exception RunRanges(int rows, int workers, Action<RowRange> body)
        {
            if (workers < 2)
                workers = 1;
            int slice = rows / workers;
            return WorkerPool.Run(workers, share => body(new RowRange(slice * share, share == workers - 1 ? rows : slice * (share + 1))));
        }

        public static void NearestRows(RowRange range)
        {
            int width = s_DestinationWidth;
            for (int y = range.start; y < range.end && width > 0; ++y)
            {
                float rowStart = (int)(s_RatioY * y) * s_SourceWidth;
                for (int x = 0; x < width; ++x)
                    s_Destination[y * width + x] = s_Source[(int)(s_RatioX * x + rowStart)];
            }
        }

        // The shared state is read once into locals, and the columns every row samples (their
        // first index and fraction) once per share: the row loops then run on registers and
        // arrays, not on static fields. Each pixel takes LerpColorUnclamped's operations channel
        // by channel, in the same order, so that the values are the same.
        public static void BilinearRows(RowRange range)
        {
            int width = s_DestinationWidth;
            int sourceWidth = s_SourceWidth;
            float ratioX = s_RatioX, ratioY = s_RatioY;
            Color[] source = s_Source, destination = s_Destination;
            if (width <= 0 || range.start >= range.end)
                return;
            int[] columns = new int[width];
            float[] fractions = new float[width];
            for (int x = 0; x < width; ++x)
            {
                float xFloor = (float)Math.Floor(ratioX * x);
                fractions[x] = ratioX * x - xFloor;
                columns[x] = (int)xFloor;
            }
            for (int y = range.start; y < range.end; ++y)
            {
                float yFloor = (float)Math.Floor(ratioY * y);
                int lower = (int)yFloor * sourceWidth;
                int upper = ((int)yFloor + 1) * sourceWidth;
                float yFraction = ratioY * y - yFloor;
                int row = y * width;
                for (int x = 0; x < width; ++x)
                {
                    float t = fractions[x];
                    int low = lower + columns[x], high = upper + columns[x];
                    float lowR = source[low].r + (source[low + 1].r - source[low].r) * t;
                    float lowG = source[low].g + (source[low + 1].g - source[low].g) * t;
                    float lowB = source[low].b + (source[low + 1].b - source[low].b) * t;
                    float lowA = source[low].a + (source[low + 1].a - source[low].a) * t;
                    float highR = source[high].r + (source[high + 1].r - source[high].r) * t;
                    float highG = source[high].g + (source[high + 1].g - source[high].g) * t;
                    float highB = source[high].b + (source[high + 1].b - source[high].b) * t;
                    float highA = source[high].a + (source[high + 1].a - source[high].a) * t;
                    destination[row + x] = new Color(lowR + (highR - lowR) * yFraction,
                                                     lowG + (highG - lowG) * yFraction,
                                                     lowB + (highB - lowB) * yFraction,
                                                     lowA + (highA - lowA) * yFraction);
                }
            }
        }

        // BilinearRows over the byte source: the same operations on the same float values. A row
        // whose four neighbours all lie inside the source reads them through pointers, without a
        // bounds check per read, each neighbour as one 32-bit word whose bytes are its channels
        // (r lowest on a little-endian host), and writes the four channels through a float
        // pointer in place of building a Color; any other row (or a big-endian host) is read as
        // array elements, so that a neighbour outside raises as it would there.
        static unsafe void BilinearByteRows(RowRange range)
        {
            int width = s_DestinationWidth;
            int sourceWidth = s_SourceWidth;
            float ratioX = s_RatioX, ratioY = s_RatioY;
            Color32[] source = s_SourceBytes;
            Color[] destination = s_Destination;
            float[] quotients = s_ByteChannels;
            if (width <= 0 || range.start >= range.end)
                return;
            int[] columns = new int[width];
            float[] fractions = new float[width];
            for (int x = 0; x < width; ++x)
            {
                float xFloor = (float)Math.Floor(ratioX * x);
                fractions[x] = ratioX * x - xFloor;
                columns[x] = (int)xFloor;
            }
            int firstColumn = columns[0], lastColumn = columns[0];
            for (int x = 1; x < width; ++x)
            {
                firstColumn = Math.Min(firstColumn, columns[x]);
                lastColumn = Math.Max(lastColumn, columns[x]);
            }
            // Rows past the destination, or quotients that a byte does not index, fail as an
            // array read would.
            if (range.start < 0 || range.end > destination.Length / width || quotients.Length != 256)
                throw new IndexOutOfRangeException();
            fixed (Color32* sourceStart = source)
            fixed (float* q = quotients)
            fixed (Color* destinationStart = destination)
            fixed (int* columnStart = columns)
            fixed (float* fractionStart = fractions)
            {
                for (int y = range.start; y < range.end; ++y)
                {
                    float yFloor = (float)Math.Floor(ratioY * y);
                    int lower = (int)yFloor * sourceWidth;
                    int upper = ((int)yFloor + 1) * sourceWidth;
                    float yFraction = ratioY * y - yFloor;
                    int row = y * width;
                    if (!BitConverter.IsLittleEndian || lower < 0 || firstColumn < 0 || (long)upper + lastColumn + 1 >= source.Length)
                    {
                        CheckedByteRow(source, destination, quotients, columns, fractions, lower, upper, yFraction, row, width);
                        continue;
                    }
                    uint* lowRow = (uint*)(sourceStart + lower);
                    uint* highRow = (uint*)(sourceStart + upper);
                    float* into = (float*)(destinationStart + row);
                    for (int x = 0; x < width; ++x, into += 4)
                    {
                        float t = fractionStart[x];
                        int column = columnStart[x];
                        uint lowLeft = lowRow[column], lowRight = lowRow[column + 1];
                        uint highLeft = highRow[column], highRight = highRow[column + 1];
                        float lowLeftR = q[lowLeft & 255], highLeftR = q[highLeft & 255];
                        float lowR = lowLeftR + (q[lowRight & 255] - lowLeftR) * t, highR = highLeftR + (q[highRight & 255] - highLeftR) * t;
                        into[0] = lowR + (highR - lowR) * yFraction;
                        float lowLeftG = q[(lowLeft >> 8) & 255], highLeftG = q[(highLeft >> 8) & 255];
                        float lowG = lowLeftG + (q[(lowRight >> 8) & 255] - lowLeftG) * t, highG = highLeftG + (q[(highRight >> 8) & 255] - highLeftG) * t;
                        into[1] = lowG + (highG - lowG) * yFraction;
                        float lowLeftB = q[(lowLeft >> 16) & 255], highLeftB = q[(highLeft >> 16) & 255];
                        float lowB = lowLeftB + (q[(lowRight >> 16) & 255] - lowLeftB) * t, highB = highLeftB + (q[(highRight >> 16) & 255] - highLeftB) * t;
                        into[2] = lowB + (highB - lowB) * yFraction;
                        float lowLeftA = q[lowLeft >> 24], highLeftA = q[highLeft >> 24];
                        float lowA = lowLeftA + (q[lowRight >> 24] - lowLeftA) * t, highA = highLeftA + (q[highRight >> 24] - highLeftA) * t;
                        into[3] = lowA + (highA - lowA) * yFraction;
                    }
                }
            }
        }

        static void CheckedByteRow(Color32[] source, Color[] destination, float[] q, int[] columns, float[] fractions, int lower, int upper,
                                   float yFraction, int row, int width)
        {
            for (int x = 0; x < width; ++x)
            {
                float t = fractions[x];
                int low = lower + columns[x], high = upper + columns[x];
                Color32 lowLeft = source[low], lowRight = source[low + 1], highLeft = source[high], highRight = source[high + 1];
                float lowLeftR = q[lowLeft.r], lowLeftG = q[lowLeft.g], lowLeftB = q[lowLeft.b], lowLeftA = q[lowLeft.a];
                float highLeftR = q[highLeft.r], highLeftG = q[highLeft.g], highLeftB = q[highLeft.b], highLeftA = q[highLeft.a];
                float lowR = lowLeftR + (q[lowRight.r] - lowLeftR) * t;
                float lowG = lowLeftG + (q[lowRight.g] - lowLeftG) * t;
                float lowB = lowLeftB + (q[lowRight.b] - lowLeftB) * t;
                float lowA = lowLeftA + (q[lowRight.a] - lowLeftA) * t;
                float highR = highLeftR + (q[highRight.r] - highLeftR) * t;
                float highG = highLeftG + (q[highRight.g] - highLeftG) * t;
                float highB = highLeftB + (q[highRight.b] - highLeftB) * t;
                float highA = highLeftA + (q[highRight.a] - highLeftA) * t;
                destination[row + x] = new Color(lowR + (highR - lowR) * yFraction,
                                                 lowG + (highG - lowG) * yFraction,
                                                 lowB + (highB - lowB) * yFraction,
                                                 lowA + (highA - lowA) * yFraction);
            }
        }

        public static Color LerpColorUnclamped(Color a, Color b, float t)
        {
            return new Color(a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t);
        }
    }
}
