using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // A texture a camera can render into: described first, created on the device when first
    // rendered into; the pool of temporary render textures and the active render target.
    public partial class RenderTexture : Texture
    {
        public RenderTexture(RenderTextureDescriptor desc)
        {
            Internal_Create(this);
            descriptor = desc;
        }

        // A 2D render texture of the size with a depth buffer of that many bits.
        public RenderTexture(int width, int height, int depth, GraphicsFormat format)
        {
            Internal_Create(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            graphicsFormat = format;
            SetSRGBReadWrite(format == GraphicsFormat.R8G8B8A8_SRGB);
        }

        public RenderTextureDescriptor descriptor
        {
            get
            {
                RenderTextureDescriptor desc = new RenderTextureDescriptor();
                GetDescriptor_Injected(ref desc);
                return desc;
            }
            set { SetRenderTextureDescriptor_Injected(ref value); }
        }

        // The render texture drawing goes to; null for the back buffer.
        public static RenderTexture active
        {
            get { return GetActive(); }
            set { SetActive(value); }
        }

        public static RenderTexture GetTemporary(RenderTextureDescriptor desc)
        {
            desc.flags |= RenderTextureDescriptor.kFromScript;
            return GetTemporary_Internal_Injected(ref desc);
        }

        // A pooled 2D render texture, one sample, depth bits 0, 16 or 24.
        public static RenderTexture GetTemporary(int width, int height, int depthBuffer = 0, GraphicsFormat format = GraphicsFormat.R8G8B8A8_UNorm)
        {
            RenderTextureDescriptor desc = new RenderTextureDescriptor(width, height, format, depthBuffer);
            return GetTemporary(desc);
        }
    }

    // What a render texture is made of: 48 bytes that the engine copies as they are, so the field
    // order is the engine's.
    public struct RenderTextureDescriptor
    {
        // Flags the engine reads: mip map, automatic mips, sRGB, random write, from scripts,
        // vertical flip allowed, dynamic scaling, bound as a multisampled texture.
        internal const int kMipMap = 0x1;
        internal const int kAutoGenerateMips = 0x2;
        internal const int kSRGB = 0x4;
        internal const int kFromScript = 0x20;
        internal const int kAllowVerticalFlip = 0x80;

        public int width;
        public int height;
        public int msaaSamples;
        public int volumeDepth;
        public int mipCount;
        public GraphicsFormat graphicsFormat;
        // 0 no depth buffer, 1 up to 16 bits, 2 more.
        public int depthFormatCode;
        public int dimension;
        public int shadowSamplingMode;
        public int vrUsage;
        public int flags;
        public int memoryless;

        public RenderTextureDescriptor(int width, int height, GraphicsFormat format, int depthBufferBits)
        {
            this.width = width;
            this.height = height;
            msaaSamples = 1;
            volumeDepth = 1;
            mipCount = -1;
            graphicsFormat = format;
            depthFormatCode = depthBufferBits <= 0 ? 0 : depthBufferBits <= 16 ? 1 : 2;
            dimension = 2;
            shadowSamplingMode = 2;
            vrUsage = 0;
            flags = kAutoGenerateMips | kAllowVerticalFlip | (format == GraphicsFormat.R8G8B8A8_SRGB ? kSRGB : 0);
            memoryless = 0;
        }
    }
}
