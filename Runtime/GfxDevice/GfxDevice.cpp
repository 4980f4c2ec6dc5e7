#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>
#include <new>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/AsyncUploadPump.h"
#include "Runtime/GfxDevice/GfxDeviceAvailability.h"
#include "Runtime/GfxDevice/GfxResourceIDMap.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/SRPBatch.h"
#include "Runtime/GfxDevice/TextureIDPool.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/SharedTextureData.h"
#include "Runtime/Logging/LogAssert.h"

// The bodies every device shares that keep no base state; the state itself is in
// GfxDeviceBaseState.cpp.

namespace
{
std::atomic<int32_t> s_BufferIDCounter{0};
std::atomic<GfxPluginRenderEventVisitor> s_PluginRenderEventSource{nullptr};
CallbackArray<uint32_t> s_RecreateCallbacks;
CallbackArray<> s_CleanupCallbacks;
constexpr uint32_t kRecreateShaders = 4;
}

void SetPluginRenderEventSource(GfxPluginRenderEventVisitor source)
{
    s_PluginRenderEventSource.store(source, std::memory_order_release);
}

CallbackArray<uint32_t>& GetGfxDeviceRecreateCallbacks()
{
    return s_RecreateCallbacks;
}

CallbackArray<>& GetGfxDeviceCleanupCallbacks()
{
    return s_CleanupCallbacks;
}

void RecreateGpuResources(uint32_t flags)
{
    if ((flags & kRecreateShaders) != 0)
        WarningString("Cannot reload shaders on this platform");
    s_RecreateCallbacks.Invoke(flags & ~kRecreateShaders);
}

uint32_t GetPrimitiveCount(uint32_t indexCount, GfxPrimitiveType topology)
{
    switch (topology)
    {
        case kPrimitiveTriangles: return indexCount / 3;
        case kPrimitiveTriangleStrip: return indexCount > 2 ? indexCount - 2 : 0;
        case kPrimitiveQuads: return indexCount / 4 * 2;
        case kPrimitiveLines: return indexCount / 2;
        case kPrimitiveLineStrip: return indexCount > 1 ? indexCount - 1 : 0;
        case kPrimitivePoints: return indexCount;
    }
    return 0;
}

VertexDeclaration::VertexDeclaration(const VertexChannelsInfo& layout)
    : m_StreamMask(0)
{
    for (const VertexChannelsInfo::Channel& channel : layout.channels)
        if (channel.IsValid())
            m_StreamMask |= 1u << (channel.stream & 31);
}

// Lifetime, plug-ins and global switches.

void GfxDevice::Destroy()
{
    const MemLabelId label = m_Label;
    this->~GfxDevice();
    VZ_FREE(label, this);
}

void GfxDevice::BeginPluginRendering()
{
    InvalidateState();
}

void GfxDevice::EndPluginRendering()
{
    InvalidateState();
}

int32_t GfxDevice::GetDeviceLevel() const
{
    return 0;
}

void GfxDevice::SetActiveGraphicsTier(int32_t tier)
{
    GetGraphicsCaps().activeTier = tier;
}

void GfxDevice::SetDeviceIntSetting(int32_t value)
{
    m_DeviceIntSetting = value;
}

void GfxDevice::BlendBarrier() {}

int32_t GfxDevice::GetParallelRenderJobCount(int32_t) const
{
    return 1;
}

int32_t GfxDevice::GetMinRenderNodesPerJob() const
{
    return 128;
}

void GfxDevice::SetGlobalStencilRefBits(int32_t bits)
{
    m_GlobalStencilRefBits = bits;
}

void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((transformType & 4) != 0);
}

RectInt GfxDevice::GetActiveViewport() const
{
    return GetViewport();
}

// Textures, shaders and constant buffers.

void GfxDevice::SetSamplers(int32_t, int32_t, const GfxSamplerBinding*) {}

void GfxDevice::SetShaderPropertiesShared(const ShaderPropertySheet* sheet)
{
    if (sheet != nullptr)
        SetShaderPropertiesCopied(*sheet);
}

GpuProgram* GfxDevice::CreateGpuProgram(int32_t programType, const dynamic_array<uint8_t>& source, GpuProgramCreateOutput& output)
{
    return ::CreateGpuProgram(programType, source, output);
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}

void GfxDevice::UpdateConstantBuffer(uint64_t, const void*, uint32_t) {}

void GfxDevice::SetConstantBuffers(const uint64_t*, const uint64_t*, int32_t, int32_t) {}

void GfxDevice::AllocateConstantBufferData(void** outBlocks, const uint32_t* sizes, int32_t count)
{
    AllocateConstantBufferBlocks(outBlocks, sizes, count, kMemTempAlloc);
}

