/*
 * Groups cameras that draw to the same target into stacks and decides whether a stack renders to
 * the back buffer, to the camera's own target or to an intermediate texture. BuildCameraStacks
 * merges the flags of neighbouring cameras. CameraStackState takes a finished stack or a single
 * camera, derives a target type from the flags, and its target queries then branch on that type.
 * Textures are created on demand and held until ReleaseTextures. ScopedCameraStack runs this cycle
 * for one camera and restores the render manager's previous camera and stack at scope exit.
 */
#include "Runtime/Camera/CameraStack.h"
#include <algorithm>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/QualitySettings.h"
#include "Runtime/Camera/RenderManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Logging/LogAssert.h"

bool TierUsesHDR()
{
    // Missing graphics settings count as no HDR, which switches it off for stacks and single
    // cameras alike.
    const GraphicsSettings* settings = GetGraphicsSettingsPtr();
    return settings != nullptr && settings->GetTierSettings(GetGraphicsCaps().activeTier).useHDR;
}

namespace
{
bool IsDeferredPath(int32_t path)
{
    return path == 2 || path == 3;
}

// The flags a camera adds to its stack.
struct CameraStackFlags
{
    bool needsIntermediate;
    bool filterFlag;
    bool deferred;
    bool dynamicResolution;
    bool commandBuffers;
};

// BuildCameraStacks and SetupForCamera both use this, so a camera's flags come out the same either
// way. HDR and MSAA are absent because they also depend on tier and quality limits, which those
// callers apply themselves.
CameraStackFlags FlagsOf(Camera& camera)
{
    const ImageFilters& filters = camera.GetImageFilters();
    // The values are positional and must follow the member order of CameraStackFlags. All are
    // bool, so swapping two would still compile.
    return {!filters.IsEmpty() || camera.GetForceIntoRT(),
            filters.GetCommandBufferCount() > 0,
            IsDeferredPath(camera.CalculateRenderingPath()),
            camera.GetAllowDynamicResolution() && GetGraphicsCaps().hasDynamicResolution,
            camera.AnyCommandBufferFlagged()};
}
}

// Textures and surfaces compare by pointer, so two distinct targets of equal size and format
// differ. The foreign surface count is not compared.
bool CameraStackTarget::operator==(const CameraStackTarget& other) const
{
    // Plain float comparison: 0 equals -0 and NaN equals nothing.
    if (!(viewport.x == other.viewport.x && viewport.y == other.viewport.y && viewport.width == other.viewport.width &&
          viewport.height == other.viewport.height))
        return false;
    if (targetTexture != other.targetTexture || depthSurface != other.depthSurface || reserved != other.reserved || stereo != other.stereo)
        return false;
    return std::equal(std::begin(colorSurfaces), std::end(colorSurfaces), std::begin(other.colorSurfaces));
}

CameraStackTarget CameraStackTarget::Capture(const Camera& camera)
{
    CameraStackTarget target;
    target.viewport = camera.GetNormalizedViewportRect();
    target.targetTexture = camera.GetTargetTexture();
    const GfxDevice* device = GetGfxDevice();
    // Without a device this is null, and each non-null colour surface then counts as foreign.
    const RenderSurfaceBase* backBuffer = device != nullptr ? device->GetBackBufferColorSurface().object : nullptr;
    for (int32_t i = 0; i < kColorSurfaceCount; ++i)
    {
        target.colorSurfaces[i] = camera.GetTargetColorBuffer(i).object;
        if (target.colorSurfaces[i] != nullptr && target.colorSurfaces[i] != backBuffer)
            ++target.foreignColorSurfaces;
    }
    target.depthSurface = camera.GetTargetDepthBuffer().object;
    target.stereo = camera.GetStereoEnabled();
    return target;
}

// The result stays within 1 to 8: a setting of 0 gives 1, and 16 gives 8. Callers read 1 as no
// multisampling.
int32_t GetEffectiveMSAASamples()
{
    if (!GetGraphicsCaps().hasRenderTargetMSAA)
        return 1;
    const QualitySettings* quality = GetQualitySettingsPtr();
    const int32_t samples = quality != nullptr ? quality->GetCurrent().antiAliasing : 1;
    return std::min(std::max(samples, 1), 8);
}

