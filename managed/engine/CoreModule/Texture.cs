using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // The texture-asset formats, as the engine numbers them.
    public enum TextureFormat
    {
        Alpha8 = 1,
        ARGB4444 = 2,
        RGB24 = 3,
        RGBA32 = 4,
        ARGB32 = 5,
        RGB565 = 7,
        R16 = 9,
        DXT1 = 10,
        DXT5 = 12,
        RGBA4444 = 13,
        BGRA32 = 14,
        RHalf = 15,
        RGHalf = 16,
        RGBAHalf = 17,
        RFloat = 18,
        RGFloat = 19,
        RGBAFloat = 20,
        YUY2 = 21,
        RGB9e5Float = 22,
        BC6H = 24,
        BC7 = 25,
        BC4 = 26,
        BC5 = 27,
        DXT1Crunched = 28,
        DXT5Crunched = 29,
        PVRTC_RGB2 = 30,
        PVRTC_RGBA2 = 31,
        PVRTC_RGB4 = 32,
        PVRTC_RGBA4 = 33,
        ETC_RGB4 = 34,
        EAC_R = 41,
        EAC_R_SIGNED = 42,
        EAC_RG = 43,
        EAC_RG_SIGNED = 44,
        ETC2_RGB = 45,
        ETC2_RGBA1 = 46,
        ETC2_RGBA8 = 47,
        ASTC_4x4 = 48,
        ASTC_5x5 = 49,
        ASTC_6x6 = 50,
        ASTC_8x8 = 51,
        ASTC_10x10 = 52,
        ASTC_12x12 = 53,
        RG16 = 62,
        R8 = 63,
        ETC_RGB4Crunched = 64,
        ETC2_RGBA8Crunched = 65,
        ASTC_HDR_4x4 = 66,
        ASTC_HDR_5x5 = 67,
        ASTC_HDR_6x6 = 68,
        ASTC_HDR_8x8 = 69,
        ASTC_HDR_10x10 = 70,
        ASTC_HDR_12x12 = 71,
    }

    // The render-texture formats, as the engine numbers them; Default and DefaultHDR are the
    // device's own colour formats.
    public enum RenderTextureFormat
    {
        ARGB32 = 0,
        Depth = 1,
        ARGBHalf = 2,
        Shadowmap = 3,
        RGB565 = 4,
        ARGB4444 = 5,
        ARGB1555 = 6,
        Default = 7,
        ARGB2101010 = 8,
        DefaultHDR = 9,
        ARGB64 = 10,
        ARGBFloat = 11,
        RGFloat = 12,
        RGHalf = 13,
        RFloat = 14,
        RHalf = 15,
        R8 = 16,
        ARGBInt = 17,
        RGInt = 18,
        RInt = 19,
        BGRA32 = 20,
        RGB111110Float = 22,
        RG32 = 23,
        RGBAUShort = 24,
        RG16 = 25,
        R16 = 28,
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

        // The size of the texture's data; render textures answer their own.
        public virtual int width
        {
            get { return GetDataWidth(); }
            set { throw new NotImplementedException(); }
        }

        public virtual int height
        {
            get { return GetDataHeight(); }
            set { throw new NotImplementedException(); }
        }

        public Vector2 texelSize
        {
            get
            {
                Vector2 ret = default(Vector2);
                get_texelSize_Injected(ref ret);
                return ret;
            }
        }

        // Whether the device can use the format so; an unusable one is logged.
        internal bool ValidateFormat(GraphicsFormat format, FormatUsage usage)
        {
            if (SystemInfo.IsFormatSupported(format, usage))
                return true;
            Debug.LogError(String.Format("Texture creation failed. '{0}' is not supported for {1} usage on this platform.", format, usage), this);
            return false;
        }

        // Whether the device can sample the format; a compressed one it cannot is decompressed, with
        // a warning. A value that is no texture format raises ArgumentException.
        internal bool ValidateFormat(TextureFormat format)
        {
            if (SystemInfo.SupportsTextureFormat(format))
                return true;
            if (GraphicsFormatUtility.IsCompressedTextureFormat(format))
            {
                Debug.LogWarning(String.Format("'{0}' is not supported on this platform. Decompressing texture.", format), this);
                return true;
            }
            Debug.LogError(String.Format("Texture creation failed. '{0}' is not supported on this platform.", format), this);
            return false;
        }

        // The creation flags of a chain of mipCount levels made from a texture format.
        internal static TextureCreationFlags CreationFlags(int mipCount, TextureFormat format)
        {
            TextureCreationFlags flags = mipCount != 1 ? TextureCreationFlags.MipChain : TextureCreationFlags.None;
            if (GraphicsFormatUtility.IsFlaggedFormat(format))
                flags |= TextureCreationFlags.Crunch;
            return flags;
        }

        // The error of pixel access to a texture without a CPU copy.
        internal static VuzadException CreateNonReadableException(Texture texture)
        {
            return new VuzadException(String.Format(
                "Texture '{0}' is not readable, the texture memory can not be accessed from scripts. You can make the texture readable in the Texture Import Settings.",
                texture.name));
        }
    }
}