void GfxDevice::UpdateConstantBuffers(JobFence& fence, void** blocks, const uint64_t* keys, const uint32_t* sizes, int32_t count)
{
    UploadConstantBufferBlocks(fence, blocks, keys, sizes, count, kMemTempAlloc);
    for (int32_t i = 0; i < count; ++i)
        blocks[i] = nullptr;
}

void GfxDevice::AllocateConstantBufferBlocks(void** outBlocks, const uint32_t* sizes, int32_t count, MemLabelId label)
{
    for (int32_t i = 0; i < count; ++i)
        outBlocks[i] = VZ_MALLOC_ALIGNED(label, sizes[i], 16);
}

template<typename Size>
void GfxDevice::UploadConstantBufferBlocks(JobFence& fence, void* const* blocks, const uint64_t* keys, const Size* sizes, int32_t count,
                                           MemLabelId label)
{
    CompleteJobFenceIfSet(fence);
    for (int32_t i = 0; i < count; ++i)
    {
        UpdateConstantBuffer(keys[i], blocks[i], uint32_t(sizes[i]));
        VZ_FREE(label, blocks[i]);
    }
}
template void GfxDevice::UploadConstantBufferBlocks<uint32_t>(JobFence&, void* const*, const uint64_t*, const uint32_t*, int32_t, MemLabelId);
template void GfxDevice::UploadConstantBufferBlocks<uint64_t>(JobFence&, void* const*, const uint64_t*, const uint64_t*, int32_t, MemLabelId);

// Buffers.

void GfxDevice::CreateTransientBuffer(GfxBuffer*& outBuffer, uint32_t size, uint32_t stride, uint32_t mode)
{
    outBuffer = nullptr;
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.usage = kGfxBufferTargetTransient;
    desc.mode = mode;
    outBuffer = CreateBuffer(desc);
}

void GfxDevice::ResizeTransientBuffer(GfxBuffer* buffer, uint32_t size, uint32_t stride)
{
    if (buffer != nullptr)
        buffer->SetSizes(size, stride);
}

void* GfxDevice::BeginTransientBufferWrite(GfxBuffer* buffer)
{
    return BeginBufferWrite(buffer, 0, 0);
}

GfxBufferUpdateHandle* GfxDevice::CreateBufferUpdateHandle(GfxBuffer*)
{
    return nullptr;
}

void* GfxDevice::BeginBufferUpdate(GfxBufferUpdateHandle*, uint32_t)
{
    return nullptr;
}

void GfxDevice::DestroyBufferUpdateHandle(GfxBufferUpdateHandle*) {}

void GfxDevice::UpdateBufferRanges(GfxBuffer* buffer, const GfxBufferRange* ranges, int32_t rangeCount, uint32_t firstByte, uint32_t endByte)
{
    const uint32_t size = endByte > firstByte ? endByte - firstByte : 0;
    uint8_t* mapped = static_cast<uint8_t*>(BeginBufferWrite(buffer, firstByte, size));
    if (mapped != nullptr)
    {
        // Range offsets count from the mapped start; a range reaching past the mapping is refused.
        for (int32_t i = 0; i < rangeCount; ++i)
        {
            const GfxBufferRange& range = ranges[i];
            if (uint64_t(range.offset) + range.size > size)
            {
                VZ_REPORT(
                    kModeError, "UpdateBufferRanges: range [%u, %u) lies outside the %u mapped bytes", range.offset, range.offset + range.size, size);
                continue;
            }
            if (range.size != 0)
                std::memcpy(mapped + range.offset, range.source, range.size);
        }
    }
    EndBufferWrite(buffer, size);
}

// Draws and geometry jobs.

// A device without the batch path draws nothing, but the items are still its to free.
void GfxDevice::DrawSRPBatch(const GfxSRPBatch& batch)
{
    FreeWithLabel(batch.items, batch.itemLabel);
}

bool RefCountedBatchData::Release()
{
    if (m_References.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return false;
    const MemLabelId label = m_Label;
    if (m_OwnsData)
        FreeWithLabel(const_cast<void*>(m_Data), label);
    DeleteObjectWithLabel(this, label);
    return true;
}

VertexDeclaration* GfxDevice::GetVertexDeclaration(const VertexChannelsInfo&)
{
    return nullptr;
}

void GfxDevice::DrawBuffersStereoAware(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, const DrawBuffersRange*, int32_t,
                                       VertexDeclaration*)
{
}

void GfxDevice::DrawBuffersIndirect(GfxBuffer*, uint32_t, GfxBuffer* const*, const uint32_t*, int32_t, VertexDeclaration*, uint32_t, int32_t,
                                    uint32_t)
{
}

void GfxDevice::ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count)
{
    GetGeometryJobTasks().ScheduleGeometryJobs(*this, jobFunc, instructions, count, true);
}

