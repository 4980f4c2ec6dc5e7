#include "Modules/Video/VideoModule.h"
#include <iterator>
#include "Modules/Video/Public/Base/MediaComponent.h"
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include "Modules/Video/Public/Media/VP8/VP8VideoMedia.h"
#include "Modules/Video/Public/VideoClip.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
const ClassBinding kVideoClasses[] = {
    {"VideoClip", &VideoClip::RegisterClass},
};

const ModuleBinding kVideoModules[] = {
    {"Video", &RegisterModule_Video},
};

bool s_VideoModuleInitialized = false;

// WebM clips decode through the engine's own media.
void InitializeVideoModule(void* flag)
{
    SetWebMVideoClipMediaConstructor(&CreateVP8VideoMedia);
    ModuleSetInitializedFlag(flag);
}

// The playback manager and the decode materials live until the module ends.
void CleanupVideoModule(void* flag)
{
    MediaComponent::DestroyManager();
    VideoYUV420Convert::Cleanup();
    ModuleClearInitializedFlag(flag);
}
}

void RegisterVideoLibrary()
{
    AddClassBindings(kVideoClasses, std::size(kVideoClasses));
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