// Only neighbours merge, so the input order is kept: cameras with targets X, X, Y, X give three
// stacks holding two, one and one. The previous contents of the output are discarded.
void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks)
{
    stacks.clear();
    // Unresolved and disabled cameras are dropped before any comparison, so a disabled camera
    // between two that share a target does not split their stack.
    dynamic_array<Camera*> collected(kMemTempAlloc);
    for (InstanceID id : cameras)
    {
        Camera* camera = PPtr<Camera>(id).Get();
        if (camera != nullptr && camera->IsActiveAndEnabled())
            collected.push_back(camera);
    }
    CameraStackTarget previous;
    for (size_t i = 0; i < collected.size(); ++i)
    {
        Camera& camera = *collected[i];
        const CameraStackTarget target = CameraStackTarget::Capture(camera);
        // The index test is needed because previous is still default-constructed on the first
        // pass. A first camera equal to it would otherwise reach stacks.back() with no stack
        // present.
        if (i == 0 || target != previous)
            stacks.emplace_back(kMemRenderer);
        previous = target;
        CameraStack& stack = stacks.back();
        stack.cameras.push_back(camera.GetInstanceID());
        stack.target = target;
        const CameraStackFlags flags = FlagsOf(camera);
        // Flags accumulate with OR, so one camera that asks for a feature sets it for the whole
        // stack.
        stack.needsIntermediate |= flags.needsIntermediate;
        stack.filterFlag |= flags.filterFlag;
        stack.hdr |= camera.GetHDR();
        stack.deferred |= flags.deferred;
        stack.msaa |= camera.GetAllowMSAA();
        stack.dynamicResolution |= flags.dynamicResolution;
        stack.commandBuffers |= flags.commandBuffers;
    }
    const bool tierHDR = TierUsesHDR();
    // The limits wait until all cameras are merged, because a deferred camera late in a stack also
    // cancels the MSAA that an earlier one allowed.
    for (CameraStack& stack : stacks)
    {
        if (stack.deferred || GetEffectiveMSAASamples() == 1)
            stack.msaa = false;
        stack.hdr = stack.hdr && tierHDR;
    }
}

CameraStackState::CameraStackState()
{
    // Init leaves this flag alone, yet PrepareTarget and the destructor read it, so it needs its
    // first value here.
    m_IntermediateAllocated = false;
    Init();
}

// Covers the intermediate only. Built-in textures go back through ReleaseTextures, which
// ScopedCameraStack calls before its state is destroyed.
CameraStackState::~CameraStackState()
{
    if (m_IntermediateAllocated)
        m_Intermediate.Release();
}

// Built-in textures are forgotten here, not released, and the intermediate stays allocated, so
// call ReleaseTextures first if any are held.
void CameraStackState::Init()
{
    std::fill(std::begin(m_BuiltinTextures), std::end(m_BuiltinTextures), nullptr);
    m_TargetType = kTargetIntermediate;
    m_CurrentCamera = m_FirstCamera = m_LastCamera = nullptr;
    m_Target = CameraStackTarget();
    m_EyeIndex = 0;
    m_NeedsIntermediate = m_FilterFlag = m_HDR = m_Deferred = m_MSAA = m_DynamicResolution = false;
    m_FirstStack = m_CommandBuffers = false;
}

// Copies flags that BuildCameraStacks has already limited by tier and sample count. The current
// camera is left unchanged and no texture is allocated.
void CameraStackState::SetupFromStack(const CameraStack& stack, bool firstStack)
{
    m_NeedsIntermediate = stack.needsIntermediate;
    m_FilterFlag = stack.filterFlag;
    m_HDR = stack.hdr;
    m_Deferred = stack.deferred;
    m_MSAA = stack.msaa;
    m_DynamicResolution = stack.dynamicResolution;
    m_Target = stack.target;
    m_CommandBuffers = stack.commandBuffers;
    m_FirstStack = firstStack;
    m_FirstCamera = stack.cameras.empty() ? nullptr : PPtr<Camera>(stack.cameras.front()).Get();
    m_LastCamera = stack.cameras.empty() ? nullptr : PPtr<Camera>(stack.cameras.back()).Get();
    // Has to follow the assignments above, since it reads the target and flags just copied.
    m_TargetType = ComputeTargetType(stack.cameras.size() == 1);
}