int32_t GfxDevice::ScheduleDynamicVBOGeometryJob(const DynamicVBOGeometryJobData& data)
{
    GetGeometryJobTasks().ScheduleDynamicGeometryJobs(*this, data, true);
    return 0;
}

void GfxDevice::ScheduleComputeBufferGeometryJobs(GeometryJobFunc jobFunc, GeometryJobAfterScheduleFunc afterSchedule,
                                                  const ComputeBufferJobInstruction* instructions, uint32_t count)
{
    GetGeometryJobTasks().ScheduleComputeBufferGeometryJobs(*this, jobFunc, afterSchedule, instructions, count, true);
}

void GfxDevice::PutGeometryJobFence(GeometryJobFence& fence)
{
    if (fence == kNoGeometryJobFence)
        return;
    GetGeometryJobTasks().EndGeometryJob(*this, fence);
    fence = kNoGeometryJobFence;
}

void GfxDevice::WaitForGeometryJobs(uint32_t jobCount)
{
    GetGeometryJobTasks().EndGeometryJobs(*this, jobCount);
}

void GfxDevice::AddSetPassCallStat()
{
    ++m_Stats.counters.setPassCalls;
}

void GfxDevice::ReleaseSharedMeshData(SharedMeshData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedTextureData(const SharedTextureData* data)
{
    if (data != nullptr)
        data->Release();
}

void GfxDevice::ReleaseSharedObject(GfxSharedObject* object)
{
    if (object == nullptr || object->m_RefCount.fetch_sub(1, std::memory_order_acq_rel) != 1)
        return;
    DeleteObjectWithLabel(object, object->m_Label);
}

// GPU fences: no backend has them.

uint64_t GfxDevice::CreateGPUFence()
{
    return 0;
}

void GfxDevice::InsertGPUFence(uint64_t) {}

uint64_t GfxDevice::CreateAndInsertGPUFence()
{
    const uint64_t fence = CreateGPUFence();
    InsertGPUFence(fence);
    return fence;
}

void GfxDevice::ReleaseGPUFence(uint64_t) {}

bool GfxDevice::HasGPUFencePassed(uint64_t)
{
    return true;
}

void GfxDevice::WaitOnGPUFence(uint64_t, int32_t) {}

void GfxDevice::SubmitAsyncWork(const uint64_t*, int32_t, void*, void*, int32_t, int32_t) {}

// GPU skinning's two dispatches are in GpuSkinning.cpp.

void GfxDevice::UpdateSkinPoseBuffer(GfxBuffer* buffer, GfxSkinPoseData* poseData)
{
    if (poseData == nullptr)
        return;
    CompleteJobFenceIfSet(poseData->fence);
    SetComputeBufferData(buffer, poseData->matrices, poseData->matrixCount * uint32_t(sizeof(Matrix4x4f)), 0);
    if (poseData->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1 && poseData->destroy != nullptr)
        poseData->destroy(poseData);
}

// Render surfaces.

RenderSurfaceHandle GfxDevice::CreateRenderColorSurfaceSimple(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                              int32_t dimension, uint32_t format, uint32_t flags)
{
    return CreateRenderColorSurface(texture, width, height, samples, depth, -1, dimension, format, flags);
}

namespace
{
void FillSurface(RenderSurfaceBase& surface, TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth, int32_t dimension,
                 uint32_t format, uint32_t flags)
{
    surface.textureID = texture;
    surface.width = uint16_t(width);
    surface.height = uint16_t(height);
    surface.currentWidth = surface.width;
    surface.currentHeight = surface.height;
    surface.samples = uint16_t(samples < 1 ? 1 : samples);
    surface.depth = uint16_t(depth < 1 ? 1 : depth);
    surface.dimension = dimension;
    surface.format = format;
    surface.flags = flags;
    // Memoryless surfaces keep nothing between passes.
    surface.loadAction = kGfxLoadActionDontCare;
    surface.storeAction = (flags & kSurfaceFlagMemoryless) != 0 ? kGfxStoreActionDontCare : kGfxStoreActionStore;
    // A mipmapped surface gets the full chain; only 3D surfaces count their depth.
    if ((flags & kSurfaceFlagMipmaps) != 0)
    {
        const int32_t chainDepth = dimension == kSurfaceDimension3D ? int32_t(surface.depth) : 1;
        surface.mipCount = uint8_t(ComputeMipCount(surface.width, surface.height, chainDepth, kFormatNone));
    }
}
}

RenderSurfaceHandle GfxDevice::CreateRenderColorSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                        int32_t mipLimit, int32_t dimension, uint32_t format, uint32_t flags)
{
    RenderSurfaceHandle handle;
    RenderSurfaceBase* surface = AllocRenderSurface(true);
    if (surface == nullptr)
        return handle;
    FillSurface(*surface, texture, width, height, samples, depth, dimension, format, flags);
    surface->mipLimit = mipLimit;
    if (surface->mipCount > 0 && mipLimit >= 0 && GetGraphicsCaps().hasMipLevelLimit && mipLimit < surface->mipCount)
        surface->mipCount = uint8_t(mipLimit);
    if (!CreateColorRenderSurfacePlatform(surface, format))
        surface->flags |= kSurfaceFlagPlatformCreationFailed;
    handle.object = surface;
    return handle;
}

