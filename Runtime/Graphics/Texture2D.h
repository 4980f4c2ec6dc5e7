#pragma once
// The 2D texture asset: created from a size and a format, its pixels kept in a shared
// copy-on-write store while it is readable, its mip chain rebuilt on request, and its data sent
// to the device, padded or scaled where the device cannot take its size.
#include <cstdint>
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Graphics/Texture.h"

class GfxDevice;

class Texture2D : public Texture
{
    VZ_DECLARE_OBJECT_CLASS(Texture2D, Texture)
    VZ_DECLARE_OBJECT_SERIALIZE()

    enum CreationFlags : uint32_t
    {
        kMipChain = 0x1,
        kDontInitializePixels = 0x4,
        kKeepDeviceTexture = 0x8,
        kExternalTexture = 0x10,
        kUploadFlag8 = 0x20,
        kCrunchData = 0x40,
    };
    enum StateBits : uint8_t
    {
        kPowerOfTwo = 0x1,
        kSecondTextureInUse = 0x2,
    };

    // The largest width or height a texture is created or read with.
    static constexpr int32_t kMaxDimension = 16384;
    static constexpr bool IsSizeInRange(int32_t width, int32_t height)
    {
        return width >= 0 && height >= 0 && width <= kMaxDimension && height <= kMaxDimension;
    }

    // One image's level chain as the device receives it.
    struct UploadSource
    {
        const uint8_t* bytes;
        size_t size;
        int32_t width;
        int32_t height;
        uint32_t format;
        int32_t mipCount;
    };
    // The immediate upload of a prepared record: the top levels to skip left out (a 1 x 1 neutral
    // image when what is left cannot fit the device), the format in the colour space's member.
    // Sampler settings are the caller's.
    static void UploadImmediate(GfxDevice& device, const UploadSource& source, TextureID id, uint32_t uploadFlags, int32_t colorSpace,
                                int32_t levelsToSkip);
    // The record the device receives: the top levels to skip left out, or the 1 x 1 neutral image.
    static UploadSource PrepareUpload(const UploadSource& source, int32_t levelsToSkip);

    explicit Texture2D(MemLabelId label);
    ~Texture2D() override;

    // A registered texture made outside script creation: Reset, then AwakeFromLoad(mode).
    static Texture2D* NewTexture2D(AwakeFromLoadMode mode, MemLabelId label = kMemBaseObject);

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override;

    void ApplySettings() override;
    TextureID GetTextureID() const override;
    int32_t GetDataWidth() const override { return m_DataWidth; }
    int32_t GetDataHeight() const override { return m_DataHeight; }
    Vector2f GetTexelSize() const override;
    bool IsNPOTUsable() const override;
    bool CanReupload() const override;
    int32_t GetGLWidth() const override { return m_Width; }
    int32_t GetGLHeight() const override { return m_Height; }
    int32_t GetDimension() const override { return m_TextureDimension; }
    bool UploadFromPendingData() override;
    bool IsReadable() const override { return m_IsReadable; }
    bool GetIgnoreMasterTextureLimit() const override { return m_IgnoreMasterTextureLimit != 0; }
    void SetIgnoreMasterTextureLimit(bool ignore) override { m_IgnoreMasterTextureLimit = ignore ? 1 : 0; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    bool ExtractImage(ImageReference& image, int32_t mip) const override;
    void FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t levelsToSkip) override;

    // Validates and (re)creates the texture; true on success.
    virtual bool InitTexture(int32_t width, int32_t height, int32_t textureFormat, uint32_t flags, int32_t imageCount, int32_t mipCount,
                             void* nativeTexture = nullptr);
    bool InitTextureFromGraphicsFormat(int32_t width, int32_t height, uint32_t graphicsFormat, uint32_t flags, int32_t mipCount,
                                       void* nativeTexture = nullptr);
    virtual void UploadTexture();
    // Uploads an image the texture does not keep: only for a texture without CPU data whose
    // created size and format are the image's (false otherwise). An uploaded texture takes the
    // pixels in place unless the device forbids that; skip lets the master texture limit apply.
    virtual bool UploadImageDescription(const ImageReference& description, bool skip);
    virtual int32_t GetStoredTextureFormat() const { return m_TextureFormat == -1 ? 5 : m_TextureFormat; }
    virtual void UpdateImageData();
    virtual void UpdateImageDataDontTouchMipmap();
    virtual void RebuildMipMap();

