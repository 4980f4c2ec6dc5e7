#pragma once
// Camera stacks: neighbouring cameras of one list (in depth order) that draw into the same target
// are rendered as one stack. A stack shares one decision on where its cameras draw (its target
// type), one intermediate texture when it cannot draw straight into its target, and one set of
// temporary built-in textures. A camera rendered outside the frame's walk gets a one-camera stack
// of its own (ScopedCameraStack). The stereo target types are never chosen: a stack of stereo
// cameras takes the types of a mono one. Main thread.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderBufferManager.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Camera;
class RenderTexture;

// What a camera draws into; two cameras share a stack only when every compared field is equal.
struct CameraStackTarget
{
    static constexpr int32_t kColorSurfaceCount = 8;

    Rectf viewport{0.0f, 0.0f, 0.0f, 0.0f};
    RenderTexture* targetTexture = nullptr;
    RenderSurfaceBase* colorSurfaces[kColorSurfaceCount] = {};
    RenderSurfaceBase* depthSurface = nullptr;
    int32_t reserved = 0;
    // Not compared: set colour surfaces that are not the device's back buffer.
    int32_t foreignColorSurfaces = 0;
    bool stereo = false;
    // Not compared.
    int32_t stereoTextureKind = 0;

    // Floating-point viewport comparison: a NaN component equals nothing.
    bool operator==(const CameraStackTarget& other) const;
    bool operator!=(const CameraStackTarget& other) const { return !(*this == other); }

    static CameraStackTarget Capture(const Camera& camera);
};

struct CameraStack
{
    explicit CameraStack(MemLabelId label = kMemRenderer)
        : cameras(label)
    {
    }

    dynamic_array<InstanceID> cameras;
    CameraStackTarget target;
    bool needsIntermediate = false;
    bool filterFlag = false;
    bool hdr = false;
    bool deferred = false;
    bool msaa = false;
    bool dynamicResolution = false;
    bool commandBuffers = false;
};

// Groups the active and enabled cameras of the list into stacks of equal targets.
void BuildCameraStacks(const dynamic_array<InstanceID>& cameras, dynamic_array<CameraStack>& stacks);

// 1 without multisampling on the device, else the quality level's anti-aliasing clamped to 1..8.
int32_t GetEffectiveMSAASamples();
// Whether the active graphics tier renders HDR cameras in HDR.
bool TierUsesHDR();

class CameraStackState
{
public:
    enum TargetType : int32_t
    {
        kTargetIntermediate = 0,
        kTargetCamera = 1,
        kTargetBackBuffer = 2,
        kTargetStereoIntermediate = 3,
        kTargetStereoEyeTextures = 4,
        kTargetStereoIntermediateAlways = 5,
    };
    static constexpr int32_t kBuiltinTextureCount = 20;

    CameraStackState();
    ~CameraStackState();
    CameraStackState(const CameraStackState&) = delete;
    CameraStackState& operator=(const CameraStackState&) = delete;

    // Clears every field; the intermediate texture must have been released.
    void Init();
    void SetupFromStack(const CameraStack& stack, bool firstStack);
    // A one-camera stack; the camera's current target texture becomes the prepared target.
    void SetupForCamera(Camera& camera);

    void SetCurrentCamera(Camera* camera) { m_CurrentCamera = camera; }
    Camera* GetCurrentCamera() const { return m_CurrentCamera; }
    void SetTargetTexture(RenderTexture* texture) { m_Target.targetTexture = texture; }
    int32_t GetTargetType() const { return m_TargetType; }
    const CameraStackTarget& GetStackTarget() const { return m_Target; }
    bool IsFirstStack() const { return m_FirstStack; }

    // The texture the current camera draws into (null: the back buffer).
    RenderTexture* GetTarget(bool wantIntermediate) const;
    // Null for the back-buffer type; otherwise the current camera's own target texture.
    RenderTexture* GetFinalTarget() const;
    bool IsLastCamera() const { return m_CurrentCamera != nullptr && m_CurrentCamera == m_LastCamera; }
    // The first camera of a stack that draws through an intermediate and loads what it covers.
    bool FirstCameraLoadsTarget() const;
    // Allocates the intermediate texture when the type needs one; the current camera's target.
    RenderTexture* PrepareTarget();
    RenderTexture* GetOrCreateBuiltinTexture(int32_t index, int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat, uint32_t flags,
                                             int32_t antiAliasing);
    RenderTexture* GetBuiltinTexture(int32_t index) const;
    // Hands the stereo frame to the VR device; nothing without one.
    void EndStereo() {}
    // Returns the built-in textures and the intermediate to the pool.
    void ReleaseTextures();
    RenderTexture* GetIntermediate() const { return m_Intermediate.GetEye(m_EyeIndex); }

private:
    int32_t ComputeTargetType(bool singleCamera) const;
    bool StackDynamicResolution() const;

    RenderTexture* m_BuiltinTextures[kBuiltinTextureCount];
    StereoRenderTexture m_Intermediate;
    bool m_IntermediateAllocated;
    int32_t m_TargetType;
    Camera* m_CurrentCamera;
    Camera* m_FirstCamera;
    Camera* m_LastCamera;
    CameraStackTarget m_Target;
    int32_t m_EyeIndex;
    bool m_NeedsIntermediate;
    bool m_FilterFlag;
    bool m_HDR;
    bool m_Deferred;
    bool m_MSAA;
    bool m_DynamicResolution;
    bool m_FirstStack;
    bool m_CommandBuffers;
};

// The stack's built-in temporary of the slot, created once per stack and reused: width or height
// -1 take the rendering camera's size; dimension 4 asks for a cube, 5 for a 2D array. Null (with
// the error of GetOrCreateBuiltinTexture) when the pool cannot give one.
RenderTexture* CreateTemporaryBuiltin(CameraStackState& stack, int32_t slot, int32_t width, int32_t height, int32_t depthFormat, uint32_t colorFormat,
                                      uint32_t flags, int32_t antiAliasing, int32_t dimension);

// A one-camera stack around a render outside the frame's walk: makes the camera and its state
// current and restores the render manager's camera and stack when it goes.
class ScopedCameraStack
{
public:
    explicit ScopedCameraStack(Camera& camera);
    ~ScopedCameraStack();
    ScopedCameraStack(const ScopedCameraStack&) = delete;
    ScopedCameraStack& operator=(const ScopedCameraStack&) = delete;

    CameraStackState& GetState() { return m_State; }

private:
    Camera* m_SavedCamera;
    CameraStackState* m_SavedStack;
    CameraStackState m_State;
};
