/*
 * Creates, fills, updates and deletes the Metal textures behind texture IDs. An upload has four
 * steps: CreateUploadTexture makes the texture, UploadTextureLevels writes its levels,
 * FinishTextureUpload optimises it for the GPU and RegisterUploadedTexture gives a new ID its
 * entry. Upload runs them in one go, while the asynchronous calls spread them out. They share the
 * ID map, the entry allocator and a locked cache of textures whose native pointers were handed
 * out. When an upload replaces such a texture with one of the same shape,
 * CopyPendingNativeTextures later blits the new contents into the handed-out one.
 */
#include "Runtime/GfxDevice/metal/TexturesMetal.h"
#include <algorithm>
#include <mutex>
#include <new>
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceUtilities.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalCommandContext.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr int32_t kDimension2D = 2, kDimension3D = 3, kDimensionCube = 4, kDimension2DArray = 5, kDimensionCubeArray = 6;
// The 8-bit RGBA graphics formats an undecodable compressed texture is decompressed into.
constexpr uint32_t kFormatRGBA8SRGB = 4, kFormatRGBA8UNorm = 8;

// The textures whose native pointers were handed out, by ID (strong references).
struct NativeTextureCache
{
    std::mutex lock;
    dynamic_array<std::pair<uint32_t, MTLTexture*>> entries{kMemGfxDevice};

    // Returns a borrowed pointer with no added reference. It lasts as long as the cache keeps its
    // entry for the ID, so a caller that needs it past an Erase has to retain it.
    MTLTexture* Find(uint32_t id)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (const auto& entry : entries)
            if (entry.first == id)
                return entry.second;
        return nullptr;
    }
    // The cache holds one entry per ID: a second Add swaps the retained texture of the existing
    // entry instead of adding another. Find and Erase rely on this, as both stop at the first
    // match.
    void Add(uint32_t id, MTLTexture* texture)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (auto& entry : entries)
            if (entry.first == id)
            {
                MTLAssign(entry.second, texture);
                return;
            }
        entries.push_back({id, MTLRetain(texture)});
    }
    void Erase(uint32_t id)
    {
        std::lock_guard<std::mutex> hold(lock);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].first == id)
            {
                MTLRelease(entries[i].second);
                entries.erase(entries.begin() + i);
                return;
            }
    }
};
NativeTextureCache& GetNativeTextureCache()
{
    static NativeTextureCache s_Cache;
    return s_Cache;
}

// Slices of a texture: array length for 1D and 2D arrays, 6 for cubes (six per cube of an array),
// else 1.
uint32_t SliceCount(const MTLTexture* texture)
{
    switch (texture->textureType())
    {
        case MTLTextureType1DArray:
        case MTLTextureType2DArray: return texture->arrayLength();
        case MTLTextureTypeCube: return 6;
        // Faces are counted, not cubes: an array of four cubes has 6 * 4 = 24 slices, the
        // numbering the upload loop and the blits use.
        case MTLTextureTypeCubeArray: return 6 * texture->arrayLength();
        default: return 1;
    }
}

// When type, level count, slices and size agree, a level of a slice has the same extent in both
// textures, so CopyPendingNativeTextures can loop over the source's counts and copy whole levels.
bool SameShape(const MTLTexture* a, const MTLTexture* b)
{
    return a->textureType() == b->textureType() && a->mipmapLevelCount() == b->mipmapLevelCount() && SliceCount(a) == SliceCount(b) &&
           a->width() == b->width() && a->height() == b->height() && a->depth() == b->depth();
}

// The 4-bit-per-pixel PVRTC formats, whose cube faces must keep 16 x 16 texels.
bool IsPVRTC4BitFormat(uint32_t format)
{
    return format == 112 || format == 113 || format == 116 || format == 117;
}

int32_t MipCountOfSize(int32_t size)
{
    return CalculateMipMapCount3D(size, size, 1);
}
// The cells entries live in: blocks of 255 entry-sized cells, each block with a link to the
// next, its first free cell and its free-cell count; a free cell holds the index of the next free
// cell in its first byte. Allocation takes from the block used last, else from the first block
// with a free cell, else from a new block; freeing pushes the cell back on its block's list.
// Blocks are freed only when the allocator goes. Entries are made and freed on the device thread.
class TextureEntryAllocator
{
public:
    // With 255 cells both a cell index and the free count fit in one byte. Indices run from 0 to
    // 254, which leaves 255 as the link of the last free cell, an index no cell has.
    static constexpr uint32_t kCellsPerBlock = 255;

    ~TextureEntryAllocator() { FreeAll(); }