    // Re-creates a readable texture at another size in an uncompressed format; the pixels are
    // discarded.
    bool Resize(int32_t width, int32_t height, int32_t format, bool mipChain);
    // Sends changed pixels to the device.
    void Apply(bool updateMipmaps, bool makeNoLongerReadable);
    // A view of one image and level for writing (the store made the texture's own first).
    bool GetWritableImageReference(ImageReference& view, int32_t image, int32_t mip);
    // Replaces the store; a new store must have the existing one's layout.
    bool SetSharedTextureData(SharedTextureData* data);
    const SharedTextureData* GetSharedTextureData() const { return m_TexData; }
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    uint8_t GetStateBits() const { return m_StateBits; }
    int32_t GetImageCount() const { return m_ImageCount; }
    int32_t GetImageDataSize() const { return m_ImageDataSize; }
    bool IsUnreloadable() const { return m_Unreloadable; }
    TextureID GetSecondTextureID() const { return m_SecondTexID; }
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    // A dynamic font's texture: its glyphs arrive as partial updates, on the device and in the CPU
    // copy (one flag per update path).
    void MarkAsDynamicFontTexture() { m_DynamicFontDeviceUpdates = m_DynamicFontCPUUpdates = true; }
    bool IsDynamicFontTexture() const { return m_DynamicFontDeviceUpdates && m_DynamicFontCPUUpdates; }
    // What Apply does when asked to make the texture no longer readable, without the upload.
    void MarkNoLongerReadable()
    {
        m_IsReadable = false;
        m_Unreloadable = true;
    }
    // Makes the pixel store the texture's own before its bytes are written.
    void UnshareTextureData()
    {
        m_DeviceHasCPUPixels = false;
        if (m_TexData != nullptr)
            SharedTextureData::Unshare(m_TexData);
    }

