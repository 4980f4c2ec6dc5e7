using System;
using VuzadEngine.Experimental.Rendering;

namespace VuzadEngine
{
    // A 2D texture with an optional CPU copy of its pixels: scripts read and write the copy, then
    // upload it with Apply. Pixel access without the copy raises before the engine is called.
    public partial class Texture2D : Texture
    {
        public Texture2D(int width, int height)
            : this(width, height, TextureFormat.RGBA32, GenerateAllMips, false, IntPtr.Zero)
        {
        }

        public Texture2D(int width, int height, TextureFormat textureFormat, bool mipChain)
            : this(width, height, textureFormat, mipChain ? -1 : 1, false, IntPtr.Zero)
        {
        }

        public Texture2D(int width, int height, TextureFormat textureFormat, bool mipChain, bool linear)
            : this(width, height, textureFormat, mipChain ? -1 : 1, linear, IntPtr.Zero)
        {
        }

        // A native handle of 0 makes the engine create its own GPU texture.
        public Texture2D(int width, int height, TextureFormat textureFormat, int mipCount, bool linear, IntPtr nativeTex)
        {
            if (!ValidateFormat(textureFormat))
                return;
            GraphicsFormat format = GraphicsFormatUtility.GetGraphicsFormat(textureFormat, !linear);
            Internal_Create(this, width, height, mipCount, format, CreationFlags(mipCount, textureFormat), nativeTex);
        }

        static void Internal_Create(Texture2D mono, int w, int h, int mipCount, GraphicsFormat format, TextureCreationFlags flags, IntPtr nativeTex)
        {
            if (!Internal_CreateImpl(mono, w, h, mipCount, format, flags, nativeTex))
                throw new VuzadException("Failed to create texture because of invalid parameters.");
        }

        void CheckReadable()
        {
            if (!get_isReadable())
                throw CreateNonReadableException(this);
        }

        public void Apply(bool updateMipmaps, bool makeNoLongerReadable)
        {
            CheckReadable();
            ApplyImpl(updateMipmaps, makeNoLongerReadable);
        }

        public void Apply()
        {
            Apply(true, false);
        }

        public bool Resize(int width, int height)
        {
            CheckReadable();
            return ResizeImpl(width, height);
        }

        public void ReadPixels(Rect source, int destX, int destY, bool recalculateMipMaps)
        {
            CheckReadable();
            ReadPixelsImpl_Injected(ref source, destX, destY, recalculateMipMaps);
        }

        public void ReadPixels(Rect source, int destX, int destY)
        {
            ReadPixels(source, destX, destY, true);
        }

        public Color GetPixelBilinear(float u, float v)
        {
            CheckReadable();
            Color ret = default(Color);
            GetPixelBilinearImpl_Injected(0, u, v, ref ret);
            return ret;
        }

        public void SetPixels(int x, int y, int blockWidth, int blockHeight, Color[] colors, int miplevel)
        {
            CheckReadable();
            SetPixelsImpl(x, y, blockWidth, blockHeight, colors, miplevel, 0);
        }

        // Always the whole of mip 0, whatever the array's length; the engine checks the length.
        public void SetPixels(Color[] colors)
        {
            SetPixels(0, 0, width, height, colors, 0);
        }

        // The engine checks readability of the 32-bit and Color reads and writes below.
        public void SetPixels32(Color32[] colors, int miplevel)
        {
            SetAllPixels32(colors, miplevel);
        }

        public void SetPixels32(int x, int y, int blockWidth, int blockHeight, Color32[] colors, int miplevel)
        {
            SetBlockOfPixels32(x, y, blockWidth, blockHeight, colors, miplevel);
        }

        public Color[] GetPixels(int x, int y, int blockWidth, int blockHeight)
        {
            return GetPixels(x, y, blockWidth, blockHeight, 0);
        }

