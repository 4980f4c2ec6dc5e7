#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include <atomic>
#include "Platform/Host/Host.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/metal/FrameTimingManagerMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Utilities/TimeStamp.h"

namespace
{
constexpr uint32_t kScratchChunkSize = 0x400000;
constexpr int32_t kPluginEventInitialize = 0;
constexpr int32_t kPluginEventShutdown = 1;

std::atomic<const MetalDeviceServices*> s_Services{nullptr};
// The one Metal device; its completion handlers reach its frame timing through it.
std::atomic<GfxDeviceMetal*> s_Device{nullptr};

const MetalDeviceServices& Services()
{
    static const MetalDeviceServices kNone;
    const MetalDeviceServices* services = s_Services.load(std::memory_order_acquire);
    return services != nullptr ? *services : kNone;
}

bool FrameTimingStatsEnabled()
{
    const MetalDeviceServices& services = Services();
    return services.frameTimingStatsEnabled != nullptr && services.frameTimingStatsEnabled();
}

MTLCommandQueue* MainQueue()
{
    const MetalDeviceServices& services = Services();
    return services.commandQueue != nullptr ? services.commandQueue() : nullptr;
}

MTLCommandQueue* SecondQueue()
{
    const MetalDeviceServices& services = Services();
    return services.secondCommandQueue != nullptr ? services.secondCommandQueue() : nullptr;
}

void StoreGPUTime(int slot, double seconds)
{
    if (GfxDeviceMetal* device = s_Device.load(std::memory_order_acquire))
        if (FrameTimingManagerMetal* timing = device->GetMetalFrameTiming())
            timing->SetGPUTime(slot, seconds);
}

uint64_t TicksSince1970()
{
    return uint64_t(GetCurrentTimeStamp() - kUnixEpochTicks);
}

void SetUpBackBufferSurface(RenderSurfaceMetal& surface, bool color)
{
    surface = RenderSurfaceMetal();
    surface.samples = 1;
    surface.dimension = 2;
    surface.colorSurface = color;
    surface.backBuffer = true;
}
}

void SetMetalDeviceServices(const MetalDeviceServices* services)
{
    s_Services.store(services, std::memory_order_release);
}

MTLCommandBuffer* VuzadCurrentMTLCommandBuffer()
{
    GfxDeviceMetal* device = s_Device.load(std::memory_order_acquire);
    return device != nullptr ? device->GetCommandContext().GetCurrentCommandBuffer() : nullptr;
}

void RegisterMetalDeviceFactories()
{
    SetMetalGfxDeviceConstructor(&CreateGfxDeviceMetal);
}

GfxDevice* CreateGfxDeviceMetal(void* mtlDevice)
{
    LoadMetalClasses();
    const MetalDeviceServices& services = Services();
    if (services.initRendering != nullptr)
        services.initRendering();
    MTLDevice* device = static_cast<MTLDevice*>(mtlDevice);
    if (device == nullptr)
        return nullptr;
    MetalCapsInputs inputs;
    inputs.physicalMemoryMB = HostPhysicalMemoryMB();
    inputs.hasWideColor = services.hasWideColor != nullptr && services.hasWideColor();
    if (services.colorGamuts != nullptr)
        inputs.colorGamuts = services.colorGamuts(&inputs.colorGamutCount);
    inputs.linearColorSpace = services.linearColorSpace != nullptr && services.linearColorSpace();
    inputs.splittingVariable = HostEnvironmentValue("VUZAD_METAL_SPLITTING_CB_COMMITS");
    FillMetalCaps(GetGraphicsCaps(), device, inputs);
    return VZ_NEW(GfxDeviceMetal, kMemGfxDevice)(device);
}

GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : GfxThreadableDevice(kMemGfxDevice)
    , m_Device(MTLRetain(device))
    , m_StateCaches(CreateMetalStateCaches())
    , m_VertexDeclarations(0)
    , m_Buffers(device, &m_Retired)
    , m_Textures(device, m_Context, &EndPassKeepingTargets, this)
{
    MetalCommandContextServices context;
    context.device = device;
    context.mainQueue = MainQueue;
    context.secondQueue = SecondQueue;
    context.hasHeapsAndFences = GetGraphicsCaps().metal.hasHeapsAndFences;
    context.defersStoreActions = GetGraphicsCaps().metal.defersStoreActions;
    context.frameTimingStatsEnabled = FrameTimingStatsEnabled;
    context.storeGPUTime = StoreGPUTime;
    m_Context.SetDevice(context);
    m_Context.SetEndOfPassCallback(&EndOfPass, this);
    InvalidateState();
    SetRenderer(kGfxRendererMetal);
    SetDeviceIntSetting(MetalFrameSubmission::kFramesInFlight);
    s_Device.store(this, std::memory_order_release);

    m_UploadScratch = VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(device, &m_Retired, 0, kScratchChunkSize, 16, 4, 0);
    m_SecondScratch = VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(device, &m_Retired, 3, kScratchChunkSize, 1, 1, 32);
    SetUpBackBufferSurface(m_BackBufferColorSurface, true);
    SetUpBackBufferSurface(m_BackBufferDepthSurface, false);
    SetBackBufferColorDepthSurface(&m_BackBufferColorSurface, &m_BackBufferDepthSurface);

    m_Timing = VZ_NEW(FrameTimingManagerMetal, kMemGfxDevice)(Services().maximumFramesPerSecond);
    SetFrameTimingManager(m_Timing);
    if (Services().sendDeviceEvent != nullptr)
        Services().sendDeviceEvent(this, kGfxRendererMetal, kPluginEventInitialize);
}

GfxDeviceMetal::~GfxDeviceMetal()
{
    if (Services().sendDeviceEvent != nullptr)
        Services().sendDeviceEvent(nullptr, kGfxRendererMetal, kPluginEventShutdown);
    ReleaseDefaultBuffers();
    EndRenderPass(true);
    // The frame's work goes before the memory it reads.
    m_Context.Commit(MetalCommandContext::kWaitUntilCompleted);
    m_VertexDeclarations.Clear();
    m_DepthStencilCache.Clear();
    DestroyMetalStateCaches(m_StateCaches);
    VZ_DELETE(m_UploadScratch, kMemGfxDevice);
    VZ_DELETE(m_SecondScratch, kMemGfxDevice);
    s_Device.store(nullptr, std::memory_order_release);
    SetFrameTimingManager(nullptr);
    m_Timing = nullptr;
    ReleaseSurfaceTextures(m_BackBufferColorSurface);
    ReleaseSurfaceTextures(m_BackBufferDepthSurface);
    ReleaseRetiredScratchChunks(m_Retired, true);
    MTLRelease(m_Device);
}

DeviceBlendState* GfxDeviceMetal::CreateBlendState(const BlendStateDesc& desc)
{
    return reinterpret_cast<DeviceBlendState*>(const_cast<BlendStateDesc*>(m_StateCaches->CreateBlendState(desc)));
}
DeviceDepthState* GfxDeviceMetal::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<DeviceDepthState*>(const_cast<DepthStateDesc*>(m_StateCaches->CreateDepthState(desc)));
}
DeviceStencilState* GfxDeviceMetal::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<DeviceStencilState*>(const_cast<StencilStateDesc*>(m_StateCaches->CreateStencilState(desc)));
}
DeviceRasterState* GfxDeviceMetal::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<DeviceRasterState*>(const_cast<RasterStateDesc*>(m_StateCaches->CreateRasterState(desc)));
}

// Textures, samplers and programs are not made on Metal yet: nothing to bind.
void GfxDeviceMetal::SetTextures(int32_t, int32_t, const GfxTextureBinding*) {}
void GfxDeviceMetal::SetTextureParams(TextureID, const GfxTextureParams&) {}
void GfxDeviceMetal::SetShaderPropertiesCopied(const ShaderPropertySheet&) {}
void GfxDeviceMetal::SetShadersMainThread(GpuProgram* const*, const GpuProgramParameters* const*) {}
bool GfxDeviceMetal::IsShaderActive(int32_t) const
{
    return false;
}
void GfxDeviceMetal::DestroySubProgram(ShaderSubProgram*) {}

GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    static std::atomic<int32_t> s_NextID{1};
    return m_Buffers.CreateBuffer(desc, s_NextID.fetch_add(1, std::memory_order_relaxed));
}

void GfxDeviceMetal::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    m_Buffers.InitializeBuffer(metal, data, (buffer->GetDesc().usage & kGfxBufferTargetTransient) != 0);
    LinkBuffer(buffer);
}

void GfxDeviceMetal::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    m_Buffers.UpdateBuffer(static_cast<BufferMetal*>(buffer), data, 0);
}

void* GfxDeviceMetal::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    return m_Buffers.BeginBufferWrite(static_cast<BufferMetal*>(buffer), offset, size);
}

void GfxDeviceMetal::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    m_Buffers.EndBufferWrite(static_cast<BufferMetal*>(buffer), bytesWritten);
}

void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    m_Buffers.DeleteBuffer(static_cast<BufferMetal*>(buffer));
}