    TextureEntryMetal* Allocate()
    {
        Block* block = m_Last != nullptr && m_Last->freeCount > 0 ? m_Last : nullptr;
        for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (b->freeCount > 0)
                block = b;
        if (block == nullptr)
            block = NewBlock();
        m_Last = block;
        uint8_t* cell = block->cells + size_t(block->firstFree) * kCellSize;
        // The link has to be read before the entry is constructed, because the constructor takes
        // over the cell's bytes, this one among them.
        block->firstFree = *cell;
        --block->freeCount;
        return new (cell) TextureEntryMetal();
    }

    void Free(TextureEntryMetal* entry)
    {
        uint8_t* cell = reinterpret_cast<uint8_t*>(entry);
        Block* block = m_Last != nullptr && Holds(m_Last, cell) ? m_Last : nullptr;
        for (Block* b = m_First; block == nullptr && b != nullptr; b = b->next)
            if (Holds(b, cell))
                block = b;
        // An entry that no block holds is not this allocator's and is ignored, without running its
        // destructor.
        if (block == nullptr)
            return;
        // The destructor runs before the cell's first byte becomes the free-list link; the other
        // order would overwrite part of a live entry. The index stored below is the offset in
        // whole cells, so the cell at 2 * kCellSize is number 2.
        entry->~TextureEntryMetal();
        *cell = block->firstFree;
        block->firstFree = uint8_t((cell - block->cells) / kCellSize);
        ++block->freeCount;
        // The freed cell now heads the list of the block that is tried first, so the next Allocate
        // hands it out again.
        m_Last = block;
    }

    size_t GetBlockCount() const
    {
        size_t count = 0;
        for (const Block* b = m_First; b != nullptr; b = b->next)
            ++count;
        return count;
    }

    // Returns the blocks' raw memory without visiting the cells: destructors of entries still in
    // use do not run, and pointers to those entries are dead afterwards.
    void FreeAll()
    {
        while (m_First != nullptr)
        {
            Block* next = m_First->next;
            VZ_FREE(kMemGfxDevice, m_First);
            m_First = next;
        }
        m_Last = nullptr;
    }

private:
    // The spacing is a multiple of the entry's alignment, so with the cells array starting on a
    // 16-byte boundary an entry can be constructed in place in any cell, for alignments up to 16.
    static constexpr size_t kCellSize =
        (sizeof(TextureEntryMetal) + alignof(TextureEntryMetal) - 1) / alignof(TextureEntryMetal) * alignof(TextureEntryMetal);
    struct Block
    {
        alignas(16) uint8_t cells[kCellsPerBlock * kCellSize];
        Block* next;
        uint8_t firstFree;
        uint8_t freeCount;
    };

    static bool Holds(const Block* block, const uint8_t* cell) { return cell >= block->cells && cell < block->cells + sizeof(block->cells); }

    Block* NewBlock()
    {
        Block* block = static_cast<Block*>(VZ_MALLOC_ALIGNED(kMemGfxDevice, sizeof(Block), 16));
        // Chains the cells in order, 0 to 1, 1 to 2 and so on, and the last gets 255. That value
        // is not followed, since freeCount has reached 0 by the time it becomes firstFree.
        for (uint32_t i = 0; i < kCellsPerBlock; ++i)
            block->cells[size_t(i) * kCellSize] = uint8_t(i + 1);
        block->next = nullptr;
        block->firstFree = 0;
        block->freeCount = kCellsPerBlock;
        // tail points at the link to fill, which is m_First itself for an empty list, so the first
        // block needs no case of its own. New blocks go to the end, and the scan in Allocate
        // therefore meets older blocks first.
        Block** tail = &m_First;
        while (*tail != nullptr)
            tail = &(*tail)->next;
        *tail = block;
        return block;
    }

    Block* m_First = nullptr;
    Block* m_Last = nullptr;
};

TextureEntryAllocator* s_EntryAllocator = nullptr;

TextureEntryAllocator& EntryAllocator()
{
    // Made on first use too, in case an entry is needed before the registered CreateEntryAllocator
    // has run; whichever call comes first creates it and the other finds it.
    if (s_EntryAllocator == nullptr)
        s_EntryAllocator = VZ_NEW(TextureEntryAllocator, kMemGfxDevice)();
    return *s_EntryAllocator;
}

void CreateEntryAllocator(void*)
{
    EntryAllocator();
}

void DestroyEntryAllocator(void*)
{
    VZ_DELETE(s_EntryAllocator, kMemGfxDevice);
    // The null lets a later EntryAllocator call start afresh instead of using the deleted
    // allocator.
    s_EntryAllocator = nullptr;
}

StaticInitCleanupRegistration s_EntryAllocatorRegistration(CreateEntryAllocator, DestroyEntryAllocator, 1);
}

