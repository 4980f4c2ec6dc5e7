#include "Modules/Video/VideoModule.h"
#include <iterator>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationVideoPlayback.h"
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Modules/Video/Public/VideoManager.h"
#include "Modules/Video/Public/VideoPlayer.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Misc/PlayerLoopStepTypes.h"
#include "Runtime/Scripting/Bindings/InternalCallsVideo.gen.h"

namespace
{
const ClassBinding kVideoClasses[] = {
    {"VideoPlayer", &VideoPlayer::RegisterClass},
    {"VideoClip", &VideoClip::RegisterClass},
};

const ModuleBinding kVideoModules[] = {
    {"Video", &RegisterModule_Video},
};

bool s_VideoModuleInitialized = false;

PlayerLoopStepFunction& StepSlot(const char* name)
{
    return GetPlayerLoopCallbacks().stepFunctions[FindPlayerLoopStep(name)];
}

// The players' update runs before the frame's scripts, their render-texture targets are drawn
// after the late update.
constexpr const char* kVideoUpdateStep = "PreUpdate/UpdateVideo";
constexpr const char* kVideoTextureStep = "PostLateUpdate/UpdateVideo";

// WebM clips decode through the engine's own media and the platform's formats through the platform
// player (render-texture output); the manager follows the application's pause
// and the frame's two video steps; a lost device forgets the decode passes it made.
void InitializeVideoModule(void* flag)
{
    SetWebMVideoClipMediaConstructor(&CreateVP8VideoMedia);
    SetVideoNativePlaybackFactory(&GetAVFoundationPlaybackFactory());
    GlobalCallbacks::Get().playerPauseChanged.Register(&VideoManager::OnPlayerPauseHook);
    StepSlot(kVideoUpdateStep) = &VideoManager::UpdateHook;
    StepSlot(kVideoTextureStep) = &VideoManager::UpdateVideoTextureHook;
    if (!GetGfxDeviceCleanupCallbacks().IsRegistered(&VideoYUV420Convert::ResetCachedPasses))
        GetGfxDeviceCleanupCallbacks().Register(&VideoYUV420Convert::ResetCachedPasses);
    ModuleSetInitializedFlag(flag);
}

// The playback manager and the decode materials live until the module ends.
void CleanupVideoModule(void* flag)
{
    GetGfxDeviceCleanupCallbacks().Unregister(&VideoYUV420Convert::ResetCachedPasses);
    GlobalCallbacks::Get().playerPauseChanged.Unregister(&VideoManager::OnPlayerPauseHook);
    StepSlot(kVideoUpdateStep) = nullptr;
    StepSlot(kVideoTextureStep) = nullptr;
    MediaComponent::DestroyManager();
    SetVideoNativePlaybackFactory(nullptr);
    VideoYUV420Convert::Cleanup();
    ModuleClearInitializedFlag(flag);
}
}

void RegisterVideoLibrary()
{
    AddClassBindings(kVideoClasses, std::size(kVideoClasses));
    AddVideoBindings();
    AddModuleBindings(kVideoModules, std::size(kVideoModules));
}

void RegisterModule_Video()
{
    GetModuleRegistry().RegisterModule(
        GetVideoComponentRequirements(), &ModuleEarlyNothing, &InitializeVideoModule, &CleanupVideoModule, &s_VideoModuleInitialized);
}

bool IsVideoModuleInitialized()
{
    return s_VideoModuleInitialized;
}
