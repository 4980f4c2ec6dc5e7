using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // A texture a camera can render into: described first, created on the device when first
    // rendered into; the pool of temporary render textures and the active render target. The
    // descriptor forms validate their descriptor and raise ArgumentException; the plain forms log
    // an unusable format and leave the object without a native texture.
    public partial class RenderTexture : Texture
    {
        // Creates no native texture: the base of wrappers whose native object exists already.
        protected internal RenderTexture()
        {
        }

        public RenderTexture(RenderTextureDescriptor desc)
        {
            ValidateRenderTextureDesc(desc);
            Internal_Create(this);
            SetRenderTextureDescriptor_Injected(ref desc);
        }

        public RenderTexture(RenderTexture textureToCopy)
        {
            if (textureToCopy == null)
                throw new ArgumentNullException("textureToCopy");
            ValidateRenderTextureDesc(textureToCopy.descriptor);
            Internal_Create(this);
            RenderTextureDescriptor desc = textureToCopy.descriptor;
            SetRenderTextureDescriptor_Injected(ref desc);
        }

        // A 2D render texture of the size with a depth buffer of that many bits.
        public RenderTexture(int width, int height, int depth, GraphicsFormat format)
        {
            if (!ValidateFormat(format, FormatUsage.Render))
                return;
            Internal_Create(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            graphicsFormat = format;
            SetSRGBReadWrite(GraphicsFormatUtility.IsSRGBFormat(format));
        }

        public RenderTexture(int width, int height, int depth, GraphicsFormat format, int mipCount)
        {
            if (!ValidateFormat(format, FormatUsage.Render))
                return;
            Internal_Create(this);
            this.width = width;
            this.height = height;
            this.depth = depth;
            graphicsFormat = format;
            descriptor = new RenderTextureDescriptor(width, height, format, depth, mipCount);
            SetSRGBReadWrite(GraphicsFormatUtility.IsSRGBFormat(format));
        }

        public RenderTexture(int width, int height, int depth, DefaultFormat format)
            : this(width, height, depth, SystemInfo.GetGraphicsFormat(format))
        {
        }

        public RenderTexture(int width, int height, int depth, RenderTextureFormat format, RenderTextureReadWrite readWrite)
            : this(width, height, depth, GetCompatibleFormat(format, readWrite))
        {
        }

        public RenderTexture(int width, int height, int depth, RenderTextureFormat format)
            : this(width, height, depth, GetCompatibleFormat(format, RenderTextureReadWrite.Default))
        {
        }

        public RenderTexture(int width, int height, int depth)
            : this(width, height, depth, GetCompatibleFormat(RenderTextureFormat.Default, RenderTextureReadWrite.Default))
        {
        }

        public RenderTexture(int width, int height, int depth, RenderTextureFormat format, int mipCount)
            : this(width, height, depth, GetCompatibleFormat(format, RenderTextureReadWrite.Default), mipCount)
        {
        }

        public RenderTextureFormat format
        {
            get { return GraphicsFormatUtility.GetRenderTextureFormat(graphicsFormat); }
        }

        public RenderTextureDescriptor descriptor
        {
            get
            {
                RenderTextureDescriptor desc = new RenderTextureDescriptor();
                GetDescriptor_Injected(ref desc);
                return desc;
            }
            set
            {
                ValidateRenderTextureDesc(value);
                SetRenderTextureDescriptor_Injected(ref value);
            }
        }

        // The render texture drawing goes to; null for the back buffer.
        public static RenderTexture active
        {
            get { return GetActive(); }
            set { SetActive(value); }
        }

        public static RenderTexture GetTemporary(RenderTextureDescriptor desc)
        {
            ValidateRenderTextureDesc(desc);
            desc.flags |= RenderTextureDescriptor.kFromScript;
            return GetTemporary_Internal_Injected(ref desc);
        }

        // A pooled 2D render texture: one sample and a full mip chain, depth bits 0, 16 or 24.
        public static RenderTexture GetTemporary(int width, int height, int depthBuffer, RenderTextureFormat format)
        {
            RenderTextureDescriptor desc = new RenderTextureDescriptor(width, height, GetCompatibleFormat(format, RenderTextureReadWrite.Default), depthBuffer);
            desc.mipCount = -1;
            desc.msaaSamples = 1;
            desc.memoryless = 0;
            desc.vrUsage = 0;
            desc.flags &= ~RenderTextureDescriptor.kDynamicallyScalable;
            return GetTemporary(desc);
        }

        // The first rule broken raises ArgumentException naming the descriptor's field.
        static void ValidateRenderTextureDesc(RenderTextureDescriptor desc)
        {
            if (!SystemInfo.IsFormatSupported(desc.graphicsFormat, FormatUsage.Render))
                throw new ArgumentException("RenderTextureDesc graphicsFormat must be a supported GraphicsFormat. " + desc.graphicsFormat +
                                            " is not supported.", "desc.graphicsFormat");
            if (desc.width <= 0)
                throw new ArgumentException("RenderTextureDesc width must be greater than zero.", "desc.width");
            if (desc.height <= 0)
                throw new ArgumentException("RenderTextureDesc height must be greater than zero.", "desc.height");
            if (desc.volumeDepth <= 0)
                throw new ArgumentException("RenderTextureDesc volumeDepth must be greater than zero.", "desc.volumeDepth");
            if (desc.msaaSamples != 1 && desc.msaaSamples != 2 && desc.msaaSamples != 4 && desc.msaaSamples != 8)
                throw new ArgumentException("RenderTextureDesc msaaSamples must be 1, 2, 4, or 8.", "desc.msaaSamples");
            int depthBits = desc.depthBufferBits;
            if (depthBits != 0 && depthBits != 16 && depthBits != 24)
                throw new ArgumentException("RenderTextureDesc depthBufferBits must be 0, 16, or 24.", "desc.depthBufferBits");
        }

        // The device's format for the legacy format: the requested one where it renders, else its
        // fallback, with a warning.
        internal static GraphicsFormat GetCompatibleFormat(RenderTextureFormat renderTextureFormat, RenderTextureReadWrite readWrite)
        {
            GraphicsFormat requested = GraphicsFormatUtility.GetGraphicsFormat(renderTextureFormat, readWrite);
            GraphicsFormat compatible = SystemInfo.GetCompatibleFormat(requested, FormatUsage.Render);
            if (requested == compatible)
                return requested;
            Debug.LogWarning(String.Format("'{0}' is not supported. Render textures fall back to the {1} format on this platform.", requested,
                                           compatible));
            return compatible;
        }
    }

    // What a render texture is made of: 48 bytes that the engine copies as they are, so the field
    // order is the engine's.
    public struct RenderTextureDescriptor
    {
        // Flags the engine reads: mip map, automatic mips, sRGB, random write, from scripts,
        // vertical flip allowed, dynamic scaling.
        internal const int kMipMap = 0x1;
        internal const int kAutoGenerateMips = 0x2;
        internal const int kSRGB = 0x4;
        internal const int kFromScript = 0x20;
        internal const int kAllowVerticalFlip = 0x80;
        internal const int kDynamicallyScalable = 0x400;

        // The depth bits of each depth class.
        static readonly int[] s_DepthFormatBits = new int[] {0, 16, 24};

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
            : this(width, height, format, depthBufferBits, -1)
        {
        }

        public RenderTextureDescriptor(int width, int height, GraphicsFormat format, int depthBufferBits, int mipCount)
        {
            this = default(RenderTextureDescriptor);
            flags = kAutoGenerateMips | kAllowVerticalFlip;
            this.width = width;
            this.height = height;
            msaaSamples = 1;
            volumeDepth = 1;
            graphicsFormat = format;
            if (GraphicsFormatUtility.IsSRGBFormat(format))
                flags |= kSRGB;
            else
                flags &= ~kSRGB;
            depthFormatCode = depthBufferBits <= 0 ? 0 : depthBufferBits <= 16 ? 1 : 2;
            this.mipCount = mipCount;
            dimension = 2;
            shadowSamplingMode = 2;
            vrUsage = 0;
            memoryless = 0;
        }

        // 0, 16 or 24: the bits of the depth class; a class outside the table raises
        // IndexOutOfRangeException.
        public int depthBufferBits
        {
            get { return s_DepthFormatBits[depthFormatCode]; }
            set { depthFormatCode = value <= 0 ? 0 : value <= 16 ? 1 : 2; }
        }
    }
}
