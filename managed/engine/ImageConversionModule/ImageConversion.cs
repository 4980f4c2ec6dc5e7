namespace VuzadEngine
{
    // Encodes readable textures as PNG or JPEG file bytes, and loads PNG or JPEG bytes into a
    // texture (bytes that do not decode leave an 8 x 8 error picture).
    public partial class ImageConversion
    {
        public static byte[] EncodeToJPG(Texture2D tex)
        {
            return EncodeToJPG(tex, 75);
        }

        public static bool LoadImage(Texture2D tex, byte[] data)
        {
            return LoadImage(tex, data, false);
        }
    }
}
