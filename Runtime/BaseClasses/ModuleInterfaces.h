#pragma once
// The slots through which core code reaches optional engine modules without linking to them:
// one global interface pointer per module, null until the module installs its object at its
// initialisation and null again after its clean-up. Every reader tests for null and skips the
// module's work when it is absent. Slots without a setter stay null for the whole run. Plain
// loads and stores, not synchronised. Also the script messages of the physics, animation and
// particle modules, defined here so that they exist before any module registers.
#include "Runtime/BaseClasses/MessageIdentifier.h"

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
class IVRDevice;
class IDSPGraph;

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

// Never installed here.
IVRDevice* GetIVRDevice();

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
