using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // The texture-asset formats, as the engine numbers them.
    public enum TextureFormat
    {
        Alpha8 = 1,
        RGBA32 = 4,
        BGRA32 = 14,
    }

    // The render-texture formats, as the engine numbers them; Default and DefaultHDR are the
    // device's own colour formats.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Default = 7,
        DefaultHDR = 9,
    }

    public enum FilterMode
    {
        Point = 0,
        Bilinear = 1,
        Trilinear = 2,
    }

    public enum TextureWrapMode
    {
        Repeat = 0,
        Clamp = 1,
        Mirror = 2,
        MirrorOnce = 3,
    }

    // How a render texture's colours are read and written: by the project's colour space, linear
    // or sRGB.
    public enum RenderTextureReadWrite
    {
        Default = 0,
        Linear = 1,
        sRGB = 2,
    }

    // A texture asset.
    public partial class Texture : Object
    {
        // The mip count that asks for the whole chain.
        public static readonly int GenerateAllMips = -1;

        protected Texture()
        {
        }

        // Whether the device can use the format so; an unusable one is logged.
        internal bool ValidateFormat(Experimental.Rendering.GraphicsFormat format, Experimental.Rendering.FormatUsage usage)
        {
            if (SystemInfo.IsFormatSupported(format, usage))
                return true;
            Debug.LogError(String.Format("Texture creation failed. '{0}' is not supported for {1} usage on this platform.", format, usage), this);
            return false;
        }

        // Whether the device can sample the format; a compressed one it cannot is decompressed, with
        // a warning.
        internal bool ValidateFormat(TextureFormat format)
        {
            if (SystemInfo.SupportsTextureFormatNative(format))
                return true;
            if (Experimental.Rendering.GraphicsFormatUtility.IsCompressedTextureFormat(format))
            {
                Debug.LogWarning(String.Format("'{0}' is not supported on this platform. Decompressing texture.", format), this);
                return true;
            }
            Debug.LogError(String.Format("Texture creation failed. '{0}' is not supported on this platform.", format), this);
            return false;
        }
    }

    public partial class Texture2D : Texture
    {
    }

    public partial class Texture3D : Texture
    {
    }

    public partial class Texture2DArray : Texture
    {
    }
}
