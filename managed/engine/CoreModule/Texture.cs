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

    // A texture asset.
    public partial class Texture : Object
    {
    }

    public partial class Texture2D : Texture
    {
    }

    public partial class Cubemap : Texture
    {
    }

    public partial class CubemapArray : Texture
    {
    }

    public partial class Texture3D : Texture
    {
    }

    public partial class Texture2DArray : Texture
    {
    }

    // A texture a camera can render into.
    public partial class RenderTexture : Texture
    {
    }

    // What a render texture is made of: 48 bytes that the engine copies as they are, so the field
    // order is the engine's.
    public struct RenderTextureDescriptor
    {
        public int width;
        public int height;
        public int msaaSamples;
        public int volumeDepth;
        public int mipCount;
        public Experimental.Rendering.GraphicsFormat graphicsFormat;
        // 0 no depth buffer, 1 up to 16 bits, 2 more.
        public int depthFormatCode;
        public int dimension;
        public int shadowSamplingMode;
        // Bit 0 mip map, bit 2 sRGB read/write, bit 10 dynamic scaling, bit 11 bound as a
        // multisampled texture.
        public int flags;
        // Copied by the engine without being read here.
#pragma warning disable 0169
        int m_Reserved36;
        int m_Reserved44;
#pragma warning restore 0169
    }
}