// Treats the camera as a stack of one, being current, first and last at once. No stack was built,
// so the HDR and MSAA limits are applied here, and the target is prepared and handed to the camera
// at the end.
void CameraStackState::SetupForCamera(Camera& camera)
{
    m_FirstStack = true;
    const CameraStackFlags flags = FlagsOf(camera);
    m_NeedsIntermediate = flags.needsIntermediate;
    m_FilterFlag = flags.filterFlag;
    m_HDR = camera.GetHDR() && TierUsesHDR();
    m_Deferred = flags.deferred;
    m_MSAA = !m_Deferred && camera.GetAllowMSAA() && GetEffectiveMSAASamples() > 1;
    m_DynamicResolution = flags.dynamicResolution;
    m_CommandBuffers = flags.commandBuffers;
    m_Target = CameraStackTarget::Capture(camera);
    m_CurrentCamera = m_FirstCamera = m_LastCamera = &camera;
    m_TargetType = ComputeTargetType(true);
    camera.SetCurrentTargetTexture(PrepareTarget());
}

int32_t CameraStackState::ComputeTargetType(bool) const
{
    RenderTexture* texture = m_Target.targetTexture;
    if (texture == nullptr)
    {
        // Tested before the flags below, so a non-deferred stack with its own surfaces draws
        // straight into them even when HDR or filters are on.
        if (!m_Deferred && m_Target.foreignColorSurfaces > 0)
            return kTargetCamera;
        // The sample counts must agree too. With a quality setting of 4 and a stack that disallows
        // MSAA, m_MSAA is false and the count is not 1, so the stack gets an intermediate, which
        // PrepareTarget creates with one sample.
        if (!m_NeedsIntermediate && !m_HDR && !m_Deferred && !m_DynamicResolution && (m_MSAA || GetEffectiveMSAASamples() == 1))
            return kTargetBackBuffer;
        return kTargetIntermediate;
    }
    // With a target texture, only this flag forces an intermediate on account of filters;
    // m_NeedsIntermediate is not consulted.
    if (m_FilterFlag)
        return kTargetIntermediate;
    const uint32_t format = texture->GetUsableColorFormat();
    // An HDR stack draws directly only into a float or depth format; other formats get an
    // intermediate.
    if (!IsIEEEFloatFormat(format) && m_HDR && !IsDepthFormat(format))
        return kTargetIntermediate;
    // A deferred stack may use the texture directly only if it is not multisampled: antiAliasing 1
    // passes, 4 leads to an intermediate.
    if (!m_Deferred || texture->GetRenderTextureDesc().antiAliasing < 2)
        return kTargetCamera;
    return kTargetIntermediate;
}

RenderTexture* CameraStackState::GetTarget(bool wantIntermediate) const
{
    switch (m_TargetType)
    {
        case kTargetBackBuffer: return nullptr;
        case kTargetCamera:
            if (m_Target.targetTexture != nullptr)
                return m_Target.targetTexture;
            if (m_CurrentCamera != nullptr && !IsLastCamera())
                return m_CurrentCamera->GetTargetBufferOwner(0);
            return nullptr;
        case kTargetIntermediate:
            // The last camera resolves to its own target texture unless the caller insists on the
            // intermediate; earlier cameras keep drawing into the shared one.
            if (!wantIntermediate && IsLastCamera())
                return m_CurrentCamera->GetTargetTexture();
            return m_Intermediate.GetEye(m_EyeIndex);
        default: VZ_REPORT(kModeError, "Unknown camera stack stereo target type: %d.", m_TargetType); return nullptr;
    }
}

// Null means the back buffer, no current camera, or a camera without a target texture.
RenderTexture* CameraStackState::GetFinalTarget() const
{
    if (m_TargetType == kTargetBackBuffer || m_CurrentCamera == nullptr)
        return nullptr;
    return m_CurrentCamera->GetTargetTexture();
}

bool CameraStackState::FirstCameraLoadsTarget() const
{
    if (m_TargetType == kTargetCamera || m_TargetType == kTargetBackBuffer)
        return false;
    // The null test matters because a null first camera would otherwise match a null current one
    // and be dereferenced.
    return m_CurrentCamera != nullptr && m_CurrentCamera == m_FirstCamera &&
           (m_CurrentCamera->GetClearFlags() == 3 || m_CurrentCamera->GetClearFlags() == 4);
}

// The intermediate is allocated on the first call and reused until ReleaseTextures, so later flag
// changes do not reshape an existing one. Null is returned for the back buffer and for a camera
// target made of surfaces without a texture.
RenderTexture* CameraStackState::PrepareTarget()
{
    if (m_TargetType == kTargetCamera)
        return m_Target.targetTexture;
    if (m_TargetType == kTargetBackBuffer)
        return nullptr;
    if (!m_IntermediateAllocated)
    {
        RenderTextureDesc desc;
        desc.width = desc.height = -1;
        desc.colorFormat = Camera::GetDefaultTargetColorFormat(m_HDR, false, false);
        desc.depthFormat = 2;
        desc.antiAliasing = m_MSAA ? GetEffectiveMSAASamples() : 1;
        desc.flags = StackDynamicResolution() ? 0x486 : 0x86;
        m_Intermediate.Allocate(desc);
        m_IntermediateAllocated = true;
    }
    return m_Intermediate.GetEye(m_EyeIndex);
}

