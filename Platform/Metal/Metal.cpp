/*
 * Models Metal's objects in ordinary memory: textures and buffers keep their contents in byte
 * arrays, and libraries find their functions by searching the source text. Descriptors are filled
 * in by the caller, and the device or a heap turns them into objects, with pipeline states copying
 * the values so that later changes to a descriptor do not reach them. Objects are reference
 * counted: what a "new" method returns belongs to the caller, while heaps, parent textures and
 * attachments are retained by their users. Command buffers run within the commit or in order on
 * one thread that the device starts when first needed. Misuse of texture copies is collected as
 * validation errors on the device.
 */
#include "Platform/Metal/Metal.h"
#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

namespace
{
// Guards the pointer below, including the step from reading it to retaining the device.
std::mutex s_Lock;
MTLDevice* s_SystemDefaultDevice = nullptr;

// Fills a descriptor's fixed array, so that its slots can be indexed without a null check.
template<typename T>
void MakeSlots(T** slots, int count)
{
    for (int i = 0; i < count; ++i)
        slots[i] = new T();
}
// Gives up the descriptor's own reference to each slot; a slot somebody else retained lives on.
template<typename T>
void ReleaseSlots(T** slots, int count)
{
    for (int i = 0; i < count; ++i)
        slots[i]->release();
}

// Rounds up to a multiple of the alignment, which need not be a power of two: 300 at 256 gives
// (300 + 255) / 256 = 2, so 512. An alignment of 0 leaves the value as it is.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return alignment == 0 ? value : (value + alignment - 1) / alignment * alignment;
}

// Adds up the levels of one slice, then multiplies by slices and samples. A 4 x 4 texture of 4
// bytes per pixel with three levels takes 64 + 16 + 4 = 84 bytes, and as a single cube 504.
size_t TextureBytes(const MTLTextureDescriptor& descriptor)
{
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(descriptor.pixelFormat);
    const uint32_t slices =
        descriptor.arrayLength * (descriptor.textureType == MTLTextureTypeCube || descriptor.textureType == MTLTextureTypeCubeArray ? 6 : 1);
    size_t total = 0;
    for (uint32_t level = 0; level < std::max(1u, descriptor.mipmapLevelCount); ++level)
    {
        const uint32_t w = std::max(1u, descriptor.width >> level), h = std::max(1u, descriptor.height >> level);
        // Depth shrinks from level to level for 3D textures and counts as one layer for the other
        // types.
        const uint32_t d = descriptor.textureType == MTLTextureType3D ? std::max(1u, descriptor.depth >> level) : 1;
        // Sizes are rounded up to whole blocks, so a 2 x 2 level in a format of 4 x 4 blocks still
        // costs one full block.
        total +=
            size_t((w + layout.blockWidth - 1) / layout.blockWidth) * ((h + layout.blockHeight - 1) / layout.blockHeight) * layout.bytesPerBlock * d;
    }
    return total * slices * std::max(1u, descriptor.sampleCount);
}
}

// The caller gets a reference of its own and must release it. Null means that no device is
// installed.
MTLDevice* MTLCreateSystemDefaultDevice()
{
    std::lock_guard<std::mutex> lock(s_Lock);
    if (s_SystemDefaultDevice == nullptr)
        return nullptr;
    // Retained while the lock is held; otherwise another thread could install a different device
    // and release this one in between.
    s_SystemDefaultDevice->retain();
    return s_SystemDefaultDevice;
}

// Replaces the default device, or removes it when given null. The new device is retained before
// the old one is released, so installing the same device again cannot drop its last reference.
void MTLInstallSystemDefaultDevice(MTLDevice* device)
{
    if (device != nullptr)
        device->retain();
    MTLDevice* previous = nullptr;
    {
        std::lock_guard<std::mutex> lock(s_Lock);
        previous = s_SystemDefaultDevice;
        s_SystemDefaultDevice = device;
    }
    // Released outside the lock, because this may destroy the device, and its destructor waits for
    // the GPU thread. Work on that thread that asks for the default device would otherwise wait
    // for this lock forever.
    if (previous != nullptr)
        previous->release();
}

// ---- Descriptors ----

MTLTextureDescriptor* MTLTextureDescriptor::texture2DDescriptor(uint32_t pixelFormat, uint32_t width, uint32_t height, bool mipmapped)
{
    MTLTextureDescriptor* descriptor = new MTLTextureDescriptor();
    descriptor->pixelFormat = pixelFormat;
    descriptor->width = width;
    descriptor->height = height;
    if (mipmapped)
    {
        uint32_t levels = 1;
        // One level for the full size and one more for each halving of the longer side down to 1:
        // 256 x 64 halves eight times and gets 9 levels, the last ones being 1 high.
        for (uint32_t size = std::max(width, height); size > 1; size >>= 1)
            ++levels;
        descriptor->mipmapLevelCount = levels;
    }
    return descriptor;
}

// Both faces exist from the start, and the depth stencil state reads them without a null check.
MTLDepthStencilDescriptor::MTLDepthStencilDescriptor()
    : frontFaceStencil(new MTLStencilDescriptor())
    , backFaceStencil(new MTLStencilDescriptor())
{
}
MTLDepthStencilDescriptor::~MTLDepthStencilDescriptor()
{
    frontFaceStencil->release();
    backFaceStencil->release();
}

// Attributes and layouts have the same number of slots, which lets the code that copies them walk
// both in one loop.
MTLVertexDescriptor::MTLVertexDescriptor()
{
    MakeSlots(attributes, kSlotCount);
    MakeSlots(layouts, kSlotCount);
}
MTLVertexDescriptor::~MTLVertexDescriptor()
{
    ReleaseSlots(attributes, kSlotCount);
    ReleaseSlots(layouts, kSlotCount);
}

MTLStageInputOutputDescriptor::MTLStageInputOutputDescriptor()
{
    MakeSlots(attributes, kSlotCount);
    MakeSlots(layouts, kSlotCount);
}
MTLStageInputOutputDescriptor::~MTLStageInputOutputDescriptor()
{
    ReleaseSlots(attributes, kSlotCount);
    ReleaseSlots(layouts, kSlotCount);
}