size_t GetTextureEntryBlockCount()
{
    // Asking for the count does not create the allocator; without one the answer is 0.
    return s_EntryAllocator != nullptr ? s_EntryAllocator->GetBlockCount() : 0;
}

TextureEntryMetal* GetTextureEntryMetal(uint32_t id)
{
    return static_cast<TextureEntryMetal*>(TextureIdMap.GetResource(id));
}

// Ties a texture to an ID, replacing the texture of an existing entry. The entry takes its own
// reference, so the caller still has to release the one it holds. ID 0 and a null texture change
// nothing.
void StoreTextureEntry(uint32_t id, MTLTexture* texture)
{
    if (id == 0 || texture == nullptr)
        return;
    if (TextureEntryMetal* entry = GetTextureEntryMetal(id))
    {
        MTLAssign(entry->texture, texture);
        // The resolve texture belonged to the texture just replaced, so it goes too. A caller that
        // needs one sets it with SetEntryResolveTexture after this call, not before.
        MTLRelease(entry->resolveTexture);
        entry->resolveTexture = nullptr;
        return;
    }
    // Tested before the allocation, so no cell is taken for an entry that the map has no place
    // for.
    if (id > GfxResourceIDMap::kMaxID)
        return;
    TextureEntryMetal* entry = EntryAllocator().Allocate();
    entry->texture = MTLRetain(texture);
    TextureIdMap.SetResource(id, entry);
}

void SetEntryResolveTexture(uint32_t id, MTLTexture* texture)
{
    // An ID without an entry is passed over, so the texture itself has to be stored first.
    if (TextureEntryMetal* entry = GetTextureEntryMetal(id))
        MTLAssign(entry->resolveTexture, texture);
}

void DeleteTextureMetal(uint32_t id)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return;
    // The cache has its own reference to the handed-out texture, which can be a different one from
    // entry->texture after a new upload, so it is dropped separately.
    if ((entry->state & kTextureEntryPointerHandedOut) != 0)
        GetNativeTextureCache().Erase(id);
    MTLRelease(entry->texture);
    MTLRelease(entry->resolveTexture);
    EntryAllocator().Free(entry);
    TextureIdMap.SetResource(id, nullptr);
}

MTLTexture* FindNativeTexture(uint32_t id)
{
    return GetNativeTextureCache().Find(id);
}

uint32_t ClampSampleCount(MTLDevice* device, int32_t count)
{
    // Counts are held to the range 1 to 4, and one the device does not support becomes 4: 0 is
    // raised to 1, 8 is cut to 4, and 3 turns into 4 where the device has no 3-sample textures.
    // Without a device the clamped count is returned untested.
    const uint32_t clamped = uint32_t(std::clamp(count, 1, 4));
    return device != nullptr && !device->supportsTextureSampleCount(clamped) ? 4u : clamped;
}

void FillTextureDescriptor(MTLDevice* device, MTLTextureDescriptor* d, const TextureDescMetal& desc)
{
    const uint32_t samples = ClampSampleCount(device, desc.sampleCount);
    const bool array = desc.dimension == kDimension2DArray || desc.dimension == kDimensionCubeArray;
    switch (desc.dimension)
    {
        case kDimension2D: d->textureType = samples > 1 ? MTLTextureType2DMultisample : MTLTextureType2D; break;
        case kDimension3D: d->textureType = MTLTextureType3D; break;
        case kDimensionCube: d->textureType = MTLTextureTypeCube; break;
        case kDimension2DArray: d->textureType = MTLTextureType2DArray; break;
        // A cube array: its element count of six-face cubes.
        case kDimensionCubeArray: d->textureType = MTLTextureTypeCubeArray; break;
        default: d->textureType = MTLTextureType2D; break;
    }
    d->width = uint32_t(std::max(1, desc.width));
    d->height = uint32_t(std::max(1, desc.height));
    // desc.depth has two meanings: the number of elements for the array dimensions, and depth in
    // texels otherwise. A value of 6 becomes arrayLength 6 and depth 1 for a 2D array, but depth 6
    // and arrayLength 1 for a volume.
    d->depth = array ? 1u : uint32_t(std::max(1, desc.depth));
    d->arrayLength = array ? uint32_t(std::max(1, desc.depth)) : 1u;
    d->pixelFormat = uint32_t(desc.pixelFormat);
    d->sampleCount = samples;
    d->mipmapLevelCount = uint32_t(std::max(1, desc.mipCount));
    d->usage = uint32_t(desc.usage);
    d->resourceOptions = desc.resourceOptions;
    // Derived from the options, so the two settings of the descriptor cannot disagree.
    d->storageMode = MTLStorageModeOfOptions(desc.resourceOptions);
}

