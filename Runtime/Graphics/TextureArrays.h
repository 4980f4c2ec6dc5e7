#pragma once
// Textures that hold more than one 2D image per mip level: the volume texture (depth slices
// filtered in three dimensions), the 2D texture array (slices addressed by index) and the cubemap
// array (cubemaps of six faces each). Each owns one plain pixel buffer, element after element,
// every element holding its mip levels from the largest down (a volume holds whole levels, each
// with all its slices).
#include <cstdint>
#include "Runtime/Graphics/Texture.h"

class GfxDevice;

// What the three kinds share: the buffer, its sizes, the upload and the stored fields. Not a class
// of the type registry: each kind registers with the texture base as its base.
class TextureElementBase : public Texture
{
public:
    // Not declared as an object class, so the base is named here: its Teardown, Reset and
    // AwakeFromLoad must reach the texture base's.
    typedef Texture Super;

    // Bounds of the sides, the depth and the cubemap count far above any device's, within which
    // the size sums and the face count (count times 6) cannot overflow.
    static constexpr int32_t kMaxStoredSize = 1 << 16;

    explicit TextureElementBase(MemLabelId label)
        : Texture(label)
    {
    }
    ~TextureElementBase() override;

    void Teardown() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;
    size_t GetExtraMemorySize() const override { return static_cast<size_t>(m_DataSize); }
    bool CanReupload() const override { return m_Data != nullptr || m_IsReadable; }
    int32_t GetGLWidth() const override { return m_Width; }
    int32_t GetGLHeight() const override { return m_Height; }
    bool IsReadable() const override { return m_IsReadable; }
    void UnloadFromGfxDevice(bool forceUnloadAll) override;
    void UploadToGfxDevice() override;
    // Element 0, mip 0 blitted into the caller's image; false without pixels.
    bool ExtractImage(ImageReference& image, int32_t mip) const override;
    void FillAsyncUploadDesc(AsyncTextureUploadJob& job, int32_t levelsToSkip) override;

    // Rebuilds the mip levels when asked, then uploads.
    void Apply(bool updateMipmaps);
    void SetIsReadable(bool readable) { m_IsReadable = readable; }
    uint32_t GetFormat() const { return m_Format; }
    int32_t GetDepth() const { return m_Depth; }
    const uint8_t* GetPixelData() const { return m_Data; }
    uint8_t* GetWritablePixelData() { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    // One slice (2D arrays) or one face (cubemap arrays) with its mips; 0 for a volume.
    uint64_t GetUnitSize() const { return m_UnitSize; }
    // The number of 2D elements the buffer holds: slices, or cubemaps times six; 1 for a volume.
    virtual int32_t GetElementCount() const = 0;

protected:
    // The mip count and sizes of a request that passed the kind's own checks (depth: slices or
    // faces); false when the whole buffer reaches 2 GB.
    static bool ComputeSizes(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t requestedMips, bool volume,
                             int32_t& mipCount, uint64_t& dataSize, uint64_t& unitSize);
    // Stores the new layout and a new buffer filled with the kind's byte; the old buffer and device
    // texture go. False (nothing changed) when the buffer cannot be had.
    bool StoreLayout(int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount, uint64_t dataSize, uint64_t unitSize,
                     uint64_t extra, bool fill, uint8_t fillByte);
    // Replaces the buffer by one of the size (unfilled), releasing the device texture.
    bool AllocateForRead(uint64_t dataSize, uint64_t extra);
    void FreePixels();
    void DeleteDeviceTexture();
    // Rebuilds levels 1 and up of every element from level 0; the message names the kind.
    void RebuildMipMaps(const char* compressedMessage);
    virtual bool DeviceSupportsKind() const = 0;
    virtual void SendToDevice(GfxDevice& device, uint32_t deviceFormat) const = 0;
    virtual void RebuildMipMaps() = 0;
    void Upload();
    // Whether the buffer holds every element and level its sizes, format and mip count describe
    // (stored data may be damaged); nothing reads or sends pixels otherwise.
    bool HoldsItsLayout() const;
    // The stored fields after the base fields, by the kind's field names.
    template<typename TransferFunction>
    void TransferElementFields(TransferFunction& transfer, int32_t version, bool volume, bool cubeArray);

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    int32_t m_Depth = 0;
    uint32_t m_Format = 0;
    uint8_t* m_Data = nullptr;
    uint64_t m_DataSize = 0;
    uint64_t m_UnitSize = 0;
    bool m_IsReadable = true;
};

class Texture3D : public TextureElementBase
{
    VZ_DECLARE_OBJECT_CLASS(Texture3D, Texture)
    VZ_DECLARE_OBJECT_SERIALIZE()

    static constexpr int32_t kMaxSize = 2048;

    explicit Texture3D(MemLabelId label)
        : TextureElementBase(label)
    {
    }

    int32_t GetGLDepth() const override { return m_Depth; }
    int32_t GetDimension() const override { return 3; }
    int32_t GetElementCount() const override { return 1; }
    void ApplySettings() override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t mipCount);
    // One whole level converted into the target, its slices stacked vertically.
    bool ReadMipLevel(ImageReference* target, int32_t mip) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool DeviceSupportsKind() const override;
    void SendToDevice(GfxDevice& device, uint32_t deviceFormat) const override;
    void RebuildMipMaps() override;
};

class Texture2DArray : public TextureElementBase
{
    VZ_DECLARE_OBJECT_CLASS(Texture2DArray, Texture)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit Texture2DArray(MemLabelId label)
        : TextureElementBase(label)
    {
    }

    int32_t GetGLDepth() const override { return m_Depth; }
    int32_t GetDimension() const override { return 5; }
    int32_t GetElementCount() const override { return m_Depth; }
    void ApplySettings() override;

    bool InitTexture(int32_t width, int32_t height, int32_t depth, uint32_t format, uint32_t flags, int32_t mipCount);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool DeviceSupportsKind() const override;
    void SendToDevice(GfxDevice& device, uint32_t deviceFormat) const override;
    void RebuildMipMaps() override;
};

class CubemapArray : public TextureElementBase
{
    VZ_DECLARE_OBJECT_CLASS(CubemapArray, Texture)
    VZ_DECLARE_OBJECT_SERIALIZE()

    explicit CubemapArray(MemLabelId label)
        : TextureElementBase(label)
    {
    }

    // The height answers the edge length; the depth field holds the cubemap count.
    int32_t GetGLDepth() const override { return m_Depth * 6; }
    int32_t GetDimension() const override { return 6; }
    int32_t GetElementCount() const override { return m_Depth * 6; }
    int32_t GetCubemapCount() const { return m_Depth; }

    bool InitTexture(int32_t width, int32_t height, int32_t count, uint32_t format, uint32_t flags, int32_t mipCount);

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool DeviceSupportsKind() const override;
    void SendToDevice(GfxDevice& device, uint32_t deviceFormat) const override;
    void RebuildMipMaps() override;
};