// The real target outranks the cameras' wish: first the texture, then colour surface 0, or the
// depth surface if that is null. The merged flag decides only when none of them exists.
bool CameraStackState::StackDynamicResolution() const
{
    if (m_Target.targetTexture != nullptr)
        return m_Target.targetTexture->IsDynamicallyScaled() && GetGraphicsCaps().hasDynamicResolution;
    const RenderSurfaceBase* surface = m_Target.colorSurfaces[0] != nullptr ? m_Target.colorSurfaces[0] : m_Target.depthSurface;
    if (surface != nullptr)
        return (surface->flags & 1u) != 0;
    return m_DynamicResolution;
}

RenderTexture* CameraStackState::GetOrCreateBuiltinTexture(int32_t index, int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat,
                                                           uint32_t flags, int32_t antiAliasing)
{
    // Slot 1 stands for whatever texture is active now, so it is never cached or released here.
    if (index == 1)
        return RenderTexture::GetActive(0);
    if (index < 0 || index >= kBuiltinTextureCount)
        return nullptr;
    // The first request fixes size and format; later calls for the slot get the same texture
    // whatever they pass.
    if (m_BuiltinTextures[index] != nullptr)
        return m_BuiltinTextures[index];
    if (m_DynamicResolution)
        flags |= RenderBufferManager::kTempDynamicScale;
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    RenderTexture* texture =
        manager != nullptr ? manager->GetTextures().GetTempBufferBySize(width, height, depthFormat, colorFormat, flags, antiAliasing, 0) : nullptr;
    if (texture == nullptr)
        VZ_REPORT(kModeError,
                  "Failed to create temporary builtin render texture (type %i size %ix%i color format %i depth format %i)",
                  index,
                  width,
                  height,
                  int32_t(colorFormat),
                  depthFormat);
    // A failed creation stores null, so the next request for this slot tries again.
    m_BuiltinTextures[index] = texture;
    return texture;
}

// Dimensions 4 and 5 add the cube or array flag; other values leave the flags as passed.
RenderTexture* CreateTemporaryBuiltin(CameraStackState& stack, int32_t slot, int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat,
                                      uint32_t flags, int32_t antiAliasing, int32_t dimension)
{
    if (dimension == 4)
        flags |= RenderBufferManager::kTempCube;
    else if (dimension == 5)
        flags |= RenderBufferManager::kTempArray;
    return stack.GetOrCreateBuiltinTexture(slot, width, height, depthFormat, colorFormat, flags, antiAliasing);
}

// Never creates anything: an empty slot or an index out of range gives null.
RenderTexture* CameraStackState::GetBuiltinTexture(int32_t index) const
{
    if (index == 1)
        return RenderTexture::GetActive(0);
    return index >= 0 && index < kBuiltinTextureCount ? m_BuiltinTextures[index] : nullptr;
}

// Can be called repeatedly, since cleared slots and the reset flag leave nothing for a second call
// or the destructor to release.
void CameraStackState::ReleaseTextures()
{
    RenderBufferManager* manager = GetRenderBufferManagerPtr();
    for (RenderTexture*& texture : m_BuiltinTextures)
    {
        if (texture != nullptr && manager != nullptr)
            manager->GetTextures().ReleaseTempBuffer(texture);
        texture = nullptr;
    }
    if (m_IntermediateAllocated)
    {
        m_Intermediate.Release();
        m_IntermediateAllocated = false;
    }
}

ScopedCameraStack::ScopedCameraStack(Camera& camera)
{
    RenderManager& manager = GetRenderManager();
    // The previous pair must be read before SetCurrentCamera replaces it.
    m_SavedCamera = manager.GetCurrentCamera();
    m_SavedStack = manager.GetCurrentStack();
    manager.SetCurrentCamera(&camera, &m_State);
    m_State.SetupForCamera(camera);
}

ScopedCameraStack::~ScopedCameraStack()
{
    // Textures are released while this stack is still current, then the saved pair returns. Nested
    // scopes must therefore end in reverse order.
    m_State.ReleaseTextures();
    GetRenderManager().SetCurrentCamera(m_SavedCamera, m_SavedStack);
}