void GfxDeviceMetal::CreateTransientBuffer(GfxBuffer*& outBuffer, uint32_t size, uint32_t stride, uint32_t mode)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.usage = kGfxBufferTargetTransient;
    desc.mode = mode;
    BufferMetal* buffer = static_cast<BufferMetal*>(CreateBuffer(desc));
    m_Buffers.InitializeBuffer(buffer, nullptr, true);
    m_Buffers.PointAtScratchRegion(buffer, *m_UploadScratch, size);
    outBuffer = buffer;
}

void GfxDeviceMetal::ResizeTransientBuffer(GfxBuffer* buffer, uint32_t size, uint32_t stride)
{
    if (buffer == nullptr)
        return;
    buffer->SetSizes(size, stride);
    m_Buffers.PointAtScratchRegion(static_cast<BufferMetal*>(buffer), *m_UploadScratch, size);
}

VertexDeclaration* GfxDeviceMetal::GetVertexDeclaration(const VertexChannelsInfo& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

// Grabs and reading back are not done on Metal yet: nothing, or refused.
void GfxDeviceMetal::GrabIntoRenderTexture(RenderSurfaceHandle, RenderSurfaceHandle, int32_t, int32_t, int32_t, int32_t) {}

bool GfxDeviceMetal::ReadbackImage(int32_t, int32_t, int32_t, int32_t, ImageReference&)
{
    return false;
}
bool GfxDeviceMetal::ReadPixels(int32_t, int32_t, int32_t, int32_t, uint8_t*, uint32_t)
{
    return false;
}

void* GfxDeviceMetal::GetNativeGfxDevice()
{
    return m_Device;
}

bool GfxDeviceMetal::HasGPUFrameCompleted(uint64_t frameIndex)
{
    return MetalFrameSubmission::HasGPUFrameCompleted(int32_t(frameIndex));
}

void GfxDeviceMetal::RestartFrameTiming()
{
    if (m_Timing != nullptr)
        m_Timing->Restart();
}

MTLTexture* GfxDeviceMetal::TakeDrawableTexture()
{
    return Services().drawableTexture != nullptr ? Services().drawableTexture() : nullptr;
}

MTLTexture* GfxDeviceMetal::TakeDisplayDrawableTexture(void* displaySurface)
{
    return Services().displayDrawableTexture != nullptr ? Services().displayDrawableTexture(displaySurface) : nullptr;
}

void GfxDeviceMetal::BeginFrame()
{
    SetInsideFrame(true);
    m_State.stateDirty = true;
    const int32_t frame = GetMetalSubmittedFrame();
    if (frame == m_LastBegunFrame)
        return;
    m_LastBegunFrame = frame;
    if (Services().startFrameRendering != nullptr)
        Services().startFrameRendering();
    BindBackBuffer();
}

void GfxDeviceMetal::EndFrame()
{
    SetInsideFrame(false);
    m_State.stateDirty = true;
}

void GfxDeviceMetal::RecycleFrameMemory(void* userData)
{
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(userData);
    device->m_UploadScratch->EndFrame();
    device->m_SecondScratch->EndFrame();
    ReleaseRetiredScratchChunks(device->m_Retired, false);
}

void GfxDeviceMetal::SubmitFrame()
{
    m_Frames.Submit(m_Context, &RecycleFrameMemory, this);
    // The drawable belongs to the frame that presented it.
    MTLRelease(m_BackBufferColorSurface.texture);
    m_BackBufferColorSurface.texture = nullptr;
}

void GfxDeviceMetal::FinishFrameCommands()
{
    EndRenderPass(true);
    if (m_Targets.color[0] != &m_BackBufferColorSurface)
        BindBackBuffer();
    SubmitFrame();
}

void GfxDeviceMetal::PresentFrameImpl()
{
    EndRenderPass(true);
    const uint64_t presentStart = TicksSince1970();
    if (Services().callbackPresent != nullptr)
        Services().callbackPresent(GetFrameStats());
    SubmitFrame();
    const uint64_t presentEnd = TicksSince1970();
    if (m_Timing != nullptr)
        m_Timing->FramePresented(presentStart, presentEnd, FrameTimingStatsEnabled());
    if (Services().endFrameRendering != nullptr)
        Services().endFrameRendering();
}

void GfxDeviceMetal::FlushCommands()
{
    EndRenderPass(true);
    m_Context.Commit(MetalCommandContext::kWaitNone);
}

void GfxDeviceMetal::CommitAndWait()
{
    EndRenderPass(true);
    m_Context.Commit(MetalCommandContext::kWaitUntilCompleted);
}