        // The whole of a mip level: each side shifted by the level, at least 1.
        public Color[] GetPixels(int miplevel)
        {
            int w = Math.Max(width >> miplevel, 1);
            int h = Math.Max(height >> miplevel, 1);
            return GetPixels(0, 0, w, h, miplevel);
        }

        public Color[] GetPixels()
        {
            return GetPixels(0);
        }

        public Color32[] GetPixels32()
        {
            return GetPixels32(0);
        }
    }

    // Slices of one size and format, sampled as one texture.
    public partial class Texture2DArray : Texture
    {
        public Texture2DArray(int width, int height, int depth, DefaultFormat format, TextureCreationFlags flags)
            : this(width, height, depth, SystemInfo.GetGraphicsFormat(format), flags)
        {
        }

        public Texture2DArray(int width, int height, int depth, GraphicsFormat format, TextureCreationFlags flags)
            : this(width, height, depth, format, flags, GenerateAllMips)
        {
        }

        public Texture2DArray(int width, int height, int depth, GraphicsFormat format, TextureCreationFlags flags, int mipCount)
        {
            if (!ValidateFormat(format, FormatUsage.Sample))
                return;
            Internal_Create(this, width, height, depth, mipCount, format, flags);
        }

        public Texture2DArray(int width, int height, int depth, TextureFormat textureFormat, int mipCount, bool linear)
        {
            if (!ValidateFormat(textureFormat))
                return;
            GraphicsFormat format = GraphicsFormatUtility.GetGraphicsFormat(textureFormat, !linear);
            Internal_Create(this, width, height, depth, mipCount, format, CreationFlags(mipCount, textureFormat));
        }

        public Texture2DArray(int width, int height, int depth, TextureFormat textureFormat, bool mipChain, bool linear)
            : this(width, height, depth, textureFormat, mipChain ? -1 : 1, linear)
        {
        }

        public Texture2DArray(int width, int height, int depth, TextureFormat textureFormat, bool mipChain)
            : this(width, height, depth, textureFormat, mipChain ? -1 : 1, false)
        {
        }

        static void Internal_Create(Texture2DArray mono, int w, int h, int d, int mipCount, GraphicsFormat format, TextureCreationFlags flags)
        {
            if (!Internal_CreateImpl(mono, w, h, d, mipCount, format, flags))
                throw new VuzadException("Failed to create 2D array texture because of invalid parameters.");
        }
    }

    // A texture of width x height x depth texels.
    public partial class Texture3D : Texture
    {
        public Texture3D(int width, int height, int depth, DefaultFormat format, TextureCreationFlags flags)
            : this(width, height, depth, SystemInfo.GetGraphicsFormat(format), flags)
        {
        }

        public Texture3D(int width, int height, int depth, GraphicsFormat format, TextureCreationFlags flags)
            : this(width, height, depth, format, flags, GenerateAllMips)
        {
        }

        public Texture3D(int width, int height, int depth, GraphicsFormat format, TextureCreationFlags flags, int mipCount)
        {
            if (!ValidateFormat(format, FormatUsage.Sample))
                return;
            Internal_Create(this, width, height, depth, mipCount, format, flags);
        }

        // Never sRGB, whatever the format.
        public Texture3D(int width, int height, int depth, TextureFormat textureFormat, int mipCount)
        {
            if (!ValidateFormat(textureFormat))
                return;
            GraphicsFormat format = GraphicsFormatUtility.GetGraphicsFormat(textureFormat, false);
            Internal_Create(this, width, height, depth, mipCount, format, CreationFlags(mipCount, textureFormat));
        }

        public Texture3D(int width, int height, int depth, TextureFormat textureFormat, bool mipChain)
            : this(width, height, depth, textureFormat, mipChain ? -1 : 1)
        {
        }

        static void Internal_Create(Texture3D mono, int w, int h, int d, int mipCount, GraphicsFormat format, TextureCreationFlags flags)
        {
            if (!Internal_CreateImpl(mono, w, h, d, mipCount, format, flags))
                throw new VuzadException("Failed to create texture because of invalid parameters.");
        }
    }
}