// The color attachments exist from the start, while the functions and the vertex descriptor are
// held once a setter is given them.
MTLRenderPipelineDescriptor::MTLRenderPipelineDescriptor()
{
    MakeSlots(colorAttachments, kColorAttachmentCount);
}
MTLRenderPipelineDescriptor::~MTLRenderPipelineDescriptor()
{
    ReleaseSlots(colorAttachments, kColorAttachmentCount);
    MTLRelease(m_VertexFunction);
    MTLRelease(m_FragmentFunction);
    MTLRelease(m_VertexDescriptor);
}
// The descriptor holds a reference of its own to what its setters are given, and the destructor
// gives it back.
void MTLRenderPipelineDescriptor::setVertexFunction(MTLFunction* function)
{
    MTLAssign(m_VertexFunction, function);
}
void MTLRenderPipelineDescriptor::setFragmentFunction(MTLFunction* function)
{
    MTLAssign(m_FragmentFunction, function);
}
void MTLRenderPipelineDescriptor::setVertexDescriptor(MTLVertexDescriptor* descriptor)
{
    MTLAssign(m_VertexDescriptor, descriptor);
}

MTLComputePipelineDescriptor::~MTLComputePipelineDescriptor()
{
    MTLRelease(m_ComputeFunction);
    MTLRelease(m_StageInput);
}
// Made at the first request and owned by the descriptor, so the caller must not release it. Asking
// for it is what marks the pipeline as having a stage input; code that merely wants to look uses
// stageInputDescriptorIfSet.
MTLStageInputOutputDescriptor* MTLComputePipelineDescriptor::stageInputDescriptor()
{
    if (m_StageInput == nullptr)
        m_StageInput = new MTLStageInputOutputDescriptor();
    return m_StageInput;
}
// Releases the copy that newComputePipelineStateWithDescriptor made for this state.
MTLComputePipelineState::~MTLComputePipelineState()
{
    MTLRelease(stageInputDescriptor);
}
void MTLComputePipelineDescriptor::setComputeFunction(MTLFunction* function)
{
    MTLAssign(m_ComputeFunction, function);
}

// An attachment keeps its textures alive for as long as it names them.
MTLRenderPassAttachmentDescriptor::~MTLRenderPassAttachmentDescriptor()
{
    MTLRelease(m_Texture);
    MTLRelease(m_ResolveTexture);
}
void MTLRenderPassAttachmentDescriptor::setTexture(MTLTexture* texture)
{
    MTLAssign(m_Texture, texture);
}
void MTLRenderPassAttachmentDescriptor::setResolveTexture(MTLTexture* texture)
{
    MTLAssign(m_ResolveTexture, texture);
}

// Returns a new object that the caller owns and has to release.
MTLRenderPassDescriptor* MTLRenderPassDescriptor::renderPassDescriptor()
{
    return new MTLRenderPassDescriptor();
}
// Depth, stencil and color attachments are all present from the start; one is put to use by
// setting its texture.
MTLRenderPassDescriptor::MTLRenderPassDescriptor()
    : depthAttachment(new MTLRenderPassDepthAttachmentDescriptor())
    , stencilAttachment(new MTLRenderPassStencilAttachmentDescriptor())
{
    MakeSlots(colorAttachments, kColorAttachmentCount);
}
MTLRenderPassDescriptor::~MTLRenderPassDescriptor()
{
    ReleaseSlots(colorAttachments, kColorAttachmentCount);
    depthAttachment->release();
    stencilAttachment->release();
}

// Created once, at the first call, even if several threads arrive together. The pointer is lent: a
// caller who wants to release it must retain it first.
MTLCaptureManager* MTLCaptureManager::sharedCaptureManager()
{
    static MTLCaptureManager* s_Shared = new MTLCaptureManager();
    return s_Shared;
}

namespace
{
template<typename T>
MTLObject* Alloc()
{
    return new T();
}
// Retained so that this entry behaves like the others in the table: whoever calls a factory owns
// one reference to the result, whether it is new or shared.
MTLObject* SharedCaptureManager()
{
    return MTLRetain(MTLCaptureManager::sharedCaptureManager());
}

// Pairs each class name with the function that makes an instance. A descriptor class that should
// be found by name needs an entry here.
const MTLClass kClasses[] = {
    {"MTLDepthStencilDescriptor", Alloc<MTLDepthStencilDescriptor>},
    {"MTLStencilDescriptor", Alloc<MTLStencilDescriptor>},
    {"MTLRenderPipelineDescriptor", Alloc<MTLRenderPipelineDescriptor>},
    {"MTLComputePipelineDescriptor", Alloc<MTLComputePipelineDescriptor>},
    {"MTLRenderPipelineColorAttachmentDescriptor", Alloc<MTLRenderPipelineColorAttachmentDescriptor>},
    {"MTLRenderPassDescriptor", Alloc<MTLRenderPassDescriptor>},
    {"MTLRenderPassAttachmentDescriptor", Alloc<MTLRenderPassAttachmentDescriptor>},
    {"MTLRenderPassColorAttachmentDescriptor", Alloc<MTLRenderPassColorAttachmentDescriptor>},
    {"MTLRenderPassDepthAttachmentDescriptor", Alloc<MTLRenderPassDepthAttachmentDescriptor>},
    {"MTLRenderPassStencilAttachmentDescriptor", Alloc<MTLRenderPassStencilAttachmentDescriptor>},
    {"MTLSamplerDescriptor", Alloc<MTLSamplerDescriptor>},
    {"MTLVertexDescriptor", Alloc<MTLVertexDescriptor>},
    {"MTLVertexAttributeDescriptor", Alloc<MTLVertexAttributeDescriptor>},
    {"MTLVertexBufferLayoutDescriptor", Alloc<MTLVertexBufferLayoutDescriptor>},
    {"MTLTextureDescriptor", Alloc<MTLTextureDescriptor>},
    {"MTLCompileOptions", Alloc<MTLCompileOptions>},
    {"MTLStageInputOutputDescriptor", Alloc<MTLStageInputOutputDescriptor>},
    {"MTLHeapDescriptor", Alloc<MTLHeapDescriptor>},
    {"MTLBufferLayoutDescriptor", Alloc<MTLBufferLayoutDescriptor>},
    {"MTLAttributeDescriptor", Alloc<MTLAttributeDescriptor>},
    {"MTLCaptureManager", SharedCaptureManager},
};
}

// Finds a class by its exact name, with case mattering. The result points into the static table
// and must not be freed; null means a null or unknown name.
const MTLClass* MTLClassFromName(const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (const MTLClass& entry : kClasses)
        if (std::strcmp(entry.name, name) == 0)
            return &entry;
    return nullptr;
}