RenderSurfaceHandle GfxDevice::CreateRenderDepthSurface(TextureID texture, int32_t width, int32_t height, int32_t samples, int32_t depth,
                                                        int32_t dimension, uint32_t depthFormat, uint32_t flags)
{
    RenderSurfaceHandle handle;
    RenderSurfaceBase* surface = AllocRenderSurface(false);
    if (surface == nullptr)
        return handle;
    FillSurface(*surface, texture, width, height, samples, depth, dimension, depthFormat, flags);
    if (!CreateDepthRenderSurfacePlatform(surface, depthFormat))
        surface->flags |= kSurfaceFlagPlatformCreationFailed;
    handle.object = surface;
    return handle;
}

void GfxDevice::DestroyRenderSurface(RenderSurfaceHandle& handle)
{
    RenderSurfaceBase* surface = handle.object;
    if (surface == nullptr || surface->backBuffer)
        return;
    // Jobs in flight may still render into it.
    CompleteAllGraphicsJobs();
    DestroyRenderSurfacePlatform(surface);
    DeallocRenderSurface(surface);
    handle.object = nullptr;
}

void GfxDevice::ResolveDepthIntoTexture(RenderSurfaceHandle, RenderSurfaceHandle) {}

void GfxDevice::HintActiveRenderTarget() {}

void GfxDevice::HintDepthSurface(RenderSurfaceHandle) {}

int32_t GfxDevice::GetActiveRenderTargets(RenderSurfaceHandle* outColors, RenderSurfaceHandle& outDepth) const
{
    const int32_t count = GetActiveRenderTargetCount();
    for (int32_t i = 0; i < count; ++i)
        outColors[i] = GetActiveRenderColorSurface(i);
    outDepth = GetActiveRenderDepthSurface();
    return count;
}

int32_t GfxDevice::GetCurrentTargetWidth() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.object != nullptr ? color.object->width : 0;
}

int32_t GfxDevice::GetCurrentTargetHeight() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.object != nullptr ? color.object->height : 0;
}

bool GfxDevice::IsRenderingToBackBuffer() const
{
    const RenderSurfaceHandle color = GetActiveRenderColorSurface(0);
    return color.object != nullptr && color.object->backBuffer;
}

RenderSurfaceHandle GfxDevice::GetBackBufferColorSurface() const
{
    return RenderSurfaceHandle{const_cast<RenderSurfaceBase*>(&m_BackBufferColor)};
}

RenderSurfaceHandle GfxDevice::GetBackBufferDepthSurface() const
{
    return RenderSurfaceHandle{const_cast<RenderSurfaceBase*>(&m_BackBufferDepth)};
}

void GfxDevice::SetBackBufferColorDepthSurface(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
        m_BackBufferColor = *color;
    if (depth != nullptr)
        m_BackBufferDepth = *depth;
    m_BackBufferColor.backBuffer = true;
    m_BackBufferColor.colorSurface = true;
    m_BackBufferDepth.backBuffer = true;
    m_BackBufferDepth.colorSurface = false;
}

void GfxDevice::UpdateDynamicResolutionScale(const GfxDynamicResolutionEntry&) {}

RenderSurfaceBase* GfxDevice::AllocRenderSurface(bool isColor)
{
    const size_t size = GetRenderSurfaceRecordSize(isColor);
    if (size < sizeof(RenderSurfaceBase))
        return nullptr;
    void* memory = VZ_MALLOC_ALIGNED(m_Label, size, alignof(RenderSurfaceBase) < 16 ? 16 : alignof(RenderSurfaceBase));
    if (memory == nullptr)
        return nullptr;
    std::memset(memory, 0, size);
    RenderSurfaceBase* surface = new (memory) RenderSurfaceBase();
    surface->samples = 1;
    surface->colorSurface = isColor;
    return surface;
}

