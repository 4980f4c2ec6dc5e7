using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the image-conversion and Texture2D pixel calls; each answers text that the
    // native test compares.
    public static class ImageConversionCalls
    {
        static string Outcome(Func<string> call)
        {
            try
            {
                return call();
            }
            catch (Exception exception)
            {
                return exception.GetType().FullName + "|" + exception.Message;
            }
        }

        static bool Same(byte[] a, byte[] b)
        {
            if (a == null || b == null || a.Length != b.Length)
                return false;
            for (int i = 0; i < a.Length; ++i)
                if (a[i] != b[i])
                    return false;
            return true;
        }

        // The one-argument JPEG overload encodes at quality 75.
        public static string JpegDefaultQuality(Texture2D texture)
        {
            byte[] plain = ImageConversion.EncodeToJPG(texture);
            return Same(plain, ImageConversion.EncodeToJPG(texture, 75)) + " " + Same(plain, ImageConversion.EncodeToJPG(texture, 10));
        }

        public static string EncodePng(Texture2D texture)
        {
            return Outcome(() => {
                byte[] bytes = ImageConversion.EncodeToPNG(texture);
                return bytes == null ? "null" : bytes.Length > 8 && bytes[1] == (byte)'P' ? "png" : "bytes";
            });
        }

        public static string LoadNull()
        {
            return Outcome(() => ImageConversion.LoadImage(null, new byte[] { 1 }).ToString());
        }

        public static string LoadGif(Texture2D texture)
        {
            return Outcome(() => ImageConversion.LoadImage(texture, new byte[] { 0x47, 0x49, 0x46 }) + " " + texture.GetPixels32(0).Length);
        }
    }
}
