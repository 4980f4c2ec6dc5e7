/*
 * Defines the messages of the optional modules and the storage behind the module slots. The
 * messages enrol themselves through their constructors and get their numbers in RegisterAll. Each
 * slot is a file-local pointer reached only through the functions below, which load or store it
 * and do nothing else. A setter neither destroys nor notifies the object it replaces.
 */
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/GameObject.h"

// Parameters named by type are resolved when the messages are numbered; "Collider" stays null
// until a module registers that class.
MessageIdentifier kOnTriggerEnter("OnTriggerEnter", MessageIdentifier::kSendToScripts, "Collider");
MessageIdentifier kOnTriggerExit("OnTriggerExit", MessageIdentifier::kSendToScripts, "Collider");
// Unlike enter and exit, this message has the supported bit, so it is numbered in the first group
// and can have a non-zero mask.
MessageIdentifier kOnTriggerStay("OnTriggerStay", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit, "Collider");
MessageIdentifier kOnCollisionEnter("OnCollisionEnter", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit, "Collision");
MessageIdentifier kOnCollisionExit("OnCollisionExit", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit, "Collision");
MessageIdentifier kOnCollisionStay("OnCollisionStay", MessageIdentifier::kSendToScripts | MessageIdentifier::kHasSupportedMessageBit, "Collision");
MessageIdentifier kOnJointBreak("OnJointBreak", MessageIdentifier::kSendToScripts, "float");
// Without kSendToScripts this message is for native receivers; the options are 4 + 8 = 12.
MessageIdentifier kOnDidVelocityChange("OnDidVelocityChange", MessageIdentifier::kDontSendToDisabled | MessageIdentifier::kHasSupportedMessageBit,
                                       "Vector3f");
// With no third argument the class-record constructor is chosen, its type defaults to null, and
// RegisterAll has no name to look up. The options are 1 + 4 + 8 = 13.
MessageIdentifier kOnAnimatorMove("OnAnimatorMove", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled |
                                                        MessageIdentifier::kHasSupportedMessageBit);
// kNativeReceiversOnly is 0, so no other option is set either: disabled receivers are not excluded
// and there is no mask bit.
MessageIdentifier kOnAnimatorMoveBuiltin("OnAnimatorMoveBuiltin", MessageIdentifier::kNativeReceiversOnly, "RootMotionData");
MessageIdentifier kOnAnimatorIK(
    "OnAnimatorIK", MessageIdentifier::kSendToScripts | MessageIdentifier::kDontSendToDisabled | MessageIdentifier::kHasSupportedMessageBit, "int");
// The class record is given directly and no type name is stored, so RegisterAll leaves this
// parameter type alone.
MessageIdentifier kOnParticleCollision("OnParticleCollision", MessageIdentifier::kSendToScripts, &GameObject::GetClassTypeStatic());
MessageIdentifier kOnParticleTrigger("OnParticleTrigger", MessageIdentifier::kSendToScripts);
MessageIdentifier kOnParticleSystemStopped("OnParticleSystemStopped", MessageIdentifier::kSendToScripts);

namespace
{
// These pointers are initialised with constants, which happens before any constructor of a static
// object runs. A getter called that early therefore returns null and not an undefined value.
IIMGUI* s_IIMGUI = nullptr;
IPhysics* s_IPhysics = nullptr;
ITextRendering* s_ITextRendering = nullptr;
IUISystem* s_IUISystem = nullptr;
IPhysicsSimulationCallbacks* s_IPhysicsSimulationCallbacks = nullptr;
IVideo* s_IVideo = nullptr;
IAnimation* s_IAnimation = nullptr;
IPlayerPauseListener* s_IPlayerPauseListener = nullptr;
ICaptureScreenshot* s_ICaptureScreenshot = nullptr;
ITerrainModule* s_ITerrainModule = nullptr;
IWind* s_IWind = nullptr;
IPlayerFrameCallbacks* s_IPlayerFrameCallbacks = nullptr;
IAudioExtension* s_IAudioExtension = nullptr;
IParticleSystem* s_IParticleSystem = nullptr;
IPhysics2D* s_IPhysics2D = nullptr;
IRaycast* s_IRaycast = nullptr;
ICullingExtension* s_ICullingExtension = nullptr;
IXRPreInit* s_IXRPreInit = nullptr;
IAnalytics* s_IAnalytics = nullptr;
IAssetBundle* s_IAssetBundle = nullptr;
IAudio* s_IAudio = nullptr;
IPhysicsManagerExtension* s_IPhysicsManagerExtension = nullptr;
IEnlighten* s_IEnlighten = nullptr;
INetworking* s_INetworking = nullptr;
IVRDevice* s_IVRDevice = nullptr;
IDSPGraph* s_IDSPGraph = nullptr;
}