void GfxDevice::DeallocRenderSurface(RenderSurfaceBase* surface)
{
    VZ_FREE(m_Label, surface);
}

void GfxDevice::ReleaseTempColorSurface(RenderSurfaceBase*, int32_t) {}

void GfxDevice::ReleaseTempDepthSurface(RenderSurfaceBase*, int32_t) {}

void GfxDevice::AcquireTempColorSurface(RenderSurfaceBase*, uint32_t, const ColorRGBAf&) {}

void GfxDevice::AcquireTempDepthSurface(RenderSurfaceBase*, bool, uint32_t, float) {}

void GfxDevice::SetRenderSurfaceScale(RenderSurfaceBase*, float, float) {}

void GfxDevice::CopyRenderSurfaceDesc(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination != nullptr && source != nullptr && destination != source)
        std::memcpy(static_cast<void*>(destination), source, GetRenderSurfaceRecordSize(source->colorSurface));
}

void GfxDevice::AliasRenderSurfaceTexture(RenderSurfaceBase*, TextureID) {}

RenderSurfaceHandle GfxDevice::AliasRenderSurface(TextureID texture, RenderSurfaceHandle source)
{
    RenderSurfaceHandle handle;
    if (source.object == nullptr)
        return handle;
    RenderSurfaceBase* surface = AllocRenderSurface(source.object->colorSurface);
    if (surface == nullptr)
        return handle;
    CopyRenderSurfaceDesc(surface, source.object);
    surface->textureID = texture;
    AliasRenderSurfaceTexture(surface, source.object->textureID);
    handle.object = surface;
    return handle;
}

void GfxDevice::SetRenderSurfaceFlags(RenderSurfaceBase*, uint32_t) {}

// Texture IDs, native and asynchronously created textures.

TextureID GfxDevice::CreateTextureID()
{
    return CreateTextureIDFromPool();
}

void GfxDevice::CreateRenderSurfaceTextureID(RenderSurfaceBase*) {}

void GfxDevice::FreeTextureID(TextureID texture)
{
    FreeTextureIDToPool(texture);
}

void GfxDevice::RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t)
{
    TextureIdMap.SetResource(texture.m_ID, nativeTexture);
}

void GfxDevice::UnregisterNativeTexture(TextureID texture)
{
    TextureIdMap.SetResource(texture.m_ID, nullptr);
}

void GfxDevice::ReplaceTextureResource(TextureID destination, TextureID source)
{
    // An ID out of range is reported by the map; then nothing is deleted or freed either.
    const bool inRange = destination.m_ID <= GfxResourceIDMap::kMaxID && source.m_ID <= GfxResourceIDMap::kMaxID;
    SwapTextureResources(destination.m_ID, source.m_ID);
    if (!inRange)
        return;
    DeleteTexture(source);
    FreeTextureID(source);
}

bool GfxDevice::CanCreateTextureAsync(TextureID, int32_t, int32_t, int32_t, uint32_t, bool*, bool*)
{
    return false;
}

GfxAsyncTextureDesc* GfxDevice::CreateAsyncTextureDesc(const GfxAsyncTextureParams&)
{
    return nullptr;
}

bool GfxDevice::CreateTextureAsync(GfxAsyncTextureDesc*, GfxAsyncTextureHandle*& outHandle)
{
    outHandle = nullptr;
    return false;
}

void GfxDevice::ApplyAsyncTexture(GfxAsyncTextureDesc*, GfxAsyncTextureHandle*) {}

void GfxDevice::DestroyAsyncTextureHandle(GfxAsyncTextureHandle*) {}

void GfxDevice::DestroyAsyncTextureDesc(GfxAsyncTextureDesc*) {}

// Texture uploads and copies.

void GfxDevice::UploadTexture2DArray(TextureID, const uint8_t*, size_t, int32_t, int32_t, int32_t, uint32_t, int32_t, uint32_t) {}

void GfxDevice::UploadTextureCubeArray(TextureID, const uint8_t*, size_t, int32_t, int32_t, uint32_t, int32_t, uint32_t) {}

void GfxDevice::GenerateMips(RenderSurfaceBase*) {}
GfxSparseTileSize GfxDevice::CreateSparseTexture(TextureID, int32_t, int32_t, uint32_t, int32_t)
{
    return GfxSparseTileSize{};
}
void GfxDevice::UploadSparseTextureTile(TextureID, int32_t, int32_t, int32_t, const uint8_t*) {}

void GfxDevice::CopyTexture(TextureID, TextureID) {}

void GfxDevice::CopyTextureElement(TextureID, int32_t, int32_t, TextureID, int32_t, int32_t) {}

