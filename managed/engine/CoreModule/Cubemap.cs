using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // A texture of six square faces. The constructors check the format; an unusable one leaves the
    // object without a native texture (the check has logged why).
    public partial class Cubemap : Texture
    {
        public Cubemap(int width, DefaultFormat format, TextureCreationFlags flags)
            : this(width, SystemInfo.GetGraphicsFormat(format), flags)
        {
        }

        public Cubemap(int width, GraphicsFormat format, TextureCreationFlags flags)
            : this(width, format, flags, GenerateAllMips)
        {
        }

        public Cubemap(int width, GraphicsFormat format, TextureCreationFlags flags, int mipCount)
        {
            if (!ValidateFormat(format, FormatUsage.Sample))
                return;
            Internal_Create(this, width, mipCount, format, flags, IntPtr.Zero);
        }

        public Cubemap(int width, TextureFormat textureFormat, int mipCount)
            : this(width, textureFormat, mipCount, IntPtr.Zero)
        {
        }

        public Cubemap(int width, TextureFormat textureFormat, bool mipChain, IntPtr nativeTex)
            : this(width, textureFormat, mipChain ? -1 : 1, nativeTex)
        {
        }

        public Cubemap(int width, TextureFormat textureFormat, bool mipChain)
            : this(width, textureFormat, mipChain ? -1 : 1, IntPtr.Zero)
        {
        }

        public Cubemap(int width, TextureFormat format, int mipCount, IntPtr nativeTex)
        {
            if (!ValidateFormat(format))
                return;
            GraphicsFormat graphicsFormat = GraphicsFormatUtility.GetGraphicsFormat(format, false);
            Internal_Create(this, width, mipCount, graphicsFormat, CreationFlags(mipCount, format), nativeTex);
        }

        static void Internal_Create(Cubemap mono, int size, int mipCount, GraphicsFormat format, TextureCreationFlags flags, IntPtr nativeTex)
        {
            if (!Internal_CreateImpl(mono, size, mipCount, format, flags, nativeTex))
                throw new VuzadException("Failed to create cubemap texture because of invalid parameters.");
        }
    }

    // An array of cubemaps of one size and format.
    public partial class CubemapArray : Texture
    {
        public CubemapArray(int width, int cubemapCount, DefaultFormat format, TextureCreationFlags flags)
            : this(width, cubemapCount, SystemInfo.GetGraphicsFormat(format), flags)
        {
        }

        public CubemapArray(int width, int cubemapCount, GraphicsFormat format, TextureCreationFlags flags)
            : this(width, cubemapCount, format, flags, GenerateAllMips)
        {
        }

        public CubemapArray(int width, int cubemapCount, GraphicsFormat format, TextureCreationFlags flags, int mipCount)
        {
            if (!ValidateFormat(format, FormatUsage.Sample))
                return;
            Internal_Create(this, width, cubemapCount, mipCount, format, flags);
        }

        public CubemapArray(int width, int cubemapCount, TextureFormat textureFormat, int mipCount, bool linear)
        {
            if (!ValidateFormat(textureFormat))
                return;
            GraphicsFormat graphicsFormat = GraphicsFormatUtility.GetGraphicsFormat(textureFormat, !linear);
            Internal_Create(this, width, cubemapCount, mipCount, graphicsFormat, CreationFlags(mipCount, textureFormat));
        }

        public CubemapArray(int width, int cubemapCount, TextureFormat textureFormat, bool mipChain, bool linear)
            : this(width, cubemapCount, textureFormat, mipChain ? -1 : 1, linear)
        {
        }

        public CubemapArray(int width, int cubemapCount, TextureFormat textureFormat, bool mipChain)
            : this(width, cubemapCount, textureFormat, mipChain, false)
        {
        }

        static void Internal_Create(CubemapArray mono, int size, int cubemapCount, int mipCount, GraphicsFormat format, TextureCreationFlags flags)
        {
            if (!Internal_CreateImpl(mono, size, cubemapCount, mipCount, format, flags))
                throw new VuzadException("Failed to create cubemap array texture because of invalid parameters.");
        }
    }
}
