/*
 * Keeps the command buffers attached to each camera or light event and replays them when the event
 * fires. Two lists per event run in parallel, so element i of the buffers and element i of the
 * masks form one attachment, and a change to one list must be made in the other. Each attachment
 * holds one reference to its buffer until it is removed or released. Execute filters by mask,
 * switches queue behind a fence where a buffer asks for it, and passes the buffer to
 * ExecuteCommandBuffer.
 */
#include "Runtime/Graphics/CommandBuffer/RenderingEvents.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/CommandBuffer/CommandBufferExecution.h"
#include "Runtime/Graphics/CommandBuffer/RenderingCommandBuffer.h"
#include "Runtime/Graphics/GPUFence.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"

namespace
{
// Created at start-up in event order: the camera's 25, then the light's 6.
ProfilerMarker s_CameraMarkers[kCameraEventCount] = {
    {kProfilerCategoryRender, "CommandBuffer.BeforeDepthTexture"},
    {kProfilerCategoryRender, "CommandBuffer.AfterDepthTexture"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeDepthNormalsTexture"},
    {kProfilerCategoryRender, "CommandBuffer.AfterDepthNormalsTexture"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeGBuffer"},
    {kProfilerCategoryRender, "CommandBuffer.AfterGBuffer"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeLighting"},
    {kProfilerCategoryRender, "CommandBuffer.AfterLighting"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeFinalPass"},
    {kProfilerCategoryRender, "CommandBuffer.AfterFinalPass"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeForwardOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.AfterForwardOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeImageEffectsOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.AfterImageEffectsOpaque"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeSkybox"},
    {kProfilerCategoryRender, "CommandBuffer.AfterSkybox"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeForwardAlpha"},
    {kProfilerCategoryRender, "CommandBuffer.AfterForwardAlpha"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeImageEffects"},
    {kProfilerCategoryRender, "CommandBuffer.AfterImageEffects"},
    {kProfilerCategoryRender, "CommandBuffer.AfterEverything"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeReflections"},
    {kProfilerCategoryRender, "CommandBuffer.AfterReflections"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeHaloAndLensFlares"},
    {kProfilerCategoryRender, "CommandBuffer.AfterHaloAndLensFlares"},
};
ProfilerMarker s_LightMarkers[kLightEventCount] = {
    {kProfilerCategoryRender, "CommandBuffer.BeforeShadowMap"},
    {kProfilerCategoryRender, "CommandBuffer.AfterShadowMap"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeScreenspaceMask"},
    {kProfilerCategoryRender, "CommandBuffer.AfterScreenspaceMask"},
    {kProfilerCategoryRender, "CommandBuffer.BeforeShadowMapPass"},
    {kProfilerCategoryRender, "CommandBuffer.AfterShadowMapPass"},
};

// Closes the firing's debug group on every exit.
class DebugGroupScope
{
public:
    DebugGroupScope(GfxDevice& device, const ProfilerMarker& marker)
        : m_Device(device)
    {
        m_Device.PushDebugGroup(marker);
    }
    ~DebugGroupScope() { m_Device.PopDebugGroup(); }
    // A copy would pop the same group a second time when destroyed.
    DebugGroupScope(const DebugGroupScope&) = delete;
    DebugGroupScope& operator=(const DebugGroupScope&) = delete;

private:
    GfxDevice& m_Device;
};

// Makes the buffer's queue wait for the work recorded so far on the current queue.
void SwitchToQueue(GfxDevice& device, int32_t queue)
{
    GPUFenceManager* fences = GPUFenceManager::Get();
    if (fences == nullptr)
        return;
    GPUFence* fence = fences->Acquire(0);
    if (fence == nullptr)
        return;
    fence->deviceFence = device.CreateGPUFence();
    // The fence is inserted before the switch and waited on after it, so the signal belongs to the
    // old queue and the wait to the new one. In the other order both would land on the new queue.
    device.InsertGPUFence(fence->deviceFence);
    device.SetCommandQueueType(queue);
    // The pending list holds the record until the device reports the fence passed.
    device.WaitOnGPUFence(fence->deviceFence, 1);
}
}

ProfilerMarker* GetCameraEventMarkers()
{
    return s_CameraMarkers;
}

ProfilerMarker* GetLightEventMarkers()
{
    return s_LightMarkers;
}

// The number of lists made here is what the range checks elsewhere go by, until CopyConstruct
// takes over the count of its source.
RenderingEvents::RenderingEvents(MemLabelId label, int32_t eventCount)
    : m_Buffers(label)
    , m_Masks(label)
    , m_Label(label)
{
    for (int32_t i = 0; i < eventCount; ++i)
    {
        m_Buffers.emplace_back(label);
        m_Masks.emplace_back(label);
    }
}

RenderingEvents::~RenderingEvents()
{
    ReleaseAll();
}

void RenderingEvents::CopyConstruct(const RenderingEvents& source)
{
    // source must be another object, because this one's lists are emptied before source is read.
    // ReleaseAll keeps the per-event lists themselves, so they are cleared next and the event
    // count comes from source.
    ReleaseAll();
    m_Buffers.clear();
    m_Masks.clear();
    for (size_t i = 0; i < source.m_Buffers.size(); ++i)
    {
        BufferList& buffers = m_Buffers.emplace_back(m_Label);
        // The copies go in without a Retain: the reference each is created with becomes the list's
        // own.
        for (const RenderingCommandBuffer* buffer : source.m_Buffers[i])
            buffers.push_back(RenderingCommandBuffer::CreateCopy(*buffer));
        m_Masks.emplace_back(source.m_Masks[i], m_Label);
    }
}

// An index out of range is ignored. The event itself stays usable, since only the contents of its
// two lists go.
void RenderingEvents::ReleaseEvent(int32_t event)
{
    if (event < 0 || size_t(event) >= m_Buffers.size())
        return;
    for (RenderingCommandBuffer* buffer : m_Buffers[size_t(event)])
        buffer->Release();
    m_Buffers[size_t(event)].free_storage();
    m_Masks[size_t(event)].free_storage();
}

void RenderingEvents::ReleaseAll()
{
    for (int32_t i = 0; i < GetEventCount(); ++i)
        ReleaseEvent(i);
}

// The same buffer may be added again with another mask; it then holds a second reference and
// replays once per matching entry. A rejected event takes no reference.
bool RenderingEvents::AddBuffer(int32_t event, RenderingCommandBuffer& buffer, uint32_t mask)
{
    if (event < 0 || size_t(event) >= m_Buffers.size())
        return false;
    buffer.Retain();
    m_Buffers[size_t(event)].push_back(&buffer);
    m_Masks[size_t(event)].push_back(mask);
    return true;
}

void RenderingEvents::RemoveBuffer(int32_t event, RenderingCommandBuffer& buffer)
{
    if (event < 0 || size_t(event) >= m_Buffers.size())
        return;
    BufferList& buffers = m_Buffers[size_t(event)];
    dynamic_array<uint32_t>& masks = m_Masks[size_t(event)];
    // Walks from the back so that erasing does not shift entries still to be checked. Removing A
    // from {A, B, A} erases index 2, then 0, and gives back one reference for each.
    for (size_t i = buffers.size(); i-- > 0;)
        if (buffers[i] == &buffer)
        {
            buffers.erase(buffers.begin() + i, buffers.begin() + i + 1);
            masks.erase(masks.begin() + i, masks.begin() + i + 1);
            buffer.Release();
        }
}

// Counts attachments, not distinct buffers: one buffer under two events counts as 2.
int32_t RenderingEvents::CountBuffers() const
{
    size_t count = 0;
    for (const BufferList& buffers : m_Buffers)
        count += buffers.size();
    return int32_t(count);
}

void RenderingEvents::Execute(int32_t event, uint32_t mask, ShaderPassContext& passContext, RenderNodeQueue& queue, ProfilerMarker* markers) const
{
    // Nothing replays without a device.
    if (event < 0 || size_t(event) >= m_Buffers.size() || m_Buffers[size_t(event)].empty() || GetGfxDevice() == nullptr)
        return;
    GfxDevice& device = *GetGfxDevice();
    // Opened after the early return, so an event without buffers shows no group, while one whose
    // buffers are all masked out still does. The markers array must reach at least to this event's
    // index.
    DebugGroupScope group(device, markers[event]);
    const BufferList& buffers = m_Buffers[size_t(event)];
    const dynamic_array<uint32_t>& masks = m_Masks[size_t(event)];
    for (size_t i = 0; i < buffers.size(); ++i)
    {
        // One common bit is enough: a stored mask of 6 passes for 4 and is skipped for 1. A stored
        // mask of 0 never runs.
        if ((masks[i] & mask) == 0)
            continue;
        const RenderingCommandBuffer& buffer = *buffers[i];
        const int32_t executionQueue = buffer.GetExecutionQueue();
        if (executionQueue != kCommandBufferGraphicsQueue)
            SwitchToQueue(device, executionQueue);
        ExecuteCommandBuffer(buffer, passContext, queue, 0, nullptr, executionQueue, nullptr);
    }
}