void GfxDevice::CopyTextureRegion(TextureID, int32_t, int32_t, const RectInt&, TextureID, int32_t, int32_t, int32_t, int32_t) {}

uint64_t GfxDevice::CreateExternalTextureFromNative(TextureID, void*, const void*)
{
    return (uint64_t(1) << 32) | 1u;
}

void GfxDevice::UpdateExternalTextureFromNative(TextureID, void*) {}

// Frame, presentation and thread ownership.

void GfxDevice::FinishFrameCommands() {}

void GfxDevice::ExecuteOnRenderThread(GfxRenderThreadCallback callback)
{
    if (callback != nullptr)
        callback(this, 1);
}

namespace
{
struct RenderThreadTaskRecord
{
    GfxRenderThreadTask task;
    void* userData;
};

void RunRenderThreadTask(int32_t, void* data)
{
    RenderThreadTaskRecord* record = static_cast<RenderThreadTaskRecord*>(data);
    const RenderThreadTaskRecord copy = *record;
    VZ_DELETE(record, kMemGfxDevice);
    copy.task(copy.userData);
}
}

void GfxDevice::RunOnRenderThread(GfxRenderThreadTask task, void* userData)
{
    if (task == nullptr)
        return;
    RenderThreadTaskRecord* record = VZ_NEW(RenderThreadTaskRecord, kMemGfxDevice)(RenderThreadTaskRecord{task, userData});
    IssuePluginEventAndData(&RunRenderThreadTask, 0, record, 0);
}

void GfxDevice::PresentFrame()
{
    PresentFrameImpl();
}

namespace
{
void DropBackBufferDraws(GfxDevice* device, int32_t phase)
{
    if (phase == 1)
        device->ApplyBackBufferDrawsDropped(true);
}

void KeepBackBufferDraws(GfxDevice* device, int32_t phase)
{
    if (phase == 1)
        device->ApplyBackBufferDrawsDropped(false);
}
}

void GfxDevice::SetBackBufferDrawsDropped(bool dropped)
{
    ExecuteOnRenderThread(dropped ? &DropBackBufferDraws : &KeepBackBufferDraws);
}

void GfxDevice::ApplyBackBufferDrawsDropped(bool) {}

bool GfxDevice::IsValidState()
{
    return true;
}

bool GfxDevice::HandleInvalidState()
{
    return true;
}

void GfxDevice::FlushCommands() {}

void GfxDevice::RestartFrameTiming() {}

uint32_t GfxDevice::InsertCPUFence()
{
    return 0;
}

bool GfxDevice::HasCPUFencePassed(uint32_t) const
{
    return true;
}

void GfxDevice::WaitOnCPUFence(uint32_t) {}

void GfxDevice::AcquireThreadOwnership() {}

void GfxDevice::ReleaseThreadOwnership() {}

void GfxDevice::AfterDrawCall() {}

void GfxDevice::ActivateGraphicsContext(uintptr_t) {}

// Depth bias, debug groups and names.

void GfxDevice::SetGlobalDepthBias(float bias, float slopeBias)
{
    m_State.depthBias = bias;
    m_State.slopeDepthBias = slopeBias;
    m_State.stateDirty = true;
}

void GfxDevice::GetGlobalDepthBias(float& bias, float& slopeBias) const
{
    bias = m_State.depthBias;
    slopeBias = m_State.slopeDepthBias;
}

void GfxDevice::PushDebugGroup(const ProfilerMarker&) {}

void GfxDevice::PopDebugGroup() {}

void GfxDevice::ReservedHookA() {}

void GfxDevice::ReservedHookB() {}

int32_t GfxDevice::ReservedHookC()
{
    return 0;
}

void GfxDevice::ReservedHookD() {}

void GfxDevice::ReservedHookE() {}

void GfxDevice::ReservedHookF() {}

int32_t GfxDevice::ReservedHookG()
{
    return 0;
}

void GfxDevice::SetTextureName(TextureID, const char*) {}

void GfxDevice::SetRenderSurfaceName(RenderSurfaceBase*, const char*) {}

void GfxDevice::SetBufferName(GfxBuffer*, const char*) {}

void GfxDevice::SetGpuProgramName(GpuProgram*, const char*) {}

// Native objects and plug-in events.

void* GfxDevice::GetNativeGfxDevice()
{
    return nullptr;
}

void* GfxDevice::GetNativeTexturePointer(TextureID)
{
    return nullptr;
}

void* GfxDevice::GetNativeBufferPointer(GfxBuffer*)
{
    return nullptr;
}

void GfxDevice::IssuePluginEventAndData(GfxPluginEventAndDataCallback callback, int32_t eventID, void* data, uint32_t)
{
    if (callback != nullptr)
        callback(eventID, data);
}