// ---- Resources ----

MTLResource::MTLResource(MTLDevice* device, uint32_t storageMode, MTLHeap* heap)
    : m_Device(device)
    , m_StorageMode(storageMode)
    , m_Heap(MTLRetain(heap))
{
    // Each resource placed in a heap is counted, because the heap takes its space back when the
    // count returns to zero.
    if (m_Heap != nullptr)
        m_Heap->AddResource();
}
MTLResource::~MTLResource()
{
    // The count is lowered before the reference is given up, since the release may destroy the
    // heap.
    if (m_Heap != nullptr)
        m_Heap->RemoveResource();
    MTLRelease(m_Heap);
}

// The contents start as zeros. The storage mode is taken from the option bits, which for a heap's
// buffer already carry the heap's mode.
MTLBuffer::MTLBuffer(MTLDevice* device, size_t length, uint64_t options, MTLHeap* heap)
    : MTLResource(device, MTLStorageModeOfOptions(options), heap)
    , m_Bytes(length, 0)
    , m_Options(options)
{
}

// The storage mode comes from the heap if there is one, then from the descriptor's own field
// unless that says shared, and last from its resource options. Sizes and counts of 0 become 1, and
// depth counts for 3D textures alone. A parent makes this a view that shares the parent's memory.
MTLTexture::MTLTexture(MTLDevice* device, const MTLTextureDescriptor& d, MTLHeap* heap, MTLTexture* parent)
    : MTLResource(device,
                  heap != nullptr                         ? heap->storageMode()
                  : d.storageMode != MTLStorageModeShared ? d.storageMode
                                                          : MTLStorageModeOfOptions(d.resourceOptions),
                  heap)
    , m_Type(d.textureType)
    , m_PixelFormat(d.pixelFormat)
    , m_Width(std::max(1u, d.width))
    , m_Height(std::max(1u, d.height))
    , m_Depth(d.textureType == MTLTextureType3D ? std::max(1u, d.depth) : 1)
    , m_MipCount(std::max(1u, d.mipmapLevelCount))
    , m_ArrayLength(std::max(1u, d.arrayLength))
    , m_SampleCount(std::max(1u, d.sampleCount))
    , m_Usage(d.usage)
    , m_Parent(MTLRetain(parent))
    , m_Shares(parent != nullptr)
{
    // A cube has six faces for each array element, so an array of two cubes has 12 slices.
    m_SliceCount = m_ArrayLength * (m_Type == MTLTextureTypeCube || m_Type == MTLTextureTypeCubeArray ? 6 : 1);
    // A view finds its bytes through the parent in levelMemory and needs no planes.
    if (m_Shares)
        return;
    // One plane for each level of each slice, with the levels of a slice next to each other: with
    // 3 levels, slice 2 level 1 is plane 2 * 3 + 1 = 7. Samples lie one after another in a plane,
    // so sample 0 is at its start.
    m_Planes.resize(size_t(m_SliceCount) * m_MipCount);
    for (uint32_t slice = 0; slice < m_SliceCount; ++slice)
        for (uint32_t level = 0; level < m_MipCount; ++level)
            m_Planes[size_t(slice) * m_MipCount + level].assign(levelPlaneBytes(level) * m_SampleCount, 0);
}

// Halves the width once per level, rounding down but not below 1: a width of 5 gives 2 at level 1
// and 1 from level 2 on.
uint32_t MTLTexture::levelWidth(uint32_t level) const
{
    return std::max(1u, m_Width >> level);
}
uint32_t MTLTexture::levelHeight(uint32_t level) const
{
    return std::max(1u, m_Height >> level);
}
// Gives 1 for anything but a 3D texture, because the constructor stores a depth of 1 for those.
uint32_t MTLTexture::levelDepth(uint32_t level) const
{
    return std::max(1u, m_Depth >> level);
}
// Counts a partly covered block as a whole one: 5 pixels in blocks 4 wide are 2 blocks, which is
// 16 bytes at 8 bytes per block.
size_t MTLTexture::levelRowBytes(uint32_t level) const
{
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(m_PixelFormat);
    return size_t((levelWidth(level) + layout.blockWidth - 1) / layout.blockWidth) * layout.bytesPerBlock;
}
// The bytes of one sample over all depth layers of the level. The constructor multiplies this by
// the sample count.
size_t MTLTexture::levelPlaneBytes(uint32_t level) const
{
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(m_PixelFormat);
    return levelRowBytes(level) * ((levelHeight(level) + layout.blockHeight - 1) / layout.blockHeight) * levelDepth(level);
}
// Points at the first byte of a level, or is null when the level or slice is out of range. The
// memory belongs to the texture, or to the parent if this is a view.
uint8_t* MTLTexture::levelMemory(uint32_t level, uint32_t slice)
{
    if (level >= m_MipCount || slice >= m_SliceCount)
        return nullptr;
    // A view adds its own start and asks the parent, so views of views work too: level 1 of a view
    // that begins at level 2 is the parent's level 3.
    if (m_Shares)
        return m_Parent->levelMemory(m_ParentLevel + level, m_ParentSlice + slice);
    return m_Planes[size_t(slice) * m_MipCount + level].data();
}

