using VuzadEngine;

namespace PictureBook
{
    // The picture size a PNG's header states, read before anything is decoded, so that stored
    // pictures beyond a size cap are refused without allocating their pixels.
    public static class PngHeader
    {
        static readonly byte[] s_Signature = { 137, 80, 78, 71, 13, 10, 26, 10 };
        const int kWidthOffset = 16;
        const int kHeaderEnd = 24;

        // The width and height of the first chunk, which a PNG must begin with (IHDR); false for
        // anything else.
        public static bool TryReadSize(byte[] bytes, out int width, out int height)
        {
            width = 0;
            height = 0;
            if (bytes == null || bytes.Length < kHeaderEnd)
                return false;
            for (int i = 0; i < s_Signature.Length; ++i)
                if (bytes[i] != s_Signature[i])
                    return false;
            if (bytes[12] != 'I' || bytes[13] != 'H' || bytes[14] != 'D' || bytes[15] != 'R')
                return false;
            long w = ReadBigEndian(bytes, kWidthOffset);
            long h = ReadBigEndian(bytes, kWidthOffset + 4);
            if (w <= 0 || h <= 0 || w > int.MaxValue || h > int.MaxValue)
                return false;
            width = (int)w;
            height = (int)h;
            return true;
        }

        // Loads a PNG of at most maxPixels pixels into the texture; false, with the texture not
        // decoded into, for anything else, and false when the decoding left the error picture
        // in place of the stated size.
        public static bool LoadWithin(Texture2D texture, byte[] bytes, long maxPixels)
        {
            int width, height;
            if (!TryReadSize(bytes, out width, out height) || (long)width * height > maxPixels)
                return false;
            return ImageConversion.LoadImage(texture, bytes) && texture.width == width && texture.height == height;
        }

        static long ReadBigEndian(byte[] bytes, int at)
        {
            return ((long)bytes[at] << 24) | ((long)bytes[at + 1] << 16) | ((long)bytes[at + 2] << 8) | bytes[at + 3];
        }
    }
}
