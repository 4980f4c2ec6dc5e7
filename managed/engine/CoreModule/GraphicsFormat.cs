namespace VuzadEngine.Experimental.Rendering
{
    // The GPU pixel formats, numbered as the engine's format table (0 to 150).
    public enum GraphicsFormat
    {
        None = 0,
        R8G8B8A8_SRGB = 4,
        R8G8B8A8_UNorm = 8,
    }

    // What a format is asked to do on the device.
    public enum FormatUsage
    {
        Sample = 0,
        Render = 4,
        Blend = 5,
        GetPixels = 6,
        SetPixels = 7,
        SetPixels32 = 8,
        ReadPixels = 9,
        LoadStore = 10,
        MSAA2x = 11,
        MSAA4x = 12,
        MSAA8x = 13,
    }

    // The kinds of default format the device chooses.
    public enum DefaultFormat
    {
        LDR = 0,
        HDR = 1,
    }

    [System.Flags]
    public enum TextureCreationFlags
    {
        None = 0,
        MipChain = 1,
        Crunch = 64,
    }

    // Conversions between the texture, render-texture and graphics formats.
    public static partial class GraphicsFormatUtility
    {
        public static GraphicsFormat GetGraphicsFormat(TextureFormat format, bool isSRGB)
        {
            return GetGraphicsFormat_Native_TextureFormat(format, isSRGB);
        }

        public static GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, bool isSRGB)
        {
            return GetGraphicsFormat_Native_RenderTextureFormat(format, isSRGB);
        }

        // Default follows the active colour space (read first, whatever readWrite is); otherwise sRGB
        // only for sRGB.
        public static GraphicsFormat GetGraphicsFormat(RenderTextureFormat format, RenderTextureReadWrite readWrite)
        {
            bool linearColorSpace = QualitySettings.activeColorSpace == ColorSpace.Linear;
            bool isSRGB = readWrite == RenderTextureReadWrite.Default ? linearColorSpace : readWrite == RenderTextureReadWrite.sRGB;
            return GetGraphicsFormat_Native_RenderTextureFormat(format, isSRGB);
        }

        // No texture format of this engine carries a format flag.
        public static bool IsFlaggedFormat(TextureFormat format)
        {
            return false;
        }
    }
}