MTLTexture* MTLTexture::newTextureViewWithPixelFormat(uint32_t pixelFormat, uint32_t textureType, uint32_t firstLevel, uint32_t levelCount,
                                                      uint32_t firstSlice, uint32_t sliceCount)
{
    // The sums are made in 64 bits, because in 32 bits a very large first level or slice could
    // wrap around and pass the test.
    if (levelCount == 0 || uint64_t(firstLevel) + levelCount > m_MipCount || uint64_t(firstSlice) + sliceCount > m_SliceCount)
        return nullptr;
    MTLTextureDescriptor descriptor;
    descriptor.textureType = textureType;
    descriptor.pixelFormat = pixelFormat;
    // The view's level 0 is the parent's firstLevel, so its size is taken there: a view of a 64 x
    // 64 texture from level 2 on is 16 x 16.
    descriptor.width = levelWidth(firstLevel);
    descriptor.height = levelHeight(firstLevel);
    descriptor.depth = levelDepth(firstLevel);
    descriptor.mipmapLevelCount = levelCount;
    descriptor.sampleCount = m_SampleCount;
    const bool cube = textureType == MTLTextureTypeCube || textureType == MTLTextureTypeCubeArray;
    // The array length of a cube type counts cubes, and the constructor multiplies it by six
    // again: 12 slices become 2 here and 12 slices there.
    descriptor.arrayLength = cube ? std::max(1u, sliceCount / 6) : std::max(1u, sliceCount);
    descriptor.usage = m_Usage;
    descriptor.storageMode = storageMode();
    // A format of the same bytes per block reads and writes the viewed memory itself; any other
    // gets storage of its own.
    const bool shared = MTLGetPixelFormatLayout(pixelFormat).bytesPerBlock == MTLGetPixelFormatLayout(m_PixelFormat).bytesPerBlock;
    // The parent given here makes the constructor skip its planes. The heap is null because the
    // view takes no heap space itself; the texture it retains is the one the heap counts.
    MTLTexture* view = new MTLTexture(device(), descriptor, nullptr, shared ? this : nullptr);
    // A view with its own storage still retains the texture it came from. The parent is set after
    // construction, so that the constructor does allocate planes.
    if (!shared)
        view->m_Parent = MTLRetain(this);
    view->m_ParentLevel = firstLevel;
    view->m_ParentSlice = firstSlice;
    view->m_Shares = shared;
    // Puts back the exact number asked for, which the division by six may have lost: 8 slices
    // viewed as a cube would otherwise count as 6. With storage of its own the count must stay as
    // it is, since the planes were laid out by it.
    if (shared)
        view->m_SliceCount = std::max(1u, sliceCount);
    return view;
}

bool MTLTexture::IsInside(const MTLRegion& r, uint32_t level, uint32_t slice) const
{
    if (level >= m_MipCount || slice >= m_SliceCount)
        return false;
    // A level of a block format reaches to its last whole block (a 2 x 2 level of 4 x 4 blocks is
    // copied as one 4 x 4 block).
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(m_PixelFormat);
    const uint64_t width = (uint64_t(levelWidth(level)) + layout.blockWidth - 1) / layout.blockWidth * layout.blockWidth;
    const uint64_t height = (uint64_t(levelHeight(level)) + layout.blockHeight - 1) / layout.blockHeight * layout.blockHeight;
    // Origin and size are added in 64 bits, so that an origin near the 32-bit limit cannot wrap
    // around to a small sum. Depth has no blocks and is compared as it is.
    return uint64_t(r.origin.x) + r.size.width <= width && uint64_t(r.origin.y) + r.size.height <= height &&
           uint64_t(r.origin.z) + r.size.depth <= levelDepth(level);
}

namespace
{
// Copies a region between a texture level (sample 0) and CPU rows, in blocks for compressed formats.
void CopyRegion(MTLTexture& texture, const MTLRegion& region, uint32_t level, uint32_t slice, uint8_t* rows, size_t bytesPerRow, size_t bytesPerImage,
                bool toTexture)
{
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(texture.pixelFormat());
    // Both callers have checked the region with IsInside, so the level and slice exist.
    uint8_t* memory = texture.levelMemory(level, slice);
    const size_t rowBytes = texture.levelRowBytes(level);
    const size_t levelRows = (texture.levelHeight(level) + layout.blockHeight - 1) / layout.blockHeight;
    // The origin is expected on a block boundary, as it is rounded down: x = 5 with blocks 4 wide
    // starts at block 1, which is pixel 4.
    const size_t firstBlockX = region.origin.x / layout.blockWidth, firstBlockY = region.origin.y / layout.blockHeight;
    // The size is rounded up, so a region 2 pixels wide still copies its whole block.
    const size_t blocksX = (region.size.width + layout.blockWidth - 1) / layout.blockWidth;
    const size_t blocksY = (region.size.height + layout.blockHeight - 1) / layout.blockHeight;
    const size_t copyBytes = blocksX * layout.bytesPerBlock;
    // A stride of 0 means rows without gaps. The row stride has to be settled first, because the
    // default image stride is built from it.
    if (bytesPerRow == 0)
        bytesPerRow = copyBytes;
    if (bytesPerImage == 0)
        bytesPerImage = bytesPerRow * blocksY;
    // A region whose depth is 0 is copied as a single layer.
    for (uint32_t z = 0; z < std::max(1u, region.size.depth); ++z)
        for (size_t y = 0; y < blocksY; ++y)
        {
            // Skips whole layers, then block rows, then blocks. In an 8 x 8 level with 4 bytes per
            // pixel a row is 32 bytes, so layer 1, row 2, x = 3 lies at 1 * 32 * 8 + 2 * 32 + 3 *
            // 4 = 332.
            uint8_t* inTexture =
                memory + (size_t(region.origin.z) + z) * rowBytes * levelRows + (firstBlockY + y) * rowBytes + firstBlockX * layout.bytesPerBlock;
            uint8_t* onCPU = rows + z * bytesPerImage + y * bytesPerRow;
            // Copies just the region's blocks in each row, so padding between CPU rows is neither
            // read nor overwritten.
            if (toTexture)
                std::memcpy(inTexture, onCPU, copyBytes);
            else
                std::memcpy(onCPU, inTexture, copyBytes);
        }
}
}

// For a view this may be the last reference to the parent, which then goes together with its
// planes.
MTLTexture::~MTLTexture()
{
    MTLRelease(m_Buffer);
    MTLRelease(m_Parent);
}

void MTLTexture::SetBuffer(MTLBuffer* buffer)
{
    MTLAssign(m_Buffer, buffer);
}

// Checks the bounds alone: it ignores the storage mode and the sample count and reports no
// validation error. The rules for callers on the CPU side are in replaceRegion.
bool MTLTexture::WriteRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage)
{
    if (!IsInside(region, level, slice))
        return false;
    // The cast is there because CopyRegion serves both directions with one pointer type; with the
    // last argument true it only reads these rows.
    CopyRegion(*this, region, level, slice, static_cast<uint8_t*>(const_cast<void*>(bytes)), bytesPerRow, bytesPerImage, true);
    return true;
}

// The counterpart of WriteRegion, equally without checks of the storage mode; bytes stays
// untouched when the result is false.
bool MTLTexture::ReadRegion(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level, uint32_t slice)
{
    if (!IsInside(region, level, slice))
        return false;
    CopyRegion(*this, region, level, slice, static_cast<uint8_t*>(bytes), bytesPerRow, bytesPerImage, false);
    return true;
}

