#pragma once
// The objects the threaded device client hands out at once for GPU resources that the render
// thread creates later: the worker stores the real object in them when it runs the creation
// command, and pass-through calls swap each client object for its real one.
#include <atomic>
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderPassSetup.h"

// One interned state description and the real state object made from it.
template<typename Desc, typename Real>
struct ClientStateRecord
{
    Desc desc;
    const Real* real = nullptr;
};

// Strict order over the description bytes, for the client's maps.
template<typename Desc>
struct ClientDescLess
{
    bool operator()(const Desc& a, const Desc& b) const { return std::memcmp(&a, &b, sizeof(Desc)) < 0; }
};

// Load/store state of a client surface.
enum ClientSurfaceLoadState : int32_t
{
    kClientSurfaceNothingPending = 0,
    kClientSurfaceCleared = 1,
    kClientSurfaceRendered = 2,
    kClientSurfaceMustStore = 3,
};

// A render surface as the client sees it: the shared description, the real surface it stands for,
// the kind value and the load/store state.
struct ClientRenderSurface : RenderSurfaceBase
{
    RenderSurfaceBase* real = nullptr;
    int32_t kind = 0;
    int32_t loadStoreState = kClientSurfaceNothingPending;
};
// The shared head, then the real pointer and two state words.
static_assert(sizeof(ClientRenderSurface) == sizeof(RenderSurfaceBase) + 16, "client surfaces add 16 bytes to the shared head");

// What BeginBufferWrite staged for a buffer: memory (or kDirect when the device mapped the buffer
// itself), the offset and the size.
struct ClientBufferStaging
{
    static inline void* const kDirect = reinterpret_cast<void*>(~uintptr_t(0));
    void* memory = nullptr;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The client's readback record: the worker writes the completed request id and its status.
class ThreadedAsyncReadbackData : public GfxAsyncReadbackData
{
public:
    GfxAsyncReadbackData* m_Real = nullptr;
    int32_t m_RequestID = 0;
    std::atomic<int32_t> m_CompletedID{-1};
    std::atomic<int32_t> m_CompletedStatus{kAsyncReadbackNotStartedOrFailed};
};

// A compute program as the client hands it out: the slot the worker stores the real program in.
struct ClientComputeProgram
{
    GfxComputeProgram* real = nullptr;
};

// A compute constant buffer as the client hands it out: its size, and the real buffer ID the
// worker stores once it created the buffer.
struct ClientComputeConstantBuffer
{
    int32_t real = 0;
    uint32_t size = 0;
};

// The real surface a client surface handle stands for (null for null).
inline RenderSurfaceBase* RealSurfaceOf(const RenderSurfaceBase* surface)
{
    return surface != nullptr ? static_cast<const ClientRenderSurface*>(surface)->real : nullptr;
}

// The block a native plug-in's custom event carries: its second 8-byte field is a render surface.
inline constexpr size_t kPluginCustomEventBlockSize = 32;

// A copy of a custom event's block whose render surface is the real one the client's stands for.
struct PluginCustomEventBlock
{
    uint8_t bytes[kPluginCustomEventBlockSize];

    explicit PluginCustomEventBlock(const void* block)
    {
        std::memcpy(bytes, block, sizeof(bytes));
        RenderSurfaceBase* surface;
        std::memcpy(&surface, bytes + 8, sizeof(surface));
        surface = RealSurfaceOf(surface);
        std::memcpy(bytes + 8, &surface, sizeof(surface));
    }
};

// The real targets of a client target setup: a null colour handle, or a handle whose real surface
// does not exist, becomes the given real back buffer; every real colour target resolves into the
// real surface of its handle's resolve target. A null depth stays null, as direct rendering gets
// it: the back buffer's depth would limit a texture's pass to the back buffer's size.
inline GfxRenderTargetSetup ToRealRenderTargets(const GfxRenderTargetSetup& setup, RenderSurfaceBase* backColor, RenderSurfaceBase* backDepth)
{
    GfxRenderTargetSetup real = setup;
    for (int32_t i = 0; i < GfxRenderTargetSetup::kMaxColorTargets; ++i)
    {
        RenderSurfaceBase* surface = i < setup.colorCount ? RealSurfaceOf(setup.color[i]) : nullptr;
        if (i < setup.colorCount && surface == nullptr)
            surface = backColor;
        else if (surface != nullptr)
            surface->resolveTarget = RealSurfaceOf(setup.color[i]->resolveTarget);
        real.color[i] = surface;
    }
    real.depth = setup.depth != nullptr ? RealSurfaceOf(setup.depth) : nullptr;
    if (setup.depth != nullptr && real.depth == nullptr)
        real.depth = backDepth;
    return real;
}
