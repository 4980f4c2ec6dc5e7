#pragma once
// The command buffers attached to the fixed events of a camera (25 events) or a light (6): per
// event, the buffers in attach order, each with a mask and one reference. Firing an event replays
// every attached buffer whose mask shares a bit with the firing's mask. Main thread; the buffers'
// reference counts are atomic.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class ProfilerMarker;
class RenderingCommandBuffer;
class RenderNodeQueue;
class ShaderPassContext;

enum CameraEvent : int32_t
{
    kCameraEventBeforeDepthTexture = 0,
    kCameraEventAfterDepthTexture = 1,
    kCameraEventBeforeDepthNormalsTexture = 2,
    kCameraEventAfterDepthNormalsTexture = 3,
    kCameraEventBeforeGBuffer = 4,
    kCameraEventAfterGBuffer = 5,
    kCameraEventBeforeLighting = 6,
    kCameraEventAfterLighting = 7,
    kCameraEventBeforeFinalPass = 8,
    kCameraEventAfterFinalPass = 9,
    kCameraEventBeforeForwardOpaque = 10,
    kCameraEventAfterForwardOpaque = 11,
    kCameraEventBeforeImageEffectsOpaque = 12,
    kCameraEventAfterImageEffectsOpaque = 13,
    kCameraEventBeforeSkybox = 14,
    kCameraEventAfterSkybox = 15,
    kCameraEventBeforeForwardAlpha = 16,
    kCameraEventAfterForwardAlpha = 17,
    kCameraEventBeforeImageEffects = 18,
    kCameraEventAfterImageEffects = 19,
    kCameraEventAfterEverything = 20,
    kCameraEventBeforeReflections = 21,
    kCameraEventAfterReflections = 22,
    kCameraEventBeforeHaloAndLensFlares = 23,
    kCameraEventAfterHaloAndLensFlares = 24,
    kCameraEventCount = 25,
};

enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
    kLightEventCount = 6,
};

// The events' profiler markers, which also name their GPU debug groups ("CommandBuffer.BeforeDepthTexture" ...).
ProfilerMarker* GetCameraEventMarkers();
ProfilerMarker* GetLightEventMarkers();

class RenderingEvents
{
public:
    typedef dynamic_array<RenderingCommandBuffer*> BufferList;

    RenderingEvents(MemLabelId label, int32_t eventCount);
    ~RenderingEvents();
    RenderingEvents(const RenderingEvents&) = delete;
    RenderingEvents& operator=(const RenderingEvents&) = delete;

    // Replaces the lists with deep copies of the source's buffers (a copied owner shares none).
    void CopyConstruct(const RenderingEvents& source);
    // Drops the references of one event's buffers and frees its lists' storage.
    void ReleaseEvent(int32_t event);
    void ReleaseAll();

    // Appends the buffer with its mask and takes a reference. False for an event out of range.
    bool AddBuffer(int32_t event, RenderingCommandBuffer& buffer, uint32_t mask = ~0u);
    // Removes every attachment of the buffer to the event, dropping their references.
    void RemoveBuffer(int32_t event, RenderingCommandBuffer& buffer);

    int32_t GetEventCount() const { return int32_t(m_Buffers.size()); }
    const BufferList& GetEvent(int32_t event) const { return m_Buffers[size_t(event)]; }
    int32_t CountBuffers() const;

    // Fires the event: each attached buffer whose mask shares a bit with mask is replayed on its
    // execution queue, inside a GPU debug group of the event's marker (none when no buffer is
    // attached).
    void Execute(int32_t event, uint32_t mask, ShaderPassContext& passContext, RenderNodeQueue& queue, ProfilerMarker* markers) const;

private:
    dynamic_array<BufferList> m_Buffers;
    dynamic_array<dynamic_array<uint32_t>> m_Masks;
    MemLabelId m_Label;
};