// Returns nothing, so a refused write shows up solely in the device's validation errors, and the
// texture keeps its contents.
void MTLTexture::replaceRegion(const MTLRegion& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage)
{
    // The bytes could be reached here, as they are ordinary memory, but Metal does not let the CPU
    // touch textures in these modes.
    if (storageMode() == MTLStorageModePrivate || storageMode() == MTLStorageModeMemoryless)
    {
        device()->ReportValidationError("replaceRegion of a texture the CPU cannot reach");
        return;
    }
    // With several samples a plane holds more than one image, which the rows given here could not
    // fill.
    if (!IsInside(region, level, slice) || m_SampleCount > 1)
    {
        device()->ReportValidationError("replaceRegion outside the texture or on a multisampled texture");
        return;
    }
    WriteRegion(region, level, slice, bytes, bytesPerRow, bytesPerImage);
}

// Applies the tests of replaceRegion and also refuses framebuffer-only textures. On false, bytes
// has not been written and the device holds the reason.
bool MTLTexture::getBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const MTLRegion& region, uint32_t level, uint32_t slice)
{
    if (m_FramebufferOnly)
    {
        device()->ReportValidationError("getBytes of a framebuffer-only texture");
        return false;
    }
    if (storageMode() == MTLStorageModePrivate || storageMode() == MTLStorageModeMemoryless)
    {
        device()->ReportValidationError("getBytes of a texture the CPU cannot reach");
        return false;
    }
    if (!IsInside(region, level, slice) || m_SampleCount > 1)
    {
        device()->ReportValidationError("getBytes outside the texture or of a multisampled texture");
        return false;
    }
    return ReadRegion(bytes, bytesPerRow, bytesPerImage, region, level, slice);
}

// Makes a plain 2D texture with one level and one sample for a buffer, or returns null if the
// layout does not fit. The caller owns the texture, which in turn retains the buffer.
MTLTexture* MTLBuffer::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor, size_t offset, size_t bytesPerRow)
{
    if (descriptor == nullptr || descriptor->textureType != MTLTextureType2D || descriptor->mipmapLevelCount > 1 || descriptor->sampleCount > 1)
        return nullptr;
    const MTLPixelFormatLayout layout = MTLGetPixelFormatLayout(descriptor->pixelFormat);
    const uint32_t alignment = device()->minimumLinearTextureAlignmentForPixelFormat(descriptor->pixelFormat);
    // Rows must hold the full width, keep the device's alignment and end within the buffer. At 100
    // pixels of 4 bytes a row needs 400 bytes; with an alignment of 64 that is refused and 448 is
    // accepted. The block width test keeps out formats stored in wider blocks.
    if (layout.bytesPerBlock == 0 || layout.blockWidth != 1 || bytesPerRow < size_t(descriptor->width) * layout.bytesPerBlock ||
        (alignment != 0 && bytesPerRow % alignment != 0) || offset + bytesPerRow * descriptor->height > length())
        return nullptr;
    MTLTextureDescriptor copy;
    copy.textureType = descriptor->textureType;
    copy.pixelFormat = descriptor->pixelFormat;
    copy.width = descriptor->width;
    copy.height = descriptor->height;
    copy.usage = descriptor->usage;
    // Storage mode and options follow the buffer, whatever the caller's descriptor says.
    copy.storageMode = storageMode();
    copy.resourceOptions = resourceOptions();
    MTLTexture* texture = new MTLTexture(device(), copy);
    texture->SetBuffer(this);
    device()->CountLinearTexture();
    return texture;
}

// A heap allocates no memory. It keeps a mark of how much is used and a count of its resources,
// while each buffer or texture owns its bytes.
MTLHeap::MTLHeap(MTLDevice* device, const MTLHeapDescriptor& descriptor)
    : m_Device(device)
    , m_Size(descriptor.size)
    , m_StorageMode(descriptor.storageMode)
{
}
// The mark is atomic, so it can be read without the lock that Take and RemoveResource hold when
// they change it.
uint64_t MTLHeap::usedSize() const
{
    return m_Used.load(std::memory_order_acquire);
}
// What is left after aligning the mark: with 1000 bytes, 300 used and an alignment of 256, the
// next start is 512 and 488 remain. Gives 0 once the aligned start reaches the end.
uint64_t MTLHeap::maxAvailableSizeWithAlignment(uint64_t alignment) const
{
    const uint64_t start = AlignUp(m_Used.load(std::memory_order_acquire), alignment);
    return start >= m_Size ? 0 : m_Size - start;
}
void MTLHeap::AddResource()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    ++m_Resources;
}
// Space comes back all at once, when the last resource is gone. Releasing one of several resources
// does not lower the mark, so its room cannot be used again until then.
void MTLHeap::RemoveResource()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    if (m_Resources > 0 && --m_Resources == 0)
        m_Used.store(0, std::memory_order_release);
}
// Moves the mark past the aligned request, or leaves it alone and returns false. In a heap of 8192
// bytes a buffer needing 256 ends at 256; a texture needing 4096 at an alignment of 4096 then
// starts at 4096 and fills the heap.
bool MTLHeap::Take(uint64_t size, uint64_t alignment)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A relaxed read is enough, as changes to the mark are made under this same lock.
    const uint64_t start = AlignUp(m_Used.load(std::memory_order_relaxed), alignment);
    if (start + size > m_Size)
        return false;
    m_Used.store(start + size, std::memory_order_release);
    return true;
}
MTLBuffer* MTLHeap::newBufferWithLength(size_t length, uint64_t options)
{
    const MTLSizeAndAlign need = m_Device->heapBufferSizeAndAlignWithLength(length, options);
    if (!Take(need.size, need.align))
        return nullptr;
    // Clears the four storage mode bits of the options and puts in the heap's mode, because a
    // resource in a heap has to share it. Passing the heap makes the new buffer register itself
    // there.
    return new MTLBuffer(m_Device,
                         length,
                         (options & ~(uint64_t(0xF) << kMTLResourceStorageModeShift)) | (uint64_t(m_StorageMode) << kMTLResourceStorageModeShift),
                         this);
}
// The descriptor must not be null, as it is read before any check. The texture takes its storage
// mode from the heap in its constructor.
MTLTexture* MTLHeap::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    const MTLSizeAndAlign need = m_Device->heapTextureSizeAndAlignWithDescriptor(descriptor);
    if (!Take(need.size, need.align))
        return nullptr;
    return new MTLTexture(m_Device, *descriptor, this);
}

