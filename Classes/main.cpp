// Process entry of the player: the processor is checked first (the rest of the program is built
// for x86-64-v2; this unit for plain x86-64), then the host takes its own options off the command
// line, then the engine runtime starts on the rest. Until the application shell drives the frames,
// the player runs headless on the bundle's data: the first scene loads asynchronously, a few
// player-loop frames run, and the engine shuts down again.
#include <cstdio>
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"
#include "Runtime/Bootstrap/BundlePath.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Misc/AsyncOperation.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Misc/PlayerLoop.h"
#include "Runtime/Misc/PlayerLoopFlags.h"
#include "Runtime/Misc/PlayerLoopSteps.h"
#include "Runtime/Misc/PreloadManager.h"
#include "Runtime/Utilities/Argv.h"

namespace
{
// The player-loop frames of the headless run once the first scene is in.
constexpr int kHeadlessFrames = 10;

// The first scene, loaded the way the shell loads it: preloading and render-only frames until
// the operation is done, then the player loop until a quit is asked for or the frames are run.
bool RunHeadless()
{
    SetBatchMode(true);
    SetPlayerRendering(false);
    AsyncOperation* firstScene = PlayerLoadFirstScene(true);
    if (firstScene == nullptr)
        return false;
    while (!firstScene->IsDone())
    {
        GetPreloadManager().UpdatePreloading();
        if (!firstScene->IsDone())
            PlayerRender(true);
        PlayerSleepBriefly();
    }
    firstScene->Release();
    for (int frame = 0; frame < kHeadlessFrames; ++frame)
    {
        PlayerLoop();
        if (InputManager* input = GetInputManagerPtr(); input != nullptr && input->IsQuitRequested())
            break;
    }
    return true;
}
}

int main(int argc, char** argv)
{
    if (const char* missing = HostMissingProcessorFeature())
    {
        fprintf(stderr, "This processor lacks %s; the program needs an x86-64-v2 processor (SSE4.2, POPCNT).\n", missing);
        return 1;
    }
    const char** arguments = const_cast<const char**>(argv);
    HostConsumeOptions(argc, arguments);
    EngineRuntimeInit(argc, arguments);
    if (!EngineInitNoGraphics(GetBundlePath()) || !EngineInitGraphics(false) || !RunHeadless())
        return 1;
    EngineShutdown();
    EngineRuntimeShutdown();
    return 0;
}
