#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Constant-initialised: every entry, count and flag zero before any static constructor runs.
constinit GlobalCallbacks s_GlobalCallbacks;

RuntimeStatic<PlayerPrefsDeleteAllCallbacks> s_PlayerPrefsDeleteAllCallbacks(kMemDefault, 16);
}

GlobalCallbacks& GlobalCallbacks::Get()
{
    return s_GlobalCallbacks;
}

PlayerPrefsDeleteAllCallbacks& GetPlayerPrefsDeleteAllCallbacks()
{
    return *s_PlayerPrefsDeleteAllCallbacks;
}
