#pragma once
// The slots through which core code reaches optional engine modules without linking to them:
// one global interface pointer per module, null until the module installs its object at its
// initialisation and null again after its clean-up. Every reader tests for null and skips the
// module's work when it is absent. Slots without a setter stay null for the whole run. Plain
// loads and stores, not synchronised. Also the script messages of the physics, animation and
// particle modules, defined here so that they exist before any module registers.
#include <cstdint>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Math/Rect.h"

class IIMGUI;
class IPhysics;
class ITextRendering;
class IUISystem;
class IPhysicsSimulationCallbacks;
class IVideo;
class IAnimation;
class IPlayerPauseListener;
class ICaptureScreenshot;
class ITerrainModule;
class IWind;
class IPlayerFrameCallbacks;
class IAudioExtension;
class IParticleSystem;
class IPhysics2D;
class IRaycast;
class ICullingExtension;
class IXRPreInit;
class IAnalytics;
class IAssetBundle;
class IAudio;
class IPhysicsManagerExtension;
class IEnlighten;
class INetworking;
class IDSPGraph;
class Camera;
class Matrix4x4f;
class RenderTexture;

// The XR module's answers from a native XR plug-in that registered before the graphics device
// exists; each returns the plug-in's status (0 success), and without a plug-in the module's own.
class IXRPreInit
{
public:
    virtual ~IXRPreInit() = default;
    virtual int32_t QueryPreInitFlags(uint64_t* flags) = 0;
    virtual int32_t QueryGraphicsAdapter(uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter) = 0;
    // Name lists: at most capacity bytes into buffer, the count of names into count.
    virtual int32_t QueryNameList1(uint32_t capacity, uint32_t* count, char* buffer) = 0;
    virtual int32_t QueryNameList2(uint32_t capacity, uint32_t* count, char* buffer) = 0;
};

// The optional XR device, as cameras and blits use it. Eyes: 0 left, 1 right; the eye notifications also
// take 2 for both eyes at once (single-pass) and 3 onward for the further views. Views are
// world-to-eye matrices derived from the camera's world-to-camera matrix.
class IVRDevice
{
public:
    virtual ~IVRDevice() = default;
    // Whether the device drives a stereo display now.
    virtual bool GetActive() const = 0;
    // Whether XR output is switched on.
    virtual bool GetEnabled() const = 0;
    // The field of view the device's eyes see, in degrees; cameras it locks take it.
    virtual float GetFieldOfView() const = 0;
    // Told of a loaded camera that renders in stereo.
    virtual void OnCameraAwake(Camera& camera) = 0;
    // Whether the device draws the skybox of stereo cameras itself.
    virtual bool GetDrawsSkybox() const = 0;
    // Whether stereo rendering should go on this frame.
    virtual bool GetShouldRenderStereo() const = 0;
    // The eye texture's size in pixels and its dimension (2 a 2D texture, 5 an array of the eyes).
    virtual int32_t GetEyeTextureWidth() const = 0;
    virtual int32_t GetEyeTextureHeight() const = 0;
    virtual int32_t GetEyeTextureDimension() const = 0;
    // The eye's viewport as a fraction of the target; false when the device supplies none.
    virtual bool GetEyeViewport(int32_t eye, Rectf& viewport) const = 0;
    virtual void GetEyeViewMatrix(int32_t eye, const Matrix4x4f& cameraView, Matrix4x4f& out) const = 0;
    virtual void GetEyeProjectionMatrix(int32_t eye, float nearPlane, float farPlane, Matrix4x4f& out) const = 0;
    // The distance between the eyes; false when the device supplies none.
    virtual bool GetStereoSeparation(float& separation) const = 0;
    // The aspect for the eyes of the mask (bit 0 left, bit 1 right) and a normalized viewport.
    virtual float GetAspect(int32_t targetEyeMask, const Rectf& viewport) const = 0;
    // 0 one render per eye, 1 single-pass, 2 instancing, 3 multi-view.
    virtual int32_t GetStereoRenderingMode() const = 0;
    // Told whether this camera renders its eyes in one pass.
    virtual void SetSinglePassActive(bool active) = 0;
    // One view and projection whose frustum holds both eyes'.
    virtual void GetCullingMatrices(const Matrix4x4f& cameraView, float nearPlane, float farPlane, Matrix4x4f& view,
                                    Matrix4x4f& projection) const = 0;
    virtual void BeginEye(int32_t eye) = 0;
    virtual void EndEye(int32_t eye) = 0;
    // Views beyond the two eyes, each rendered like an eye.
    virtual int32_t GetFurtherViewCount() const = 0;
    virtual void GetFurtherView(int32_t index, const Matrix4x4f& cameraView, float nearPlane, float farPlane, Matrix4x4f& view,
                                Matrix4x4f& projection) const = 0;
    // The eye textures' scale against their native size.
    virtual float GetRenderScale() const = 0;