    // Pixel access of the CPU copy, image 0 unless one is named; nothing is uploaded (Apply sends
    // the changes). Failures are logged and answered false (white for the bilinear sample).
    bool CheckReadable() const;
    bool SetPixels(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBAf* colors, int32_t colorCount, int32_t mip, int32_t image);
    bool GetPixels(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image, ColorRGBAf* colors) const;
    bool GetPixels32Rect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t mip, int32_t image, ColorRGBA32* colors) const;
    ColorRGBAf GetPixelBilinear(int32_t image, float u, float v) const;
    // A whole level of image 0, block-compressed levels decoded.
    bool GetPixels32(int32_t mip, ColorRGBA32* buffer, int32_t bufferCount) const;
    bool SetPixels32(const ColorRGBA32* colors, int32_t count, int32_t mip);
    bool SetPixels32Block(int32_t x, int32_t y, int32_t width, int32_t height, const ColorRGBA32* colors, int32_t mip);
    // Reads a rectangle of the device's active render target into level 0 of the image at
    // (destX, destY); flags: low byte the device reads upside down, second byte rebuild the mips.
    bool ReadPixels(int32_t image, int32_t x, int32_t y, int32_t width, int32_t height, int32_t destX, int32_t destY, uint32_t flags);
    // Incremented by every writing pixel operation.
    int32_t GetUpdateCount() const { return m_UpdateCount; }
    // Marks the contents changed by a writer outside the texture (a command-buffer copy or blit).
    void IncrementUpdateCount() { ++m_UpdateCount; }
    // Texture streaming: the stored switch and priority, and the texture's index in the streaming
    // manager (-1 when not registered).
    bool GetStreamingMipmaps() const { return m_StreamingMipmaps; }
    void SetStreamingMipmaps(bool streaming) { m_StreamingMipmaps = streaming; }
    int32_t GetStreamingMipmapsPriority() const { return m_StreamingMipmapsPriority; }
    void SetStreamingMipmapsPriority(int32_t priority) { m_StreamingMipmapsPriority = priority; }
    int32_t GetStreamingSlot() const { return m_StreamingSlot; }
    void SetStreamingSlot(int32_t slot) { m_StreamingSlot = slot; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    // Reads the stored pixels (and their place in a resource file) for the header read before them,
    // and keeps the header only when they hold it; otherwise reports the texture and reads it as
    // empty.
    template<typename TransferFunction>
    void ReadImageData(TransferFunction& transfer, int32_t width, int32_t height, int32_t format, int32_t mipCount, int32_t imageSize,
                       int32_t imageCount, bool versionOneChain);
    // The size a dimension is kept at: whole blocks, and a power of two for a mip chain on a
    // device without full non-power-of-two support.
    int32_t RoundedSize(int32_t value, bool mipChain) const;
    void UpdatePowerOfTwoBit();
    // Drops the CPU copy (and, unless keepDeviceTexture, the device copy).
    void ReleaseData(bool keepDeviceTexture);
    void FreeCPUCopy();
    // Sends one prepared store to the device under the ID with its sampler settings.
    void UploadStore(const SharedTextureData& data, TextureID id, uint32_t uploadFlags, bool skipLevels);
    void UploadSourceToDevice(const UploadSource& source, TextureID id, uint32_t uploadFlags, bool skipLevels);
    // Hands a store's upload reference to the device, which drops it once the upload has read the
    // data (on a threaded device, after the render thread has run the upload).
    static void ReleaseUploadedStore(const SharedTextureData* store);
    // The levels of a store the device receives: those it holds (its mip count, as far as its
    // bytes reach), except on the OpenGL family without the capability that keeps them, where a
    // texture with mipmaps sends the full chain of the store's size, or its first level alone when
    // the store holds fewer levels than that.
    int32_t UploadMipCount(const SharedTextureData& data) const;

    int32_t m_TextureDimension = 0;
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_TextureFormat = -1;
    int32_t m_ImageDataSize = 0;
    int32_t m_ImageCount = 0;
    int32_t m_DataWidth = 0;
    int32_t m_DataHeight = 0;
    uint32_t m_CreationFlags = 0;
    uint8_t m_StateBits = kPowerOfTwo;
    bool m_IsReadable = true;
    bool m_StreamingMipmaps = false;
    int32_t m_StreamingMipmapsPriority = 0;
    bool m_Unreloadable = false;
    TextureID m_SecondTexID;
    int32_t m_StreamingSlot = -1;
    int32_t m_IgnoreMasterTextureLimit = 0;
    bool m_DynamicFontDeviceUpdates = false;
    bool m_DynamicFontCPUUpdates = false;
    int32_t m_UpdateCount = 0;
    // The device holds the CPU copy's pixels and its rebuilt mip chain as they are: set by a full
    // update (mip chain and upload), cleared by every way to the copy's bytes (a writable view,
    // the store made the texture's own, a new or dropped copy), so that an Apply with nothing
    // changed since sends nothing again.
    bool m_DeviceHasCPUPixels = false;

private:
    // The texture's graphics format as pixel writes and read-backs see it.
    uint32_t GetPixelGraphicsFormat() const;
    // The bytes and size of one level of one image.
    const uint8_t* LevelData(int32_t image, int32_t mip, int32_t& width, int32_t& height) const;
    // The level's bytes after the checks shared by the rectangle operations; null when a check failed
    // (logged) or the rectangle is empty (empty set, nothing logged).
    const uint8_t* AccessRectangle(int32_t width, int32_t height, int32_t mip, int32_t image, const char* verb, bool& empty, int32_t& levelWidth,
                                   int32_t& levelHeight) const;
};