// The new texture comes with a reference that the caller has to release. Without a device the
// result is null.
MTLTexture* NewMetalTexture(MTLDevice* device, const MTLTextureDescriptor* descriptor, bool)
{
    return device != nullptr ? device->newTextureWithDescriptor(descriptor) : nullptr;
}

TexturesMetal::TexturesMetal(MTLDevice* device, MetalCommandContext& context, void (*endRenderPass)(void*), void* userData)
    : m_Device(device)
    , m_Context(context)
    , m_EndRenderPass(endRenderPass)
    , m_EndRenderPassUserData(userData)
    , m_PendingCopies(kMemGfxDevice)
{
    m_PendingCopies.reserve(4);
}

TexturesMetal::~TexturesMetal()
{
    // Copies that were queued but not carried out still hold the reference taken when they were
    // queued.
    for (PendingCopy& copy : m_PendingCopies)
        MTLRelease(copy.texture);
}

// Makes the texture and fills desc for the later steps, without writing any pixels. On success
// desc.texture holds a reference that the caller releases after the last step. On failure the ID
// loses whatever entry it had, and desc is left as it came.
bool TexturesMetal::CreateUploadTexture(uint32_t id, int32_t dimension, uint32_t format, const uint8_t* data, uint64_t dataSize, size_t faceDataSize,
                                        int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t flags, TextureUploadDesc& desc)
{
    const GraphicsCaps& caps = GetGraphicsCaps();
    // The data stays in the format it came in: the level upload decodes it into the fallback.
    const uint32_t sourceFormat = format;
    if (IsCompressedFormat(format) && !caps.IsFormatSupported(format, 0, 0))
    {
        ReportDecompressingUnsupportedFormat(format);
        // Float data would lose its range in 8 bits, so the caps choose its substitute. For the
        // rest, sRGB data goes to the sRGB fallback, so that sampling still applies the same curve
        // to it.
        format = IsIEEEFloatFormat(format) ? caps.GetCompatibleFormat(format, 0) : IsSRGBFormat(format) ? kFormatRGBA8SRGB : kFormatRGBA8UNorm;
    }
    const MetalPixelFormatMapping mapping = GetMetalPixelFormat(format);

    // The smallest levels below the block extent are dropped.
    const bool cube = dimension == kDimensionCube || dimension == kDimensionCubeArray;
    const int32_t extent = cube && IsPVRTC4BitFormat(mapping.storedFormat) ? 16 : int32_t(GetMinTextureSize(mapping.storedFormat));
    // An extent of 4 has the chain 4, 2, 1, three levels, so two are dropped: a 256 x 256 texture
    // with 9 levels asked for keeps 7 and ends at 4 x 4. An extent of 16 drops four. Level 0 stays
    // in any case, as the count does not fall below 1.
    const int32_t dropped = MipCountOfSize(std::max(1, extent)) - 1;
    const int32_t fullMips = CalculateMipMapCount3D(width, height, dimension == kDimension3D ? depth : 1);
    const int32_t mips = std::min(fullMips, mipCount > dropped ? mipCount - dropped : 1);

    TextureDescMetal textureDesc;
    textureDesc.width = width;
    textureDesc.height = height;
    textureDesc.depth = depth;
    textureDesc.mipCount = mips;
    textureDesc.dimension = dimension;
    textureDesc.pixelFormat = mapping.metalFormat;
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    FillTextureDescriptor(m_Device, descriptor, textureDesc);
    MTLTexture* texture = NewMetalTexture(m_Device, descriptor, false);
    descriptor->release();
    if (texture == nullptr)
    {
        DeleteTextureMetal(id);
        return false;
    }

    if (TextureEntryMetal* entry = GetTextureEntryMetal(id))
    {
        if ((entry->state & kTextureEntryPointerHandedOut) != 0)
        {
            // The holder of the old pointer must see the new contents. With the same shape the old
            // texture stays in the cache and is filled later by CopyPendingNativeTextures, the
            // queue retaining the new one until then. Otherwise the levels cannot be matched, so
            // the tie is cut, and the next GetNativeTexturePointer call hands out the new texture.
            if (entry->texture != nullptr && SameShape(texture, entry->texture))
                m_PendingCopies.push_back({MTLRetain(texture), id});
            else
            {
                ErrorString(
                    "You are reformatting texture, after you got pointer to it (through GetNativeTexturePtr).\nThe texture will be updated by "
                    "creating new Native Texture, and texture returned to you before will never be updated.\n");
                GetNativeTextureCache().Erase(id);
                entry->state &= uint8_t(~kTextureEntryPointerHandedOut);
            }
        }
        // An existing ID points at the new texture from here on, before any pixels are written. A
        // new ID gets its entry later, in RegisterUploadedTexture.
        MTLRelease(entry->texture);
        entry->texture = texture;
        MTLRetain(texture); // one for the entry, one for the descriptor
    }
    else
        desc.needsEntry = true;

    desc.textureID = id;
    desc.width = width;
    desc.height = height;
    desc.depth = depth;
    // The trimmed count, not the one asked for, so that the level loop does not write to a level
    // the texture lacks.
    desc.mipCount = mips;
    desc.data = data;
    desc.dataSize = dataSize;
    desc.faceDataSize = faceDataSize;
    desc.dimension = dimension;
    desc.sourceFormat = sourceFormat;
    desc.storedFormat = mapping.storedFormat;
    desc.texture = texture;
    desc.flags = flags;
    return true;
}

