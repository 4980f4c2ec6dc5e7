/*
 * Builds the Metal device and carries it through its frames, from creation over buffers, programs
 * and state to submission and teardown. The application shell is reached through one table of
 * optional callbacks, and a missing callback falls back to null, false, zero or no action.
 * Creation fills the capabilities first, because the constructors read them. A frame starts in
 * BeginFrame and leaves through PresentFrameImpl or FinishFrameCommands, which both end the open
 * pass and go through SubmitFrame. That path also recycles the scratch memory, heaps and constant
 * buffers the frame used, so anything placed in them lasts for one frame.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include <atomic>
#include "Platform/Host/Host.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxDeviceInitialization.h"
#include "Runtime/GfxDevice/metal/FrameTimingManagerMetal.h"
#include "Runtime/GfxDevice/metal/MetalCaps.h"
#include "Runtime/GfxDevice/metal/MetalFormats.h"
#include "Runtime/GfxDevice/metal/MetalFrameCounters.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/MemoryPool.h"
#include "Runtime/Utilities/TimeStamp.h"

namespace
{
// 4 MiB (4194304 bytes), the chunk size of both scratch buffers.
constexpr uint32_t kScratchChunkSize = 0x400000;
// Events for native plug-ins: the first is sent with the new device, the second with a null
// device.
constexpr int32_t kPluginEventInitialize = 0;
constexpr int32_t kPluginEventShutdown = 1;
// The asynchronous read-back records: 16-byte blocks, 256-byte bubbles (a page after rounding).
constexpr int kAsyncDataBlockSize = 16;
constexpr int kAsyncDataAllocationSize = 256;
constexpr int kAsyncDataAlignment = 16;

// Borrowed, not copied: the installed table has to outlive its use. The release store and the
// acquire load make the fields written before installation visible to other threads.
std::atomic<const MetalDeviceServices*> s_Services{nullptr};
// The one Metal device; its completion handlers reach its frame timing through it.
std::atomic<GfxDeviceMetal*> s_Device{nullptr};

// Falls back to a table whose callbacks are all null, so callers test the callback they need and
// not the table.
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

// Can run while the device is being built or torn down, so both the device and its timing are
// tested; a time that finds neither is dropped.
void StoreGPUTime(int slot, double seconds)
{
    if (GfxDeviceMetal* device = s_Device.load(std::memory_order_acquire))
        if (FrameTimingManagerMetal* timing = device->GetMetalFrameTiming())
            timing->SetGPUTime(slot, seconds);
}

bool IsOS10OrLater()
{
    return GetGraphicsCaps().metal.isOS10OrLater;
}

// Heaps serve from OS 10 on devices with private tessellation memory.
bool HeapsInUse()
{
    return GetGraphicsCaps().metal.isOS10OrLater && GetGraphicsCaps().metal.hasPrivateTessellationMemory;
}

// Shared by ordinary and transient buffers. IDs start at 1, and relaxed order is enough because
// the callers need distinct numbers and no ordering of other memory.
int32_t NextBufferID()
{
    static std::atomic<int32_t> s_NextID{1};
    return s_NextID.fetch_add(1, std::memory_order_relaxed);
}

// The unit FramePresented takes: 10000 ticks to the millisecond.
uint64_t TicksSince1970()
{
    return uint64_t(GetCurrentTimeStamp() - kUnixEpochTicks);
}

// The assignment wipes the whole record, texture included, without releasing anything. The
// constructor calls this while neither back buffer surface holds a texture yet.
void SetUpBackBufferSurface(RenderSurfaceMetal& surface, bool color)
{
    surface = RenderSurfaceMetal();
    surface.samples = 1;
    surface.dimension = 2;
    surface.colorSurface = color;
    surface.backBuffer = true;
}
}

// Belongs before the device is created: creation calls initRendering, and the constructor reads
// maximumFramesPerSecond once. The other callbacks are looked up again at each use. Null brings
// back the empty table.
void SetMetalDeviceServices(const MetalDeviceServices* services)
{
    s_Services.store(services, std::memory_order_release);
}

void* GetMetalBundle()
{
    return Services().metalBundle != nullptr ? Services().metalBundle() : nullptr;
}

// The acquire load pairs with the store in the device's constructor, so the shell may ask before a
// device exists and gets null.
MTLCommandBuffer* VuzadCurrentMTLCommandBuffer()
{
    GfxDeviceMetal* device = s_Device.load(std::memory_order_acquire);
    return device != nullptr ? device->GetCommandContext().GetCurrentCommandBuffer() : nullptr;
}

void RegisterMetalDeviceFactories()
{
    SetMetalGfxDeviceConstructor(&CreateGfxDeviceMetal);
    RegisterMetalGpuProgramCreator();
}

// The Metal classes load before anything touches the device. The shell's initRendering runs even
// when the device turns out to be null, in which case null is returned.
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
    // Has to come before the constructor call below: it reads the tessellation, heap and
    // store-action capabilities to set up its members.
    FillMetalCaps(GetGraphicsCaps(), device, inputs);
    return VZ_NEW(GfxDeviceMetal, kMemGfxDevice)(device);
}

// Holds its own reference on the MTLDevice, given back in the destructor. Members are built in the
// order the header declares them, so m_Context and m_Retired already exist when m_Textures and
// m_Buffers are handed them; keep that order when moving fields.
GfxDeviceMetalBase::GfxDeviceMetalBase(MTLDevice* device)
    : GfxThreadableDevice(kMemGfxDevice)
    , m_Device(MTLRetain(device))
    , m_VertexDeclarations(0)
    , m_Buffers(device, &m_Retired)
    , m_Textures(device, m_Context, &EndPassKeepingTargets, this)
    , m_TextureBindings(device)
{
    // Programs compile on this device; tessellation needs feature set 5 on OS 10.
    MetalProgramServices programs;
    programs.device = device;
    programs.supportsTessellation = GetGraphicsCaps().metal.hasPrivateTessellationMemory;
    programs.formats = &m_PassFormats;
    SetMetalProgramServices(&programs);
    MetalCommandContextServices context;
    context.device = device;
    context.mainQueue = MainQueue;
    context.secondQueue = SecondQueue;
    context.hasHeapsAndFences = GetGraphicsCaps().metal.hasHeapsAndFences;
    context.defersStoreActions = GetGraphicsCaps().metal.defersStoreActions;
    context.frameTimingStatsEnabled = FrameTimingStatsEnabled;
    context.storeGPUTime = StoreGPUTime;
    // The queues, the timing switch and the GPU-time sink are passed as functions, so the context
    // asks the shell through them at the time of use.
    m_Context.SetDevice(context);
    ClearRandomWriteTargets();
    // Inside a constructor a virtual call stays in this class, so this runs the version below and
    // not an override of a derived class.
    InvalidateState();
    ResetFrameStats();
    SetRenderer(kGfxRendererMetal);
    // Programs take their values packed (SetShadersThreadable).
    SetTakesPreparedShaderParameters(true);
    m_State.stateDirty = true;
    m_State.depthBias = 0.0f;
    m_State.slopeDepthBias = 0.0f;
    SetDeviceIntSetting(MetalFrameSubmission::kFramesInFlight);
    GetStereoSupport().Initialize(this, this);
    // The callback is a static function, so the device travels along as its user data.
    m_Context.SetEndOfPassCallback(&EndOfPass, this);
    m_AsyncDataPool =
        VZ_NEW(MemoryPool, kMemGfxDevice)(kMemGfxDevice, false, "AsyncDataPool", kAsyncDataBlockSize, kAsyncDataAllocationSize, kAsyncDataAlignment);
}

// Runs after ~GfxDeviceMetal, when the GPU work is complete and the scratch memory is gone. The
// program services are cleared only if they still name this device, so those installed by another
// device stay in place.
GfxDeviceMetalBase::~GfxDeviceMetalBase()
{
    if (GetMetalProgramServices().device == m_Device)
        SetMetalProgramServices(nullptr);
    m_ConstantBuffers.ResetBindings();
    ReleaseClearPrograms();
    VZ_DELETE(m_AsyncDataPool, kMemGfxDevice);
    m_AsyncDataPool = nullptr;
    MTLRelease(m_Device);
}

// Adds what the base class leaves null: heaps, state caches, both scratch buffers and the timing.
// Base methods that use these members depend on this constructor having run.
GfxDeviceMetal::GfxDeviceMetal(MTLDevice* device)
    : GfxDeviceMetalBase(device)
{
    // Published before m_Timing is made, which is why StoreGPUTime tests for a null timing.
    s_Device.store(this, std::memory_order_release);
    m_LastBegunFrame = 0;
    m_Heaps = VZ_NEW(MetalHeapAllocator, kMemGfxDevice)(device, HeapsInUse());
    m_StateCaches = CreateMetalStateCaches();
    m_UploadScratch = VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(device, &m_Retired, 0, kScratchChunkSize, 16, 4, 0);
    // The constant buffers get their scratch memory before the reset that prepares them for the
    // first frame.
    m_ConstantBuffers.SetUploadScratch(m_UploadScratch);
    m_ConstantBuffers.ResetForFrame();
    m_SecondScratch = VZ_NEW(MetalScratchBuffer, kMemGfxDevice)(device, &m_Retired, 3, kScratchChunkSize, 1, 1, 32);
    SetUpBackBufferSurface(m_BackBufferColorSurface, true);
    SetUpBackBufferSurface(m_BackBufferDepthSurface, false);
    SetBackBufferColorDepthSurface(&m_BackBufferColorSurface, &m_BackBufferDepthSurface);

    m_Timing = VZ_NEW(FrameTimingManagerMetal, kMemGfxDevice)(Services().maximumFramesPerSecond);
    SetFrameTimingManager(m_Timing);
    // Sent last, so that plug-ins receive a device whose members are all in place.
    if (Services().sendDeviceEvent != nullptr)
        Services().sendDeviceEvent(this, kGfxRendererMetal, kPluginEventInitialize);
}

// Tears down in dependency order: plug-ins are told while everything still exists, the open pass
// ends, and the GPU finishes before the caches, scratch buffers and heaps it may read are deleted.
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
    m_StateCaches = nullptr;
    // The constant buffers let go of the upload scratch before it is deleted.
    m_ConstantBuffers.SetUploadScratch(nullptr);
    VZ_DELETE(m_UploadScratch, kMemGfxDevice);
    VZ_DELETE(m_SecondScratch, kMemGfxDevice);
    m_UploadScratch = m_SecondScratch = nullptr;
    VZ_DELETE(m_Heaps, kMemGfxDevice);
    m_Heaps = nullptr;
    // Cleared after the wait above, so the GPU times of the last command buffers can still be
    // stored, and before m_Timing is dropped.
    s_Device.store(nullptr, std::memory_order_release);
    SetFrameTimingManager(nullptr);
    m_Timing = nullptr;
    ReleaseSurfaceTextures(m_BackBufferColorSurface);
    ReleaseSurfaceTextures(m_BackBufferDepthSurface);
    // Passes true, since the GPU has finished; the per-frame recycling passes false.
    ReleaseRetiredScratchChunks(m_Retired, true);
}

// Forgets what was set, so that the next draw sends its state again. A stencil reference of -1
// lies outside the values a stencil buffer can hold, and the two dirty flags start out true for
// the same reason. The constant buffers drop their bindings as well.
void GfxDeviceMetalBase::InvalidateState()
{
    GfxThreadableDevice::InvalidateState();
    m_BlendState = nullptr;
    m_RasterState = nullptr;
    m_DepthState = nullptr;
    m_StencilState = nullptr;
    m_StencilRef = -1;
    m_RasterDirty = m_DepthStencilDirty = true;
    m_ConstantBuffers.ResetBindings();
    m_ConstantBuffers.OnBindingsLost();
}

// The handle is the address of a description held by the state caches, cast to an opaque type; no
// Metal object is made here. The caches are destroyed with the device, and their handles go with
// them. The three methods below work the same way, and each handle must be cast back to its own
// description type.
DeviceBlendState* GfxDeviceMetalBase::CreateBlendState(const BlendStateDesc& desc)
{
    return reinterpret_cast<DeviceBlendState*>(const_cast<BlendStateDesc*>(m_StateCaches->CreateBlendState(desc)));
}
DeviceDepthState* GfxDeviceMetalBase::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<DeviceDepthState*>(const_cast<DepthStateDesc*>(m_StateCaches->CreateDepthState(desc)));
}
DeviceStencilState* GfxDeviceMetalBase::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<DeviceStencilState*>(const_cast<StencilStateDesc*>(m_StateCaches->CreateStencilState(desc)));
}
DeviceRasterState* GfxDeviceMetalBase::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<DeviceRasterState*>(const_cast<RasterStateDesc*>(m_StateCaches->CreateRasterState(desc)));
}

void GfxDeviceMetalBase::SetTextures(int32_t stage, int32_t count, const GfxTextureBinding* bindings)
{
    for (int32_t i = 0; i < count; ++i)
        m_TextureBindings.BindTexture(stage, bindings[i].bindIndex, bindings[i].samplerIndex, -1, bindings[i].texture.m_ID);
}
void GfxDeviceMetalBase::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    // The mip bias is not used by Metal.
    SetMetalTextureParams(texture.m_ID, params.filter, params.wrapU, params.wrapV, params.wrapW, params.anisotropy, params.hasMipmaps);
}
// Writes a property sheet into the programs set last, first vertex (1), then fragment (2). A stage
// without a Metal program or without parameters is skipped; the dynamic_cast also yields null for
// an empty slot.
void GfxDeviceMetalBase::SetShaderPropertiesCopied(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    for (int32_t stage : {1, 2})
    {
        GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(m_CurrentPrograms[stage]);
        const GpuProgramParameters* parameters = m_CurrentParameters[stage];
        if (program == nullptr || parameters == nullptr)
            continue;
        // Temporary memory that ends with this loop step, so the packed values have to be consumed
        // inside ApplyParameters.
        dynamic_array<uint8_t> packed(kMemTempAlloc);
        parameters->PrepareValues(sheet, packed);
        program->ApplyParameters(*parameters, packed.data(), packed.size(), m_ConstantBuffers, this);
    }
}
// Does nothing, because the constructor asked for prepared parameters: the work happens in
// SetShadersThreadable.
void GfxDeviceMetalBase::SetShadersMainThread(GpuProgram* const*, const GpuProgramParameters* const*) {}
void GfxDeviceMetalBase::SetShadersThreadable(GpuProgram* const* programs, const GpuProgramParameters* const* parameters,
                                              const uint8_t* const* packedBuffers)
{
    // Both slots are recorded before any value is written, because the registration below reads
    // the current programs of both stages and ApplyParameters writes into the buffers it
    // registers. A null program array empties both slots.
    for (int32_t stage : {1, 2})
    {
        m_CurrentPrograms[stage] = programs != nullptr ? programs[stage] : nullptr;
        m_CurrentParameters[stage] = parameters != nullptr ? parameters[stage] : nullptr;
    }
    RegisterProgramConstantBuffers();
    for (int32_t stage : {1, 2})
    {
        GpuProgramMetal* program = dynamic_cast<GpuProgramMetal*>(m_CurrentPrograms[stage]);
        const GpuProgramParameters* stageParameters = m_CurrentParameters[stage];
        if (program == nullptr || stageParameters == nullptr || packedBuffers == nullptr || packedBuffers[stage] == nullptr)
            continue;
        // The packed size is at most the parameters' buffer size.
        program->ApplyParameters(*stageParameters, packedBuffers[stage], stageParameters->GetBufferSize(), m_ConstantBuffers, this);
    }
}
// SetShadersThreadable fills slots 1 and 2 alone, so stages 4 and 5 are answered from the vertex
// program: active when its patch type is not 0. Other stages outside 0 to 5, such as -1 or 6,
// count as inactive.
bool GfxDeviceMetalBase::IsShaderActive(int32_t stage) const
{
    if (stage == 4 || stage == 5)
    {
        const GpuProgramMetal* vertex = dynamic_cast<const GpuProgramMetal*>(m_CurrentPrograms[1]);
        return vertex != nullptr && vertex->GetPatchType() != 0;
    }
    return stage >= 0 && stage < kProgramStages && m_CurrentPrograms[stage] != nullptr;
}
void GfxDeviceMetalBase::DestroySubProgram(ShaderSubProgram*) {}
void GfxDeviceMetalBase::DestroyGpuProgram(GpuProgram* program)
{
    GfxDevice::DestroyGpuProgram(program);
    // The program may be gone by now, so the pointer is compared and not followed. Emptying the
    // slots keeps a later SetShaderPropertiesCopied from using it.
    for (int32_t stage = 0; stage < kProgramStages; ++stage)
        if (m_CurrentPrograms[stage] == program)
        {
            m_CurrentPrograms[stage] = nullptr;
            m_CurrentParameters[stage] = nullptr;
        }
}
// Null data and a key that is not registered both end as position -1, and the update is dropped
// without a message.
void GfxDeviceMetalBase::UpdateConstantBuffer(uint64_t key, const void* data, uint32_t size)
{
    const int32_t position = data != nullptr ? m_ConstantBuffers.Find(int64_t(key)) : -1;
    if (position >= 0)
        m_ConstantBuffers.Write(position, 0, data, size);
}
void GfxDeviceMetalBase::SetGpuProgramName(GpuProgram* program, const char* name)
{
    GpuProgramMetal* metal = dynamic_cast<GpuProgramMetal*>(program);
    if (metal == nullptr)
        return;
    metal->SetLabel(name);
    // A tessellating vertex program also has a patch kernel, which gets the same label; a null
    // name becomes an empty one there.
    if (MTLFunction* kernel = metal->GetPatchKernel())
        kernel->setLabel(name != nullptr ? name : "");
}

// Reached when the device in use is not a GfxDeviceMetal, which overrides all three of these
// methods. Callers get null and a logged error.
GfxBuffer* GfxDeviceMetalBase::CreateBuffer(const GfxBufferDesc&)
{
    ErrorString("Can't allocate buffers from graphics jobs");
    return nullptr;
}

void GfxDeviceMetalBase::InitializeBuffer(GfxBuffer*, const void*, uint32_t)
{
    ErrorString("Can't initialize buffers from graphics jobs");
}

void GfxDeviceMetalBase::DeleteBuffer(GfxBuffer*)
{
    ErrorString("Can't delete buffers from graphics jobs");
}

// Makes the buffer under a fresh ID; InitializeBuffer has to follow before the buffer is used.
GfxBuffer* GfxDeviceMetal::CreateBuffer(const GfxBufferDesc& desc)
{
    return m_Buffers.CreateBuffer(desc, NextBufferID());
}

// The transient bit comes from the description's usage flags; the flags argument is not read.
// LinkBuffer is undone by UnlinkBuffer in DeleteBuffer.
void GfxDeviceMetal::InitializeBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    BufferMetal* metal = static_cast<BufferMetal*>(buffer);
    m_Buffers.InitializeBuffer(metal, data, (buffer->GetDesc().usage & kGfxBufferTargetTransient) != 0);
    LinkBuffer(buffer);
}

void GfxDeviceMetalBase::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    m_Buffers.UpdateBuffer(static_cast<BufferMetal*>(buffer), data, 0);
}

void* GfxDeviceMetalBase::BeginBufferWrite(GfxBuffer* buffer, uint32_t offset, uint32_t size)
{
    return m_Buffers.BeginBufferWrite(static_cast<BufferMetal*>(buffer), offset, size);
}

void GfxDeviceMetalBase::EndBufferWrite(GfxBuffer* buffer, uint32_t bytesWritten)
{
    m_Buffers.EndBufferWrite(static_cast<BufferMetal*>(buffer), bytesWritten);
}

// Null is accepted. Unlinking comes first, while the buffer still exists.
void GfxDeviceMetal::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    UnlinkBuffer(buffer);
    m_Buffers.DeleteBuffer(static_cast<BufferMetal*>(buffer));
}

// Makes a buffer without data of its own and points it at a region of the upload scratch, so it
// needs the scratch GfxDeviceMetal creates. The region belongs to the current frame: fill it and
// draw from it before the frame is submitted.
void GfxDeviceMetalBase::CreateTransientBuffer(GfxBuffer*& outBuffer, uint32_t size, uint32_t stride, uint32_t mode)
{
    GfxBufferDesc desc;
    desc.size = size;
    desc.stride = stride;
    desc.usage = kGfxBufferTargetTransient;
    desc.mode = mode;
    // A view made here, not through the buffer creation only GfxDeviceMetal does.
    BufferMetal* buffer = m_Buffers.CreateBuffer(desc, NextBufferID());
    m_Buffers.InitializeBuffer(buffer, nullptr, true);
    m_Buffers.PointAtScratchRegion(buffer, *m_UploadScratch, size);
    outBuffer = buffer;
}

// Nothing here copies the old contents into the new region, so the caller writes the data again
// after a resize. The sizes are set before the buffer is pointed at its region.
void GfxDeviceMetalBase::ResizeTransientBuffer(GfxBuffer* buffer, uint32_t size, uint32_t stride)
{
    if (buffer == nullptr)
        return;
    buffer->SetSizes(size, stride);
    m_Buffers.PointAtScratchRegion(static_cast<BufferMetal*>(buffer), *m_UploadScratch, size);
}

VertexDeclaration* GfxDeviceMetalBase::GetVertexDeclaration(const VertexChannelsInfo& layout)
{
    return m_VertexDeclarations.GetVertexDeclaration(layout);
}

bool GfxDeviceMetalBase::PreservesFramebufferAlpha() const
{
    return Services().preserveFramebufferAlpha != nullptr && Services().preserveFramebufferAlpha();
}

int32_t GfxDeviceMetalBase::FramebufferDepthMemorylessMode() const
{
    return Services().framebufferDepthMemorylessMode != nullptr ? Services().framebufferDepthMemorylessMode() : 0;
}

void GfxDeviceMetalBase::ClearAutomaticMemorylessDepth() const
{
    if (Services().clearAutomaticMemorylessDepth != nullptr)
        Services().clearAutomaticMemorylessDepth();
}

void* GfxDeviceMetalBase::GetNativeGfxDevice()
{
    return m_Device;
}

// Metal frames are counted in 32 bits, so the index is narrowed before the comparison.
bool GfxDeviceMetalBase::HasGPUFrameCompleted(uint64_t frameIndex)
{
    return MetalFrameSubmission::HasGPUFrameCompleted(int32_t(frameIndex));
}

// The block numbers differ from the eye numbers: eyes 0 and 1 both take block 1, eye 2 takes block
// 0.
void GfxDeviceMetalBase::UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly)
{
    // The single-eye block for one eye, the both-eyes block for eye 2.
    m_ConstantBuffers.UpdateEyeConstants(eye, eyeConstantsOnly, GetStereoSupport().GetBlock(eye != 2 ? 1 : 0));
}

void GfxDeviceMetalBase::RestartFrameTiming()
{
    if (m_Timing != nullptr)
        m_Timing->Restart();
}

MTLTexture* GfxDeviceMetalBase::TakeDrawableTexture()
{
    return Services().drawableTexture != nullptr ? Services().drawableTexture() : nullptr;
}

MTLTexture* GfxDeviceMetalBase::TakeDisplayDrawableTexture(void* displaySurface)
{
    return Services().displayDrawableTexture != nullptr ? Services().displayDrawableTexture(displaySurface) : nullptr;
}

// May be called more than once for one frame. If two calls both see frame 7, the second marks the
// state dirty and returns, so the shell's start callback runs once and the back buffer is not
// bound again.
void GfxDeviceMetalBase::BeginFrame()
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

// Closes the frame for the device layer without committing anything; submission is left to
// PresentFrameImpl or FinishFrameCommands.
void GfxDeviceMetalBase::EndFrame()
{
    SetInsideFrame(false);
    m_State.stateDirty = true;
}

// Static with a void pointer so that it can run inside a submission callback as well as directly.
void GfxDeviceMetalBase::RecycleFrameMemory(void* userData)
{
    GfxDeviceMetalBase* device = static_cast<GfxDeviceMetalBase*>(userData);
    // The scratch buffers are GfxDeviceMetal's: a device without them has nothing to recycle.
    if (device->m_UploadScratch == nullptr || device->m_SecondScratch == nullptr)
        return;
    // The scratch buffers close their frame first. The constant buffers are reset last because
    // they take their memory from the upload scratch.
    device->m_UploadScratch->EndFrame();
    device->m_SecondScratch->EndFrame();
    if (device->m_Heaps != nullptr && IsOS10OrLater())
        device->m_Heaps->ReleaseIdleHeaps(false);
    ReleaseRetiredScratchChunks(device->m_Retired, false);
    device->m_ConstantBuffers.ResetForFrame();
}

// Runs inside Submit, before the commit. Once transient heap resources are aliasable, later
// allocations may reuse their memory, so nothing more may be encoded with them in this frame.
void GfxDeviceMetalBase::BeforeFrameCommit(void* userData)
{
    RecycleFrameMemory(userData);
    GfxDeviceMetalBase* device = static_cast<GfxDeviceMetalBase*>(userData);
    if (device->m_Heaps != nullptr && IsOS10OrLater())
        device->m_Heaps->MakeTransientAliasable();
}

// Both ways of ending a frame pass through here. Nulling the texture makes the next frame ask the
// shell for a new drawable instead of drawing into one already handed over.
void GfxDeviceMetalBase::SubmitFrame()
{
    m_Frames.Submit(m_Context, &BeforeFrameCommit, this);
    // The drawable belongs to the frame that presented it.
    MTLRelease(m_BackBufferColorSurface.texture);
    m_BackBufferColorSurface.texture = nullptr;
}

// Submits the frame without presenting it: no present callback, no timing record and no
// endFrameRendering. If another target is bound, the back buffer is bound again first.
void GfxDeviceMetalBase::FinishFrameCommands()
{
    EndRenderPass(true);
    if (m_Targets.color[0] != &m_BackBufferColorSurface)
        BindBackBuffer();
    // This already recycles once, through BeforeFrameCommit.
    SubmitFrame();
    // Again after the commit: the new frame's constants start in memory of the new frame.
    RecycleFrameMemory(this);
}

// The open pass ends first, since Metal does not accept a commit while an encoder is open.
void GfxDeviceMetalBase::PresentFrameImpl()
{
    EndRenderPass(true);
    // Taken before the callback, so the present interval covers both the callback and the
    // submission, including any wait in it. The shell's endFrameRendering comes after the second
    // time stamp and is not counted.
    const uint64_t presentStart = TicksSince1970();
    if (Services().callbackPresent != nullptr)
        Services().callbackPresent(GetFrameStats());
    SubmitFrame();
    const uint64_t presentEnd = TicksSince1970();
    // Called even with statistics off; the last argument then keeps the frame from being recorded.
    if (m_Timing != nullptr)
        m_Timing->FramePresented(presentStart, presentEnd, FrameTimingStatsEnabled());
    if (Services().endFrameRendering != nullptr)
        Services().endFrameRendering();
}

// Commits in the middle of a frame without waiting. The frame index does not advance and no frame
// memory is recycled, so scratch regions handed out earlier stay in use. The constant buffers are
// told after the commit, because what follows goes into another command buffer.
void GfxDeviceMetalBase::FlushCommands()
{
    EndRenderPass(true);
    m_Context.Commit(MetalCommandContext::kWaitNone);
    m_ConstantBuffers.OnCommit();
}

// The same as FlushCommands, but it blocks the calling thread until the GPU is done, so it suits
// reads of GPU results and not regular frame work.
void GfxDeviceMetalBase::CommitAndWait()
{
    EndRenderPass(true);
    m_Context.Commit(MetalCommandContext::kWaitUntilCompleted);
    m_ConstantBuffers.OnCommit();
}