// ---- Shaders and states ----

namespace
{
bool IsIdentifierChar(char c)
{
    // The cast matters for bytes above 127, which may be negative as char and are not allowed as
    // an argument of isalnum.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Every function declared with a qualifier: the identifier right before the first "(" after it.
struct DeclaredFunction
{
    std::string name;
    uint32_t type;
    // These two are 0 for a function without a patch attribute.
    uint32_t patchType;
    int32_t controlPoints;
};

// A "[[patch(triangle, 3)]]" or "[[patch(quad, 4)]]" attribute between the previous declaration's
// end and the qualifier at: the patch type (1 triangle, 2 quad) and the control point count.
std::pair<uint32_t, int32_t> PatchAttribute(const std::string& source, size_t at)
{
    const size_t previous = source.find_last_of(";}", at);
    const size_t from = previous == std::string::npos ? 0 : previous + 1;
    const size_t patch = source.find("[[patch(", from);
    // An attribute found at or after the qualifier belongs to a later function.
    if (patch == std::string::npos || patch >= at)
        return {0, 0};
    // Steps over the 8 characters of "[[patch(" to the patch's kind.
    const size_t open = patch + 8;
    uint32_t type = source.compare(open, 8, "triangle") == 0 ? 1 : source.compare(open, 4, "quad") == 0 ? 2 : 0;
    const size_t comma = source.find(',', open);
    // atoi skips the blank and stops at the bracket, so "quad, 4)" gives 4. Without a comma before
    // the qualifier the count is 0.
    const int32_t points = comma != std::string::npos && comma < at ? std::atoi(source.c_str() + comma + 1) : 0;
    return {type, points};
}

// Finds functions by text search, without parsing the language. The result lists the vertex
// functions first, then fragment, then kernel ones, each group in source order.
std::vector<DeclaredFunction> DeclaredFunctions(const std::string& source)
{
    static const std::pair<const char*, uint32_t> kQualifiers[] = {
        {"vertex", MTLFunctionTypeVertex}, {"fragment", MTLFunctionTypeFragment}, {"kernel", MTLFunctionTypeKernel}};
    std::vector<DeclaredFunction> found;
    for (const auto& [qualifier, type] : kQualifiers)
    {
        const size_t length = std::strlen(qualifier);
        for (size_t at = source.find(qualifier); at != std::string::npos; at = source.find(qualifier, at + length))
        {
            // Skips a qualifier that is merely part of a longer identifier, such as "vertex" in
            // "vertex_id".
            if ((at > 0 && IsIdentifierChar(source[at - 1])) || (at + length < source.size() && IsIdentifierChar(source[at + length])))
                continue;
            const size_t open = source.find('(', at + length);
            if (open == std::string::npos)
                continue;
            // Steps back over blanks between the name and the bracket, then over the name itself:
            // for "vertex Out main0 (" this leaves "main0". Both loops stop at the end of the
            // qualifier, so the qualifier cannot be taken for the name.
            size_t end = open;
            while (end > at + length && std::isspace(static_cast<unsigned char>(source[end - 1])))
                --end;
            size_t begin = end;
            while (begin > at + length && IsIdentifierChar(source[begin - 1]))
                --begin;
            // Nothing is added when no identifier stands before the bracket, as in "kernel (".
            if (begin < end)
            {
                const auto [patchType, points] = type == MTLFunctionTypeVertex ? PatchAttribute(source, at) : std::pair<uint32_t, int32_t>{0, 0};
                found.push_back(DeclaredFunction{source.substr(begin, end - begin), type, patchType, points});
            }
        }
    }
    return found;
}
}

MTLLibrary::MTLLibrary(MTLDevice* device, std::string source, bool fastMath)
    : m_Device(device)
    , m_Source(std::move(source))
    , m_FastMath(fastMath)
{
}

// Searches the source anew at each call, so a caller that needs the names often should keep them.
std::vector<std::string> MTLLibrary::functionNames() const
{
    std::vector<std::string> names;
    for (const DeclaredFunction& entry : DeclaredFunctions(m_Source))
        names.push_back(entry.name);
    return names;
}

// The first declaration of that name wins, in the order DeclaredFunctions lists them. Null if
// there is none; otherwise the caller owns the function.
MTLFunction* MTLLibrary::newFunctionWithName(const std::string& name) const
{
    for (const DeclaredFunction& declared : DeclaredFunctions(m_Source))
        if (declared.name == name)
            return new MTLFunction(name, declared.type, declared.patchType, declared.controlPoints);
    return nullptr;
}

// Copies plain values, so the descriptor can be changed or released afterwards.
MTLDepthStencilState::MTLDepthStencilState(const MTLDepthStencilDescriptor& d)
    : depthCompareFunction(d.depthCompareFunction)
    , frontCompareFunction(d.frontFaceStencil->stencilCompareFunction)
    , backCompareFunction(d.backFaceStencil->stencilCompareFunction)
    , depthWriteEnabled(d.depthWriteEnabled)
{
}

// Takes a snapshot of the descriptor. Functions are remembered by name alone, and the fragment
// name stays empty for a pipeline without a fragment function.
MTLRenderPipelineState::MTLRenderPipelineState(const MTLRenderPipelineDescriptor& d)
    : depthPixelFormat(d.depthAttachmentPixelFormat)
    , stencilPixelFormat(d.stencilAttachmentPixelFormat)
    , sampleCount(d.sampleCount)
    , vertexFunctionName(d.vertexFunction() != nullptr ? d.vertexFunction()->name() : std::string())
    , fragmentFunctionName(d.fragmentFunction() != nullptr ? d.fragmentFunction()->name() : std::string())
    , alphaToCoverageEnabled(d.alphaToCoverageEnabled)
    , maxTessellationFactor(d.maxTessellationFactor)
    , tessellationFactorStepFunction(d.tessellationFactorStepFunction)
    , tessellationPartitionMode(d.tessellationPartitionMode)
    , tessellationOutputWindingOrder(d.tessellationOutputWindingOrder)
{
    setLabel(d.label());
    for (int i = 0; i < MTLRenderPipelineDescriptor::kColorAttachmentCount; ++i)
    {
        const MTLRenderPipelineColorAttachmentDescriptor& from = *d.colorAttachments[i];
        colorPixelFormats[i] = from.pixelFormat;
        blendingEnabled[i] = from.blendingEnabled;
        // The attachment is copied field by field, not retained, because the caller may reuse the
        // descriptor for the next pipeline. A field added to the attachment descriptor has to be
        // added here as well.
        MTLRenderPipelineColorAttachmentDescriptor* copy = new MTLRenderPipelineColorAttachmentDescriptor();
        copy->pixelFormat = from.pixelFormat;
        copy->blendingEnabled = from.blendingEnabled;
        copy->sourceRGBBlendFactor = from.sourceRGBBlendFactor;
        copy->destinationRGBBlendFactor = from.destinationRGBBlendFactor;
        copy->rgbBlendOperation = from.rgbBlendOperation;
        copy->sourceAlphaBlendFactor = from.sourceAlphaBlendFactor;
        copy->destinationAlphaBlendFactor = from.destinationAlphaBlendFactor;
        copy->alphaBlendOperation = from.alphaBlendOperation;
        copy->writeMask = from.writeMask;
        colorAttachments[i] = copy;
    }
    // Without a vertex descriptor the state gets none either, so readers of the state must expect
    // null.
    if (const MTLVertexDescriptor* from = d.vertexDescriptor())
    {
        vertexDescriptor = new MTLVertexDescriptor();
        for (int i = 0; i < MTLVertexDescriptor::kSlotCount; ++i)
        {
            vertexDescriptor->attributes[i]->format = from->attributes[i]->format;
            vertexDescriptor->attributes[i]->offset = from->attributes[i]->offset;
            vertexDescriptor->attributes[i]->bufferIndex = from->attributes[i]->bufferIndex;
            vertexDescriptor->layouts[i]->stride = from->layouts[i]->stride;
            vertexDescriptor->layouts[i]->stepFunction = from->layouts[i]->stepFunction;
            vertexDescriptor->layouts[i]->stepRate = from->layouts[i]->stepRate;
        }
    }
}

MTLRenderPipelineState::~MTLRenderPipelineState()
{
    // These are the copies made in the constructor, which the state owns.
    for (MTLRenderPipelineColorAttachmentDescriptor* attachment : colorAttachments)
        MTLRelease(attachment);
    MTLRelease(vertexDescriptor);
}

// ---- The device ----

MTLDevice::MTLDevice(std::string name)
    : m_Name(std::move(name))
{
}

// Lets the GPU thread finish before the device goes away. Command buffers still waiting are run
// first, since the loop ends on an empty queue and not on the flag alone.
MTLDevice::~MTLDevice()
{
    {
        std::lock_guard<std::mutex> lock(m_GPULock);
        // Set under the lock, so that the thread cannot miss the wake-up between testing the flag
        // and going to sleep.
        m_GPUStop = true;
    }
    m_GPUWake.notify_all();
    // The thread exists only if a command buffer was ever queued.
    if (m_GPUThread.joinable())
        m_GPUThread.join();
}

bool MTLDevice::supportsFeatureSet(uint32_t featureSet) const
{
    // Feature sets are bits of a 32-bit mask. The range is tested first, because shifting by 32 or
    // more is undefined.
    return featureSet < 32 && (m_FeatureSets & (1u << featureSet)) != 0;
}
void MTLDevice::setSupportsFeatureSet(uint32_t featureSet, bool supported)
{
    if (featureSet >= 32)
        return;
    if (supported)
        m_FeatureSets |= 1u << featureSet;
    else
        m_FeatureSets &= ~(1u << featureSet);
}
bool MTLDevice::supportsTextureSampleCount(uint32_t count) const
{
    // The bit's position is the sample count itself: a mask with bits 1 and 4 set, which is 18,
    // supports counts of 1 and 4.
    return count < 32 && (m_SampleCountMask & (1u << count)) != 0;
}

MTLCommandQueue* MTLDevice::newCommandQueue()
{
    return new MTLCommandQueue(this);
}
MTLBuffer* MTLDevice::newBufferWithLength(size_t length, uint64_t options)
{
    return new MTLBuffer(this, length, options);
}
MTLBuffer* MTLDevice::newBufferWithBytes(const void* bytes, size_t length, uint64_t options)
{
    MTLBuffer* buffer = new MTLBuffer(this, length, options);
    // With a length of 0 the source is not touched, so it may be null then.
    if (length > 0)
        std::memcpy(buffer->memory(), bytes, length);
    return buffer;
}
MTLTexture* MTLDevice::newTextureWithDescriptor(const MTLTextureDescriptor* descriptor)
{
    // A layout of 0 bytes per block marks a format that cannot be stored.
    if (descriptor == nullptr || MTLGetPixelFormatLayout(descriptor->pixelFormat).bytesPerBlock == 0)
        return nullptr;
    return new MTLTexture(this, *descriptor);
}
// Null if heaps are switched off for this device or the size asked for is 0.
MTLHeap* MTLDevice::newHeapWithDescriptor(const MTLHeapDescriptor* descriptor)
{
    if (!m_SupportsHeaps || descriptor == nullptr || descriptor->size == 0)
        return nullptr;
    return new MTLHeap(this, *descriptor);
}
// Even an empty buffer takes up room: length 0 counts as 1 and gives 256, while 300 gives 512. The
// options do not matter for the size.
MTLSizeAndAlign MTLDevice::heapBufferSizeAndAlignWithLength(size_t length, uint64_t) const
{
    return MTLSizeAndAlign{AlignUp(std::max<uint64_t>(length, 1), 256), 256};
}
// Textures start on 4096-byte boundaries and take whole multiples of that, so one of 84 bytes
// still uses 4096. The descriptor must not be null.
MTLSizeAndAlign MTLDevice::heapTextureSizeAndAlignWithDescriptor(const MTLTextureDescriptor* descriptor) const
{
    return MTLSizeAndAlign{AlignUp(TextureBytes(*descriptor), 4096), 4096};
}
MTLFence* MTLDevice::newFence()
{
    return new MTLFence(this);
}
// Does not compile the source. An "#error" in the text stands for a failed compilation, which
// gives null and the text from the directive to the end of its line as the reason.
MTLLibrary* MTLDevice::newLibraryWithSource(const std::string& source, const MTLCompileOptions* options, MTLError* error)
{
    const size_t marker = source.find("#error");
    if (marker != std::string::npos)
    {
        if (error != nullptr)
        {
            const size_t lineEnd = source.find('\n', marker);
            error->code = 3; // compile failure
            error->description = "Compilation failed";
            error->reason = source.substr(marker, lineEnd == std::string::npos ? std::string::npos : lineEnd - marker);
        }
        return nullptr;
    }
    const size_t warning = source.find("#warning");
    // The library is still returned in this case, so a filled error does not mean failure; callers
    // have to test the returned pointer.
    if (warning != std::string::npos && error != nullptr)
    {
        const size_t lineEnd = source.find('\n', warning);
        error->code = 4; // compiled with warnings
        error->description = "Compilation succeeded with warnings";
        error->reason = source.substr(warning, lineEnd == std::string::npos ? std::string::npos : lineEnd - warning);
    }
    // Without options fast math is on.
    return new MTLLibrary(this, source, options == nullptr || options->fastMathEnabled);
}
MTLDepthStencilState* MTLDevice::newDepthStencilStateWithDescriptor(const MTLDepthStencilDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLDepthStencilState(*descriptor) : nullptr;
}
MTLSamplerState* MTLDevice::newSamplerStateWithDescriptor(const MTLSamplerDescriptor* descriptor)
{
    return descriptor != nullptr ? new MTLSamplerState(*descriptor) : nullptr;
}
MTLRenderPipelineState* MTLDevice::newRenderPipelineStateWithDescriptor(const MTLRenderPipelineDescriptor* descriptor, MTLError* error)
{
    // Covers a missing descriptor too, and is tested first below, so the fragment function is not
    // asked of a null descriptor.
    const bool badVertex =
        descriptor == nullptr || descriptor->vertexFunction() == nullptr || descriptor->vertexFunction()->functionType() != MTLFunctionTypeVertex;
    // A fragment function may be absent, but one that is given must be of the right type.
    if (badVertex || (descriptor->fragmentFunction() != nullptr && descriptor->fragmentFunction()->functionType() != MTLFunctionTypeFragment))
    {
        if (error != nullptr)
        {
            error->code = 1;
            error->description = "Render pipeline creation failed";
            error->reason = badVertex ? "no vertex function" : "the fragment function is not a fragment function";
        }
        return nullptr;
    }
    return new MTLRenderPipelineState(*descriptor);
}
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithFunction(MTLFunction* function, MTLError* error)
{
    if (function == nullptr || function->functionType() != MTLFunctionTypeKernel)
    {
        if (error != nullptr)
        {
            error->code = 1;
            error->description = "Compute pipeline creation failed";
            error->reason = "not a kernel function";
        }
        return nullptr;
    }
    // The state keeps the kernel's name, not the function, along with the device's largest
    // threadgroup width.
    return new MTLComputePipelineState(function->name(), m_MaxThreadsPerThreadgroup.width);
}
MTLComputePipelineState* MTLDevice::newComputePipelineStateWithDescriptor(const MTLComputePipelineDescriptor* descriptor, uint32_t, MTLError* error)
{
    // A null descriptor is passed on as a null function, so the other method fills in the error. A
    // state in return therefore proves that the descriptor is there.
    MTLComputePipelineState* state = newComputePipelineStateWithFunction(descriptor != nullptr ? descriptor->computeFunction() : nullptr, error);
    if (state == nullptr)
        return nullptr;
    state->setLabel(descriptor->label());
    // Looks without creating a stage input, so a pipeline that has none keeps null.
    if (const MTLStageInputOutputDescriptor* input = descriptor->stageInputDescriptorIfSet())
    {
        MTLStageInputOutputDescriptor* copy = new MTLStageInputOutputDescriptor();
        for (int i = 0; i < MTLStageInputOutputDescriptor::kSlotCount; ++i)
        {
            copy->attributes[i]->format = input->attributes[i]->format;
            copy->attributes[i]->offset = input->attributes[i]->offset;
            copy->attributes[i]->bufferIndex = input->attributes[i]->bufferIndex;
            copy->layouts[i]->stride = input->layouts[i]->stride;
            copy->layouts[i]->stepFunction = input->layouts[i]->stepFunction;
            copy->layouts[i]->stepRate = input->layouts[i]->stepRate;
        }
        copy->indexType = input->indexType;
        copy->indexBufferIndex = input->indexBufferIndex;
        // The state now owns the copy and releases it in its destructor.
        state->stageInputDescriptor = copy;
    }
    return state;
}

// Returns a copy made under the lock, since other threads may be adding errors while the caller
// reads.
std::vector<std::string> MTLDevice::validationErrors() const
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    return m_ValidationErrors;
}
void MTLDevice::clearValidationErrors()
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    m_ValidationErrors.clear();
}
void MTLDevice::ReportValidationError(std::string text)
{
    std::lock_guard<std::mutex> lock(m_ErrorLock);
    m_ValidationErrors.push_back(std::move(text));
}