// Works on desc and its texture and opens no encoder, which is why ApplyAsyncTexture can run it
// apart from the other steps. Without data it writes nothing, and the texture exists unfilled.
void TexturesMetal::UploadTextureLevels(TextureUploadDesc& desc)
{
    MTLTexture* texture = desc.texture;
    if (texture == nullptr || desc.data == nullptr)
        return;
    const int32_t faces = int32_t(SliceCount(texture));
    // For arrays desc.depth counts elements, and the face loop already walks those. The z loop
    // gets a depth of 1, or it would treat the elements as slices of a volume as well.
    const int32_t volumeDepth = desc.dimension == kDimension2DArray || desc.dimension == kDimensionCubeArray ? 1 : desc.depth;
    // Texture formats are compared, so two graphics formats that share one are uploaded as they
    // are. Conversion is needed when the stored layout differs from the incoming one, as after the
    // fallback in CreateUploadTexture.
    const bool convert = GetTextureFormat(desc.sourceFormat) != GetTextureFormat(desc.storedFormat);
    const bool pvrtc = IsPVRTCFormat(desc.storedFormat);
    // The source steps over its levels as the texture's store laid them out.
    const TextureLevelLayout layout =
        desc.dimension == kDimension2D || desc.dimension == kDimensionCube ? TextureLevelLayout::kTextureFormat : TextureLevelLayout::kBlocks;
    dynamic_array<uint8_t> scratch(kMemTempAlloc);
    // Room for one slice of level 0, the largest image to convert; the smaller levels and the
    // other slices reuse it.
    if (convert)
        scratch.resize_uninitialized(size_t(ComputeTextureSize(desc.width, desc.height, desc.storedFormat)));
    for (int32_t face = 0; face < faces; ++face)
    {
        // A face starts at a fixed distance, whatever its uploaded levels add up to, so levels
        // dropped from the end of one chain do not shift the next face. With 1024 bytes per face,
        // face 2 starts at 2048.
        uint64_t offset = uint64_t(face) * desc.faceDataSize;
        for (int32_t level = 0; level < desc.mipCount; ++level)
        {
            const int32_t w = std::max(1, desc.width >> level), h = std::max(1, desc.height >> level), d = std::max(1, volumeDepth >> level);
            // Rows of whole blocks, as the store lays out every block format but PVRTC.
            const size_t rowBytes = pvrtc ? 0 : size_t(ComputeBlockMipChainSize(w, 1, desc.storedFormat, 1));
            const size_t imageBytes = pvrtc ? 0 : size_t(ComputeBlockMipChainSize(w, h, desc.storedFormat, 1));
            const size_t sourceImage = size_t(StoredLevelBytes(layout, desc.sourceFormat, w, h, 1));
            const size_t destinationImage = size_t(ComputeTextureSize(w, h, desc.storedFormat));
            // The offset moves in the loop header, so a slice skipped by the continue below still
            // counts and the slices after it are read from the right place.
            for (int32_t z = 0; z < d; ++z, offset += sourceImage)
            {
                // A slice the store does not hold keeps the contents the texture was made with.
                const uint8_t* source = StoredLevelData(desc.data, desc.dataSize, offset, sourceImage);
                if (source == nullptr)
                    continue;
                const void* bytes = source;
                if (convert)
                {
                    ConvertImages(desc.sourceFormat, source, desc.storedFormat, scratch.data(), w, h, 1);
                    bytes = scratch.data();
                }
                texture->replaceRegion(
                    MTLRegion{{0, 0, uint32_t(z)}, {uint32_t(w), uint32_t(h), 1}}, uint32_t(level), uint32_t(face), bytes, rowBytes, imageBytes);
                // Counts the bytes in the stored format, which after a conversion differ from the
                // bytes read from the source.
                desc.bytesUploaded += destinationImage;
            }
        }
    }
}

