using System;
using System.Reflection;
using VuzadEngine;

namespace ScriptingTests
{
    // Managed callers of the image-conversion calls; each answers text that the native test
    // compares. This assembly declares a Texture2D of its own (ResourceCalls.cs), so the engine's
    // overloads are reached by reflection, with the texture passed as it came.
    public static class ImageConversionCalls
    {
        static readonly Type s_Texture = typeof(ImageConversion).GetMethod("EncodeToPNG").GetParameters()[0].ParameterType;

        static object Call(string name, Type[] types, params object[] arguments)
        {
            try
            {
                return typeof(ImageConversion).GetMethod(name, types).Invoke(null, arguments);
            }
            catch (TargetInvocationException exception)
            {
                throw exception.InnerException;
            }
        }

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
        public static string JpegDefaultQuality(object texture)
        {
            byte[] plain = (byte[])Call("EncodeToJPG", new Type[] { s_Texture }, texture);
            byte[] at75 = (byte[])Call("EncodeToJPG", new Type[] { s_Texture, typeof(int) }, texture, 75);
            byte[] at10 = (byte[])Call("EncodeToJPG", new Type[] { s_Texture, typeof(int) }, texture, 10);
            return Same(plain, at75) + " " + Same(plain, at10);
        }

        public static string EncodePng(object texture)
        {
            return Outcome(() => {
                byte[] bytes = (byte[])Call("EncodeToPNG", new Type[] { s_Texture }, texture);
                return bytes == null ? "null" : bytes.Length > 8 && bytes[1] == (byte)'P' ? "png" : "bytes";
            });
        }

        public static string LoadNull()
        {
            return Outcome(() => Call("LoadImage", new Type[] { s_Texture, typeof(byte[]) }, null, new byte[] { 1 }).ToString());
        }

        public static string LoadGif(object texture)
        {
            return Outcome(() => Call("LoadImage", new Type[] { s_Texture, typeof(byte[]) }, texture, new byte[] { 0x47, 0x49, 0x46 }).ToString());
        }
    }
}
