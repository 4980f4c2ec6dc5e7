// The scripting tests of the player library and the libraries above it: the player's internal
// calls handed over before the tests' environment starts the runtime, and the player's managers
// they run on (clocks, delayed calls, input, build settings, start-up calls and resources, with
// stand-ins for the texture classes and so for the sprite and the sprite atlas classes of their
// own, as the rendering library's test environment then leaves the sprite classes out; the
// material and font classes are the engine's own), registered by the static initialisation pass
// before the environment numbers the classes.
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/CallDelayed.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Scripting/AssetNativesTestSupport.h"
#include "Runtime/SceneManager/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_PlayerInternalCalls([](void*) { AddPlayerInternalCallBindings(); }, nullptr, 0);

StaticInitCleanupRegistration s_PlayerClasses(
    [](void*) {
        TimeManager::RegisterClass(*FindClassRegistration("TimeManager"));
        DelayedCallManager::RegisterClass(*FindClassRegistration("DelayedCallManager"));
        InputManager::RegisterClass(*FindClassRegistration("InputManager"));
        BuildSettings::RegisterClass(*FindClassRegistration("BuildSettings"));
        RuntimeInitializeOnLoadManager::RegisterClass(*FindClassRegistration("RuntimeInitializeOnLoadManager"));
        ResourceManager::RegisterClass(*FindClassRegistration("ResourceManager"));
        RegisterBuiltinResourceStandIns(false, false);
        AssetNativesTest::RegisterSpriteClass();
        SpriteAtlas::RegisterClass(*FindClassRegistration("SpriteAtlas"));
    },
    nullptr, 1);
}