void TexturesMetal::FinishTextureUpload(const TextureUploadDesc& desc)
{
    if (desc.texture == nullptr || IsPVRTCFormat(desc.storedFormat) || IsASTCFormat(desc.storedFormat))
        return;
    if (!GetGraphicsCaps().metal.hasGPUAccessOptimization || !IsMetalOSVersionAtLeast(12, 0, 0))
        return;
    // Metal allows one open encoder per command buffer, so the render pass has to end before a
    // blit encoder can be opened.
    EndRenderPass();
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->optimizeContentsForGPUAccess(desc.texture);
    m_Context.EndBlitEncoder();
}

// Serves an ID that had no entry when the texture was made; otherwise CreateUploadTexture has
// already switched the entry over. The entry takes a reference of its own, so the caller must
// release desc.texture after this call and not before.
void TexturesMetal::RegisterUploadedTexture(const TextureUploadDesc& desc)
{
    if (!desc.needsEntry || desc.texture == nullptr)
        return;
    if (desc.textureID > GfxResourceIDMap::kMaxID)
    {
        // Reported by the map; nothing is stored.
        TextureIdMap.SetResource(desc.textureID, nullptr);
        return;
    }
    TextureEntryMetal* entry = EntryAllocator().Allocate();
    entry->texture = MTLRetain(desc.texture);
    TextureIdMap.SetResource(desc.textureID, entry);
}

void TexturesMetal::Upload(uint32_t id, int32_t dimension, uint32_t format, const uint8_t* data, uint64_t dataSize, size_t faceDataSize,
                           int32_t width, int32_t height, int32_t depth, int32_t mipCount, uint32_t flags)
{
    TextureUploadDesc desc;
    if (CreateUploadTexture(id, dimension, format, data, dataSize, faceDataSize, width, height, depth, mipCount, flags, desc))
    {
        UploadTextureLevels(desc);
        FinishTextureUpload(desc);
        RegisterUploadedTexture(desc);
    }
    // Runs whether or not the texture was made and drops the references desc holds. After a
    // completed upload the entry has its own, so the texture lives on.
    MTLRelease(desc.texture);
    MTLRelease(desc.secondTexture);
}

void TexturesMetal::UpdateSubImage(uint32_t id, const uint8_t* data, int32_t level, int32_t x, int32_t y, int32_t width, int32_t height,
                                   uint32_t format)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr || entry->texture == nullptr || data == nullptr || width <= 0 || height <= 0)
        return;
    const uint32_t pixelFormat = GetMetalPixelFormat(format).metalFormat;
    const size_t rowBytes = size_t(ComputeRowBytes(width, format));
    MTLTexture* target = entry->texture;
    // The CPU can reach a shared texture's memory, so the region is written in place. For other
    // storage modes the pixels go into a staging texture that the GPU copies from, at the price of
    // ending the current render pass.
    if (target->storageMode() == MTLStorageModeShared)
    {
        target->replaceRegion(MTLRegionMake2D(uint32_t(x), uint32_t(y), uint32_t(width), uint32_t(height)), uint32_t(level), 0, data, rowBytes, 0);
        return;
    }
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    descriptor->textureType = MTLTextureType2D;
    descriptor->width = uint32_t(width);
    descriptor->height = uint32_t(height);
    descriptor->pixelFormat = pixelFormat;
    descriptor->usage = MTLTextureUsageShaderRead;
    MTLTexture* staging = nullptr;
    if (IsMetalOSVersionAtLeast(11, 0, 0))
    {
        // A linear texture over a plain buffer: rows padded to the device's alignment.
        const size_t alignment = std::max<size_t>(1, m_Device->minimumLinearTextureAlignmentForPixelFormat(pixelFormat));
        // Rounds the row up to the next multiple of the alignment: 10 pixels of 4 bytes are 40
        // bytes, and with an alignment of 16 the row becomes (40 + 15) / 16 * 16 = 48.
        const size_t linearRowBytes = (size_t(width) * GetMetalFormatBlockBytes(pixelFormat) + alignment - 1) / alignment * alignment;
        if (MTLBuffer* buffer = m_Device->newBufferWithLength(linearRowBytes * size_t(height), 0))
        {
            staging = buffer->newTextureWithDescriptor(descriptor, 0, linearRowBytes);
            // Gives up this method's reference; from here on the linear texture is what keeps the
            // buffer.
            buffer->release();
        }
    }
    else
        staging = m_Device->newTextureWithDescriptor(descriptor);
    descriptor->release();
    if (staging == nullptr)
        return;
    // rowBytes is the stride of the caller's data. The padding of the staging rows is the staging
    // texture's own matter and must not be passed here.
    staging->replaceRegion(MTLRegionMake2D(0, 0, uint32_t(width), uint32_t(height)), 0, 0, data, rowBytes, 0);
    EndRenderPass();
    if (MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder())
        blit->copyFromTexture(staging,
                              0,
                              0,
                              MTLOrigin{0, 0, 0},
                              MTLSize{uint32_t(width), uint32_t(height), 1},
                              target,
                              0,
                              uint32_t(level),
                              MTLOrigin{uint32_t(x), uint32_t(y), 0});
    m_Context.EndBlitEncoder();
    staging->release();
}