void GfxDevice::IssuePluginCustomEvent(GfxPluginEventAndDataCallback callback, void* data)
{
    IssuePluginEventAndData(callback, 6, data, 0);
}

void GfxDevice::IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback, const GfxTextureUpdateParams&)
{
    VZ_REPORT(kModeError, "IssuePluginCustomTextureUpdate is not supported by this GfxDevice");
}

void GfxDevice::IssuePluginEvent(int32_t eventID)
{
    const GfxPluginRenderEventVisitor source = s_PluginRenderEventSource.load(std::memory_order_acquire);
    if (!HasGfxDevice() || source == nullptr)
        return;
    struct Visit
    {
        GfxDevice* device;
        int32_t eventID;
    } visit{this, eventID};
    source(
        [](GfxPluginEventCallback callback, void* context) {
            Visit& v = *static_cast<Visit*>(context);
            if (callback != nullptr)
                v.device->IssuePluginEventCallback(callback, v.eventID);
        },
        &visit);
}

void GfxDevice::IssuePluginEventCallback(GfxPluginEventCallback callback, int32_t eventID)
{
    BeginPluginRendering();
    if (callback != nullptr)
        callback(eventID);
    EndPluginRendering();
}

// Buffer IDs, compute buffers and asynchronous readback.

int32_t GfxDevice::CreateBufferID()
{
    return s_BufferIDCounter.fetch_add(1, std::memory_order_relaxed) + 1;
}

void GfxDevice::FreeBufferID(int32_t) {}

void GfxDevice::SetComputeBufferData(GfxBuffer*, const void*, uint32_t, uint32_t) {}

void GfxDevice::GetComputeBufferData(GfxBuffer*, void*, uint32_t, uint32_t) {}

void GfxDevice::SetComputeBufferCounterValue(GfxBuffer*, uint32_t) {}

void GfxDevice::CopyComputeBufferCount(GfxBuffer*, GfxBuffer*, uint32_t) {}

void GfxDevice::CopyBuffer(GfxBuffer*, GfxBuffer*)
{
    VZ_REPORT(kModeError, "CopyBuffer is not supported by this GfxDevice");
}

GfxAsyncReadbackData* GfxDevice::CreateAsyncReadbackData()
{
    return VZ_NEW(GfxAsyncReadbackData, m_Label)();
}

void GfxDevice::DeleteAsyncReadbackData(GfxAsyncReadbackData* data)
{
    DeleteObjectWithLabel(data, m_Label);
}

void GfxDevice::RequestAsyncReadback(GfxAsyncReadbackData* data, const GfxAsyncReadbackRequest&)
{
    if (data == nullptr)
        return;
    VZ_REPORT(kModeError, "This GfxDevice does not support asynchronous readback");
    data->m_Status.store(kAsyncReadbackNotStartedOrFailed, std::memory_order_release);
}

void GfxDevice::UpdateAsyncReadbackData(GfxAsyncReadbackData*, bool) {}

// Random-write targets and compute.

void GfxDevice::SetRandomWriteTargetTexture(int32_t, TextureID) {}

void GfxDevice::SetRandomWriteTargetBuffer(int32_t, GfxBuffer*) {}

void GfxDevice::ClearRandomWriteTargets() {}

bool GfxDevice::HasActiveRandomWriteTargets() const
{
    return false;
}

GfxComputeProgram* GfxDevice::CreateComputeProgram(const uint8_t*, size_t, const char*)
{
    return nullptr;
}

void GfxDevice::DestroyComputeProgram(GfxComputeProgram*&) {}

void GfxDevice::ResolveComputeProgramResources(GfxComputeProgram*, GfxComputeKernelDesc&, std::vector<GfxComputeSharedConstantBuffer>&,
                                               std::vector<GfxComputeUniformEntry>&, bool)
{
}

void GfxDevice::CreateComputeConstantBuffers(int32_t, const uint32_t*, int32_t*) {}

void GfxDevice::DestroyComputeConstantBuffers(int32_t, int32_t*) {}

void GfxDevice::SetComputeUniform(GfxComputeProgram*, const GfxComputeUniform&, uint32_t, const void*) {}

void GfxDevice::UpdateComputeConstantBuffers(int32_t, const int32_t*, uint32_t, const uint8_t*, const uint32_t*, const uint32_t*, const int32_t*) {}

void GfxDevice::UpdateComputeResources(const GfxComputeResources&) {}

void GfxDevice::SetComputeProgram(GfxComputeProgram*) {}

void GfxDevice::DispatchComputeProgram(GfxComputeProgram*, uint32_t, uint32_t, uint32_t) {}