// Runs the buffer before returning if the device executes at commit. Otherwise it goes to the end
// of the queue for the GPU thread.
void MTLDevice::Execute(MTLCommandBuffer* commandBuffer)
{
    if (executesAtCommit())
    {
        commandBuffer->Run();
        return;
    }
    // The queue needs its own reference, because the caller may release the buffer right after
    // committing; GPUThreadLoop gives it back.
    commandBuffer->retain();
    {
        std::lock_guard<std::mutex> lock(m_GPULock);
        m_GPUQueue.push_back(commandBuffer);
        // Tested and started under the lock, so two threads that commit at the same time cannot
        // both start a GPU thread.
        if (!m_GPUThread.joinable())
            m_GPUThread = std::thread([this] { GPUThreadLoop(); });
    }
    m_GPUWake.notify_one();
}

// Runs the queued buffers one at a time in the order of their commits, which is what lets later
// work rely on the results of earlier work.
void MTLDevice::GPUThreadLoop()
{
    std::unique_lock<std::mutex> lock(m_GPULock);
    for (;;)
    {
        // The condition is tested again after each wake-up, because a condition variable can wake
        // without a signal.
        m_GPUWake.wait(lock, [this] { return m_GPUStop || !m_GPUQueue.empty(); });
        if (m_GPUQueue.empty())
            return; // stopping with nothing left to run
        MTLCommandBuffer* next = m_GPUQueue.front();
        m_GPUQueue.erase(m_GPUQueue.begin());
        // The lock is dropped while the buffer runs and is released, so other threads can go on
        // committing and code called from Run can commit without blocking on itself.
        lock.unlock();
        next->Run();
        next->release();
        lock.lock();
    }
}