    // As blits use it. The stereo rendering path: 1 is the path whose eye textures the device owns
    // (a blit into a texture of VR usage 3 then draws both eyes).
    virtual int32_t GetStereoRenderingPath() const = 0;
    // The device's own texture of the eye (0 or 1); null when it has none.
    virtual RenderTexture* GetEyeTexture(int32_t eye) const = 0;
    // The eye's rect in its texture (fractions) for a single-pass mode (0 to 3); false when the
    // device supplies none for that mode.
    virtual bool GetEyeTextureRectForSinglePassMode(int32_t eye, int32_t singlePassMode, Rectf& rect) const = 0;
    // The eye's rect the device supplies when it has none for the mode.
    virtual Rectf GetDefaultEyeTextureRect(int32_t eye) const = 0;

    // As the viewport clear uses it. Whether the current viewport is the whole render target, when
    // the device decides that itself (true, with the answer in covers); false leaves the question
    // to the viewport's rectangle.
    virtual bool GetViewportCoversTarget(bool& covers) const = 0;
};

IIMGUI* GetIIMGUI();
void SetIIMGUI(IIMGUI* module);

IPhysics* GetIPhysics();
void SetIPhysics(IPhysics* module);

ITextRendering* GetTextRenderingModule();
void SetTextRenderingModule(ITextRendering* module);

void SetIUISystem(IUISystem* module);

// Called by the physics manager after the simulation and on transform changes.
IPhysicsSimulationCallbacks* GetIPhysicsSimulationCallbacks();

void SetIVideo(IVideo* module);

IAnimation* GetIAnimation();
void SetIAnimation(IAnimation* module);

// Consulted when the player is paused or resumed.
IPlayerPauseListener* GetIPlayerPauseListener();

ICaptureScreenshot* GetICaptureScreenshot();
void SetICaptureScreenshot(ICaptureScreenshot* module);

// Terrain-like components; never installed here.
ITerrainModule* GetTerrainModuleInterface();

IWind* GetIWind();
void SetIWind(IWind* module);

// Called by the player's frame.
IPlayerFrameCallbacks* GetIPlayerFrameCallbacks();

// Audio effects and output.
IAudioExtension* GetIAudioExtension();

IParticleSystem* GetIParticleSystem();
void SetIParticleSystem(IParticleSystem* module);

IPhysics2D* GetIPhysics2D();
void SetIPhysics2D(IPhysics2D* module);

IRaycast* GetIRaycast();
void SetIRaycast(IRaycast* module);

// Culling groups, batch renderer groups, scene and shadow culling.
ICullingExtension* GetICullingExtension();

// Installed by the XR module at start-up.
IXRPreInit* GetIXRPreInit();
void SetIXRPreInit(IXRPreInit* module);

void SetIAnalytics(IAnalytics* module);

// Object destruction, unloading of unused assets, loading, the scene manager.
IAssetBundle* GetAssetBundleInterface();

IAudio* GetIAudio();
void SetIAudio(IAudio* module);

// A second extension read by the physics manager.
IPhysicsManagerExtension* GetIPhysicsManagerExtension();

IEnlighten* GetIEnlighten();
void SetIEnlighten(IEnlighten* module);

// Cleared explicitly at the networking module's shutdown.
void SetINetworking(INetworking* module);

// The product has no XR device: only tests install one.
IVRDevice* GetIVRDevice();
void SetIVRDevice(IVRDevice* device);

// The audio graph module: frees the audio-kernel memory managed code hands back.
IDSPGraph* GetIDSPGraph();
void SetIDSPGraph(IDSPGraph* module);

// Messages of the physics, animation and particle modules.
extern MessageIdentifier kOnTriggerEnter;
extern MessageIdentifier kOnTriggerExit;
extern MessageIdentifier kOnTriggerStay;
extern MessageIdentifier kOnCollisionEnter;
extern MessageIdentifier kOnCollisionExit;
extern MessageIdentifier kOnCollisionStay;
extern MessageIdentifier kOnJointBreak;
extern MessageIdentifier kOnDidVelocityChange;
extern MessageIdentifier kOnAnimatorMove;
extern MessageIdentifier kOnAnimatorMoveBuiltin;
extern MessageIdentifier kOnAnimatorIK;
extern MessageIdentifier kOnParticleCollision;
extern MessageIdentifier kOnParticleTrigger;
extern MessageIdentifier kOnParticleSystemStopped;
