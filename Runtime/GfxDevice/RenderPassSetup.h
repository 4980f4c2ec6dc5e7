#pragma once
// What a render-target switch and a render pass are made of, and the pass state a device keeps
// while it emulates a pass as a sequence of render-target switches and clears.
#include <cstdint>
#include <cstring>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

enum GfxLoadAction : uint8_t
{
    kGfxLoadActionLoad = 0,
    kGfxLoadActionClear = 1,
    kGfxLoadActionDontCare = 2,
};

enum GfxStoreAction : uint8_t
{
    kGfxStoreActionStore = 0,
    kGfxStoreActionResolve = 1,
    kGfxStoreActionStoreAndResolve = 2,
    kGfxStoreActionDontCare = 3,
};

// Render-surface creation flags read here (plain constants, so backends may combine them with
// their own flag enums).
constexpr uint32_t kSurfaceFlagMipmaps = 1u << 1;
// The backend could not make the surface: it is kept without GPU storage.
constexpr uint32_t kSurfaceFlagPlatformCreationFailed = 1u << 6;
constexpr uint32_t kSurfaceFlagMemoryless = 1u << 13;
constexpr uint32_t kSurfaceFlagFlipped = 1u << 15;

// For backends whose window origin is at the top: flips a rectangle's rows on a back-buffer or
// flipped surface (clamped to the surface); other surfaces, and none, keep it.
void FlipRectForSurface(const RenderSurfaceBase* surface, RectInt& rect);

// The argument of GfxDevice::SetRenderTargets. The first colorCount colour slots must be filled.
struct GfxRenderTargetSetup
{
    static constexpr int kMaxColorTargets = 8;
    // Flag bit 6: the depth surface is read-only.
    static constexpr uint32_t kFlagReadOnlyDepth = 1u << 6;

    RenderSurfaceBase* color[kMaxColorTargets] = {};
    RenderSurfaceBase* depth = nullptr;
    int32_t colorCount = 0;
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = 0;
    uint32_t flags = 0;
    uint8_t colorLoadAction[kMaxColorTargets] = {};
    uint8_t colorStoreAction[kMaxColorTargets] = {};
    uint8_t depthLoadAction = kGfxLoadActionLoad;
    uint8_t depthStoreAction = kGfxStoreActionStore;
};

// One subpass: the attachments it reads as inputs and writes as colours, by attachment index.
struct GfxRenderPassSubPass
{
    dynamic_array<int32_t> inputs;
    dynamic_array<int32_t> colors;
    bool readOnlyDepth = false;
};

struct GfxRenderPassAttachment
{
    RenderSurfaceBase* surface = nullptr;
    int32_t loadAction = kGfxLoadActionDontCare;
    int32_t storeAction = kGfxStoreActionStore;
    // The clear colour; for the depth attachment the first float is the clear depth and the
    // second holds the clear stencil's bits.
    float clearValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    // Bits 28-31 cube face, 20-27 mip level, 0-19 depth slice.
    uint32_t target = 0;
    uint32_t spare = 0;

    float ClearDepth() const { return clearValue[0]; }
    int32_t ClearStencil() const
    {
        int32_t stencil;
        std::memcpy(&stencil, &clearValue[1], sizeof(stencil));
        return stencil;
    }
    void SetDepthClear(float depth, int32_t stencil)
    {
        clearValue[0] = depth;
        std::memcpy(&clearValue[1], &stencil, sizeof(stencil));
    }
    int32_t CubeFace() const { return int32_t(target >> 28); }
    int32_t MipLevel() const { return int32_t((target >> 20) & 0xFF); }
    int32_t DepthSlice() const { return int32_t(target & 0xFFFFF); }
};

// The argument of BeginRenderPass.
struct GfxRenderPassSetup
{
    dynamic_array<GfxRenderPassSubPass> subPasses;
    dynamic_array<GfxRenderPassAttachment> attachments;
    int32_t depthAttachment = -1;
};

// The load and store actions of one subpass's colour attachments (in its order) and of the
// depth attachment, derived at pass begin.
struct GfxSubPassActions
{
    uint8_t colorLoad[GfxRenderTargetSetup::kMaxColorTargets] = {};
    uint8_t colorStore[GfxRenderTargetSetup::kMaxColorTargets] = {};
    uint8_t depthLoad = kGfxLoadActionLoad;
    uint8_t depthStore = kGfxStoreActionStore;
};

// The device's pass state: the subpass index is -1 outside a pass.
struct GfxRenderPassState
{
    int32_t subPassIndex = -1;
    dynamic_array<GfxRenderPassSubPass> subPasses;
    dynamic_array<GfxRenderPassAttachment> attachments;
    int32_t depthAttachment = -1;
    dynamic_array<GfxSubPassActions> actions;
    // The target element of the last render-target switch.
    int32_t mipLevel = 0;
    int32_t cubeFace = -1;
    int32_t depthSlice = 0;
};

// Validates a render-pass setup, logging the first fault as an error; no device state.
bool BeginRenderPass(const GfxRenderPassSetup& setup);