// The result is the slot's value at this moment. A caller that keeps the pointer across the
// module's clean-up would hold on to an object that may be gone, so fetch it again for each use.
IIMGUI* GetIIMGUI()
{
    return s_IIMGUI;
}

// Pass the object to install it and null to uninstall it. The slot only borrows the pointer, so
// the module has to clear it before destroying the object; the same holds for the other setters.
void SetIIMGUI(IIMGUI* module)
{
    s_IIMGUI = module;
}

IPhysics* GetIPhysics()
{
    return s_IPhysics;
}

// A second call simply overwrites the first, so the last object installed is the one readers see.
void SetIPhysics(IPhysics* module)
{
    s_IPhysics = module;
}

ITextRendering* GetTextRenderingModule()
{
    return s_ITextRendering;
}

void SetTextRenderingModule(ITextRendering* module)
{
    s_ITextRendering = module;
}

void SetIUISystem(IUISystem* module)
{
    s_IUISystem = module;
}

IPhysicsSimulationCallbacks* GetIPhysicsSimulationCallbacks()
{
    return s_IPhysicsSimulationCallbacks;
}

void SetIVideo(IVideo* module)
{
    s_IVideo = module;
}

IAnimation* GetIAnimation()
{
    return s_IAnimation;
}

void SetIAnimation(IAnimation* module)
{
    s_IAnimation = module;
}

IPlayerPauseListener* GetIPlayerPauseListener()
{
    return s_IPlayerPauseListener;
}

ICaptureScreenshot* GetICaptureScreenshot()
{
    return s_ICaptureScreenshot;
}

void SetICaptureScreenshot(ICaptureScreenshot* module)
{
    s_ICaptureScreenshot = module;
}

ITerrainModule* GetTerrainModuleInterface()
{
    return s_ITerrainModule;
}

IWind* GetIWind()
{
    return s_IWind;
}

void SetIWind(IWind* module)
{
    s_IWind = module;
}

IPlayerFrameCallbacks* GetIPlayerFrameCallbacks()
{
    return s_IPlayerFrameCallbacks;
}

IAudioExtension* GetIAudioExtension()
{
    return s_IAudioExtension;
}

IParticleSystem* GetIParticleSystem()
{
    return s_IParticleSystem;
}

void SetIParticleSystem(IParticleSystem* module)
{
    s_IParticleSystem = module;
}

// Separate from the slot of GetIPhysics: either may be filled while the other is null, so test the
// one you use.
IPhysics2D* GetIPhysics2D()
{
    return s_IPhysics2D;
}

void SetIPhysics2D(IPhysics2D* module)
{
    s_IPhysics2D = module;
}

IRaycast* GetIRaycast()
{
    return s_IRaycast;
}

void SetIRaycast(IRaycast* module)
{
    s_IRaycast = module;
}

ICullingExtension* GetICullingExtension()
{
    return s_ICullingExtension;
}

IXRPreInit* GetIXRPreInit()
{
    return s_IXRPreInit;
}

// Has to be called before the first reader asks, because a null result makes that reader go on
// without the module.
void SetIXRPreInit(IXRPreInit* module)
{
    s_IXRPreInit = module;
}

void SetIAnalytics(IAnalytics* module)
{
    s_IAnalytics = module;
}

IAssetBundle* GetAssetBundleInterface()
{
    return s_IAssetBundle;
}

IAudio* GetIAudio()
{
    return s_IAudio;
}

void SetIAudio(IAudio* module)
{
    s_IAudio = module;
}

// Installing an IPhysics object does not fill this slot, so it needs a null test of its own.
IPhysicsManagerExtension* GetIPhysicsManagerExtension()
{
    return s_IPhysicsManagerExtension;
}

IEnlighten* GetIEnlighten()
{
    return s_IEnlighten;
}

void SetIEnlighten(IEnlighten* module)
{
    s_IEnlighten = module;
}

void SetINetworking(INetworking* module)
{
    s_INetworking = module;
}

IVRDevice* GetIVRDevice()
{
    return s_IVRDevice;
}

// The slot keeps its value after a test ends, so a test that installs a device has to set null
// again or the next one would still find it.
void SetIVRDevice(IVRDevice* device)
{
    s_IVRDevice = device;
}

IDSPGraph* GetIDSPGraph()
{
    return s_IDSPGraph;
}

// After a call with null the module can no longer be reached through GetIDSPGraph, so memory that
// it has to free must be handed back before that.
void SetIDSPGraph(IDSPGraph* module)
{
    s_IDSPGraph = module;
}
