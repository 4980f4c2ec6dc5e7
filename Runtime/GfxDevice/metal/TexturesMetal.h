#pragma once
// The Metal side of textures: the record kept per texture ID in the texture ID map, creation with
// format fallback and mip clamping, the level-by-level upload with software conversion, rectangle
// updates, deletion, registration of textures made elsewhere, the native texture pointers handed
// to plug-ins and scripts (kept showing new pixels while their shape stays), and the asynchronous
// creation path.
#include <cstddef>
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class MTLDevice;
class MTLTexture;
class MTLTextureDescriptor;
class MetalCommandContext;

// The value stored in the texture ID map for a Metal texture ID.
struct TextureEntryMetal
{
    // Strong references; the resolve texture is the single-sample texture of a multisampled
    // render surface, or nil.
    MTLTexture* texture = nullptr;
    MTLTexture* resolveTexture = nullptr;
    // Filter, wrap U, V, W, anisotropy, flags; all zero in a new entry.
    uint8_t samplerKey[6] = {};
    // Bit 0: the native pointer of this ID was handed out.
    uint8_t state = 0;
};
constexpr uint8_t kTextureEntryPointerHandedOut = 1;

// The entry of an ID, or null (an ID out of range is reported by the map).
TextureEntryMetal* GetTextureEntryMetal(uint32_t id);
// The ID's texture becomes the given one (its resolve texture is dropped), or a new entry holds it.
// Nothing for ID 0 or a nil texture.
void StoreTextureEntry(uint32_t id, MTLTexture* texture);
// The resolve texture of an existing entry; nothing when the ID has none.
void SetEntryResolveTexture(uint32_t id, MTLTexture* texture);
// Releases the ID's textures and removes its entry (and its handed-out pointer).
void DeleteTextureMetal(uint32_t id);
// Blocks of 255 entry cells the entries live in so far.
size_t GetTextureEntryBlockCount();
// The texture recorded as handed out for an ID, or nil.
MTLTexture* FindNativeTexture(uint32_t id);

// What a Metal texture descriptor is filled from.
struct TextureDescMetal
{
    int32_t width = 1, height = 1, depth = 1, mipCount = 1, sampleCount = 1;
    int32_t dimension = 2;
    uint64_t pixelFormat = 0;
    uint64_t usage = 1;
    uint64_t resourceOptions = 0;
};
// 1 to 4 samples, 4 when the device refuses the clamped count.
uint32_t ClampSampleCount(MTLDevice* device, int32_t count);
// Type by dimension (2 2D or 2D multisample, 3 3D, 4 cube, 5 2D array, any other 2D), size, array
// length (the depth field for dimensions 5 and 6), format, samples, mips, usage and options.
void FillTextureDescriptor(MTLDevice* device, MTLTextureDescriptor* descriptor, const TextureDescMetal& desc);
// A new texture from the device; heaps are not used by this backend yet, so the heap flag only
// says which the caller would want.
MTLTexture* NewMetalTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor, bool heap);

// One creation-and-upload job.
struct TextureUploadDesc
{
    uint32_t textureID = 0;
    const uint8_t* data = nullptr;
    // The bytes at data: no level is read past them.
    uint64_t dataSize = 0;
    size_t faceDataSize = 0;
    int32_t width = 0, height = 0, depth = 1, mipCount = 1;
    int32_t dimension = 2;
    uint32_t sourceFormat = 0;
    uint32_t storedFormat = 0;
    MTLTexture* texture = nullptr;
    MTLTexture* secondTexture = nullptr;
    uint64_t bytesUploaded = 0;
    bool needsEntry = false;
    uint32_t flags = 0;
};

// The descriptor of an asynchronous creation.
struct GfxAsyncTextureDesc
{
    TextureUploadDesc upload;
    // What CreateAsyncTextureDesc was given.
    uint32_t format = 0;
};

// The per-device part: creation and upload through the device and the command context, and the
// copies into handed-out textures that wait for the end of the render encoder.
class TexturesMetal
{
public:
    // endRenderPass ends the device's open render pass (keeping the targets) before blits.
    TexturesMetal(MTLDevice* device, MetalCommandContext& context, void (*endRenderPass)(void*), void* userData);
    ~TexturesMetal();
    TexturesMetal(const TexturesMetal&) = delete;
    TexturesMetal& operator=(const TexturesMetal&) = delete;

    // Creates and uploads a texture of the dimension (2, 3, 4 cube, 5 2D array, 6 cube array) under
    // the ID from the dataSize bytes at data; faces or elements lie faceDataSize bytes apart.
    void Upload(uint32_t id, int32_t dimension, uint32_t format, const uint8_t* data, uint64_t dataSize, size_t faceDataSize, int32_t width,
                int32_t height, int32_t depth, int32_t mipCount, uint32_t flags);
    // Replaces a rectangle of a level; private textures go through a temporary texture and a blit.
    void UpdateSubImage(uint32_t id, const uint8_t* data, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t format);
    void* GetNativeTexturePointer(uint32_t id);
    // Runs when the command context ends a render pass: copies re-uploaded pixels into the
    // textures handed out earlier.
    void CopyPendingNativeTextures();
    size_t GetPendingCopyCount() const { return m_PendingCopies.size(); }

    // The steps of an upload, also run apart by the asynchronous path.
    bool CreateUploadTexture(uint32_t id, int32_t dimension, uint32_t format, const uint8_t* data, uint64_t dataSize, size_t faceDataSize,
                             int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t flags, TextureUploadDesc& desc);
    static void UploadTextureLevels(TextureUploadDesc& desc);
    void FinishTextureUpload(const TextureUploadDesc& desc);
    static void RegisterUploadedTexture(const TextureUploadDesc& desc);

private:
    struct PendingCopy
    {
        MTLTexture* texture;
        uint32_t id;
    };

    void EndRenderPass() const
    {
        if (m_EndRenderPass != nullptr)
            m_EndRenderPass(m_EndRenderPassUserData);
    }

    MTLDevice* m_Device;
    MetalCommandContext& m_Context;
    void (*m_EndRenderPass)(void*);
    void* m_EndRenderPassUserData;
    dynamic_array<PendingCopy> m_PendingCopies;
};
