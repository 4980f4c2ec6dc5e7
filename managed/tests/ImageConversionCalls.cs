using System;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the image-conversion calls with a null texture (this executable stands in
    // for the texture classes); each answers text that the native test compares.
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

        static string Text(byte[] bytes)
        {
            return bytes == null ? "null" : bytes.Length.ToString();
        }

        // Encoding a null texture answers null, without an exception, through every overload.
        public static string EncodeNull()
        {
            return Outcome(() => Text(ImageConversion.EncodeToPNG(null)) + " " + Text(ImageConversion.EncodeToJPG(null)) + " " +
                                 Text(ImageConversion.EncodeToJPG(null, 250)));
        }

        // Loading into a null texture raises ArgumentNullException for "tex", through both overloads.
        public static string LoadNull()
        {
            return Outcome(() => ImageConversion.LoadImage(null, new byte[] { 1 }).ToString()) + " " +
                   Outcome(() => ImageConversion.LoadImage(null, new byte[] { 1 }, true).ToString());
        }
    }
}