void* TexturesMetal::GetNativeTexturePointer(uint32_t id)
{
    TextureEntryMetal* entry = GetTextureEntryMetal(id);
    if (entry == nullptr)
        return nullptr;
    // A repeated call returns the pointer handed out before, even when an upload has since
    // replaced entry->texture, so the holder keeps one pointer whose contents are refreshed. This
    // lasts until an upload of another shape clears the flag.
    if ((entry->state & kTextureEntryPointerHandedOut) != 0)
        return GetNativeTextureCache().Find(id);
    entry->state |= kTextureEntryPointerHandedOut;
    GetNativeTextureCache().Add(id, entry->texture);
    return entry->texture;
}

void TexturesMetal::CopyPendingNativeTextures()
{
    if (m_PendingCopies.empty())
        return;
    MTLBlitCommandEncoder* blit = m_Context.GetBlitEncoder();
    for (const PendingCopy& copy : m_PendingCopies)
    {
        const TextureEntryMetal* entry = GetTextureEntryMetal(copy.id);
        MTLTexture* handedOut = GetNativeTextureCache().Find(copy.id);
        // Passes over copies that are out of date: the entry is gone, a later upload replaced the
        // texture again, or the pointer has left the cache. After two same-shape uploads of one
        // ID, the first copy fails the entry->texture test and the second is blitted.
        if (blit == nullptr || entry == nullptr || entry->texture != copy.texture || handedOut == nullptr)
            continue;
        MTLTexture* source = copy.texture;
        for (uint32_t slice = 0; slice < SliceCount(source); ++slice)
            for (uint32_t level = 0; level < source->mipmapLevelCount(); ++level)
                blit->copyFromTexture(source,
                                      slice,
                                      level,
                                      MTLOrigin{0, 0, 0},
                                      MTLSize{source->levelWidth(level), source->levelHeight(level), source->levelDepth(level)},
                                      handedOut,
                                      slice,
                                      level,
                                      MTLOrigin{0, 0, 0});
    }
    m_Context.EndBlitEncoder();
    // Copies that were passed over are released as well, since the queue retained their textures
    // too.
    for (PendingCopy& copy : m_PendingCopies)
        MTLRelease(copy.texture);
    m_PendingCopies.clear();
}

// ---- The device's texture operations ----

void GfxDeviceMetalBase::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                         uint32_t format, int32_t mipCount, uint32_t flags)
{
    // An empty texture is refused here because FillTextureDescriptor would raise the zero to 1 and
    // make a texture after all.
    if (width == 0 || height == 0)
        return;
    m_Textures.Upload(texture.m_ID, dimension, format, data, dataSize, 0, width, height, 1, mipCount, flags);
}

// The distance between faces is a sixth of the data: 6144 bytes put the faces 1024 bytes apart.
void GfxDeviceMetalBase::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format,
                                           int32_t mipCount, uint32_t flags)
{
    // The six faces follow each other in the order of the cube's slices.
    m_Textures.Upload(texture.m_ID, kDimensionCube, format, data, dataSize, dataSize / 6, faceSize, faceSize, 1, mipCount, flags);
}

void GfxDeviceMetalBase::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth,
                                         uint32_t format, int32_t mipCount, uint32_t flags)
{
    m_Textures.Upload(texture.m_ID, kDimension3D, format, data, dataSize, 0, width, height, depth, mipCount, flags);
}

void GfxDeviceMetalBase::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                                              int32_t elementCount, uint32_t format, int32_t mipCount, uint32_t flags)
{
    // A negative count is taken as 0; cast directly, it would become a huge unsigned size and
    // slices that are not there would seem to be held.
    const uint64_t dataSize = uint64_t(elementSize) * uint64_t(std::max(elementCount, 0));
    m_Textures.Upload(texture.m_ID, kDimension2DArray, format, data, dataSize, elementSize, width, height, elementCount, mipCount, flags);
}

// For two cubes dataSize is elementSize * 2 * 6. The depth passed on is the cube count, 2, which
// SliceCount turns back into 12 faces for the upload loop.
void GfxDeviceMetalBase::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount,
                                                uint32_t format, int32_t mipCount, uint32_t flags)
{
    // Each element is one face: six per cube.
    const uint64_t dataSize = uint64_t(elementSize) * uint64_t(std::max(cubeCount, 0)) * 6;
    m_Textures.Upload(texture.m_ID, kDimensionCubeArray, format, data, dataSize, elementSize, faceSize, faceSize, cubeCount, mipCount, flags);
}