void GfxDevice::DispatchComputeProgramIndirect(GfxComputeProgram*, GfxBuffer*, uint32_t) {}

void GfxDevice::SetCommandQueueType(int32_t) {}

// Procedural draws, stereo and displays.

void GfxDevice::DrawProcedural(uint32_t, uint32_t, uint32_t) {}

void GfxDevice::DrawProceduralIndirect(uint32_t, GfxBuffer*, uint32_t) {}

void GfxDevice::DrawProceduralIndexed(GfxBuffer*, uint32_t, uint32_t, uint32_t) {}

void GfxDevice::DrawProceduralIndexedIndirect(GfxBuffer*, uint32_t, GfxBuffer*, uint32_t) {}

void GfxDevice::SetStereoTarget(int32_t) {}

void GfxDevice::BindDefaultFrameBuffer() {}

void GfxDevice::ForwardVRDeviceEvent(int32_t, intptr_t)
{
    // No VR device exists on this platform.
}

bool GfxDevice::ReservedQueryA()
{
    return true;
}

uint32_t GfxDevice::GetDeviceGeneration() const
{
    return 0;
}

uint32_t GfxDevice::ReservedQueryB()
{
    return 0;
}

bool GfxDevice::SetActiveDisplay(int32_t)
{
    return false;
}

// Asynchronous uploads, threads and jobs.

namespace
{
IAsyncUploadPump* s_AsyncUploadPump = nullptr;

// frameData is the quality level's buffer settings (an AsyncUploadBufferSettings), or null to keep
// the settings the pump holds.
AsyncUploadBufferSettings UploadSettings(const IAsyncUploadPump& pump, const void* frameData)
{
    return frameData != nullptr ? *static_cast<const AsyncUploadBufferSettings*>(frameData) : pump.GetStoredSettings();
}
} // namespace

IAsyncUploadPump* GetAsyncUploadPump()
{
    return s_AsyncUploadPump;
}

void SetAsyncUploadPump(IAsyncUploadPump* pump)
{
    s_AsyncUploadPump = pump;
}

void GfxDevice::ExecuteAsyncUploads(int32_t timeSliceMilliseconds, void* frameData)
{
    if (IAsyncUploadPump* pump = GetAsyncUploadPump())
        pump->TimeSlicedUpdate(*this, timeSliceMilliseconds, UploadSettings(*pump, frameData));
}

void GfxDevice::WaitForAsyncUpload(const AsyncUploadHandle& handle, void* frameData)
{
    if (IAsyncUploadPump* pump = GetAsyncUploadPump())
        pump->WaitForRequest(*this, handle, UploadSettings(*pump, frameData));
}

void GfxDevice::OnOwnerThreadChanged(uint64_t) {}

void GfxDevice::ExecuteAsync(int32_t count, GfxAsyncCallback callback, GfxDeviceAsyncCommand** items, void* userData, const JobFence& dependency)
{
    WaitForJobFence(dependency);
    for (int32_t i = 0; i < count; ++i)
    {
        GfxDeviceAsyncCommand* item = items[i];
        if (item == nullptr)
            continue;
        item->SetDevice(this);
        if (callback != nullptr)
            callback(item, userData);
        item->OnComplete();
    }
}

uint32_t GfxDevice::ReservedQueryC()
{
    return 0;
}

void GfxDevice::GetPreparedThreadedDeviceClient()
{
    VZ_REPORT(kModeError, "GetPreparedThreadedDeviceClient is not supported by this GfxDevice");
}

int32_t GfxDevice::GetDefaultGraphicsJobsSyncPoint() const
{
    return 1;
}

void GfxDevice::SetDeviceUserData(const uintptr_t* value)
{
    if (value != nullptr)
        m_DeviceUserData = *value;
}

RenderSurfaceBase* GfxDevice::AllocExternalRenderSurfaceRecord()
{
    return nullptr;
}

void GfxDevice::WrapExternalRenderSurface(RenderSurfaceHandle& handle, RenderSurfaceBase* surface, intptr_t)
{
    handle.object = surface;
}

void GfxDevice::ReleaseExternalRenderSurfaceRecord(RenderSurfaceHandle& handle)
{
    handle.object = nullptr;
}

void GfxDevice::BeginGPUSample(GfxGPUSample*, intptr_t, intptr_t) {}

void GfxDevice::EndGPUSample(GfxGPUSample*, intptr_t) {}

// Render targets and render passes.

bool GfxDevice::HasGPUFrameCompleted(uint64_t)
{
    return true;
}

void GfxDevice::WaitForGPUFrame(uint64_t) {}

// The base render-pass emulation is in GfxDeviceRenderPass.cpp.