void GfxDeviceMetalBase::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t, int32_t mip, const RectInt& rect, uint32_t format)
{
    m_Textures.UpdateSubImage(texture.m_ID, data, mip, rect.x, rect.y, rect.width, rect.height, format);
}

void GfxDeviceMetalBase::DeleteTexture(TextureID texture)
{
    DeleteTextureMetal(texture.m_ID);
}

// The entry retains the given texture, and UnregisterNativeTexture releases it again, the same way
// DeleteTexture does.
void GfxDeviceMetalBase::RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t)
{
    StoreTextureEntry(texture.m_ID, static_cast<MTLTexture*>(nativeTexture));
}

void GfxDeviceMetalBase::UnregisterNativeTexture(TextureID texture)
{
    DeleteTextureMetal(texture.m_ID);
}

void* GfxDeviceMetalBase::GetNativeTexturePointer(TextureID texture)
{
    return m_Textures.GetNativeTexturePointer(texture.m_ID);
}

// Asynchronous creation.

bool GfxDeviceMetal::CanCreateTextureAsync(TextureID texture, int32_t dimension, int32_t, int32_t, uint32_t, bool* outHasEntry, bool* outOther)
{
    // CreateTextureAsync passes a depth of 1 and a face size of 0, which fits a plain 2D texture
    // and none of the other dimensions.
    if (dimension != kDimension2D)
        return false;
    if (outHasEntry != nullptr)
        *outHasEntry = GetTextureEntryMetal(texture.m_ID) != nullptr;
    if (outOther != nullptr)
        *outOther = true;
    return true;
}

// The pointer to the pixels is kept, not the pixels themselves, so the caller's data has to stay
// valid until ApplyAsyncTexture has read it.
GfxAsyncTextureDesc* GfxDeviceMetal::CreateAsyncTextureDesc(const GfxAsyncTextureParams& params)
{
    GfxAsyncTextureDesc* desc = VZ_NEW(GfxAsyncTextureDesc, kMemDefault)();
    TextureUploadDesc& upload = desc->upload;
    upload.textureID = params.texture.m_ID;
    upload.dimension = params.dimension;
    upload.data = params.data;
    upload.dataSize = params.dataSize;
    upload.width = params.width;
    upload.height = params.height;
    upload.mipCount = params.mipCount;
    upload.flags = params.flags;
    desc->format = params.format;
    return desc;
}

bool GfxDeviceMetal::CreateTextureAsync(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*& outHandle)
{
    outHandle = nullptr;
    if (desc == nullptr)
        return false;
    // The handle gets no texture: that travels in desc->upload, and ApplyAsyncTexture works from
    // the desc alone.
    GfxAsyncTextureHandle* handle = VZ_NEW(GfxAsyncTextureHandle, kMemDefault)();
    // The ID has no entry (the caller took a fresh one): only the texture is made here.
    const TextureUploadDesc asked = desc->upload;
    if (!m_Textures.CreateUploadTexture(asked.textureID,
                                        asked.dimension,
                                        desc->format,
                                        asked.data,
                                        asked.dataSize,
                                        0,
                                        asked.width,
                                        asked.height,
                                        1,
                                        asked.mipCount,
                                        asked.flags,
                                        desc->upload))
    {
        // The handle goes, and outHandle stays null as set above. The desc is not deleted here; it
        // remains the caller's to pass to DestroyAsyncTextureDesc.
        VZ_DELETE(handle, kMemDefault);
        return false;
    }
    outHandle = handle;
    return true;
}

void GfxDeviceMetal::ApplyAsyncTexture(GfxAsyncTextureDesc* desc, GfxAsyncTextureHandle*)
{
    if (desc != nullptr)
        TexturesMetal::UploadTextureLevels(desc->upload);
}

void GfxDeviceMetal::DestroyAsyncTextureHandle(GfxAsyncTextureHandle* handle)
{
    if (handle != nullptr)
        VZ_DELETE(handle, kMemDefault);
}

// Completes the asynchronous path. A fresh ID gets its entry here and not at creation, so the
// texture cannot be found by its ID while its levels are being written. The entry's retain has to
// come before the releases, or the texture would go with the desc.
void GfxDeviceMetal::DestroyAsyncTextureDesc(GfxAsyncTextureDesc* desc)
{
    if (desc == nullptr)
        return;
    m_Textures.FinishTextureUpload(desc->upload);
    TexturesMetal::RegisterUploadedTexture(desc->upload);
    MTLRelease(desc->upload.texture);
    MTLRelease(desc->upload.secondTexture);
    VZ_DELETE(desc, kMemDefault);
}
