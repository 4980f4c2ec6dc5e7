#pragma once
// The Game Center module's table of managed classes and methods the platform bridge calls
// ("VuzadEngine.GameCenterModule.dll"): one slot per class or method, named by GameCenterSlot,
// null where the loaded assembly lacks it. Built on first use and at every scripting start,
// released at every scripting shutdown.
#include <cstdint>
#include "Runtime/Scripting/ScriptingClassTable.h"

enum GameCenterSlot : int32_t
{
    kGameCenter_GameCenterPlatform = 0,
    kGameCenter_GameCenterPlatform_AchievementCallbackWrapper,
    kGameCenter_GameCenterPlatform_AuthenticateCallbackWrapper,
    kGameCenter_GameCenterPlatform_ClearAchievementDescriptions,
    kGameCenter_GameCenterPlatform_ClearFriends,
    kGameCenter_GameCenterPlatform_ClearUsers,
    kGameCenter_GameCenterPlatform_LeaderboardCallbackWrapper,
    kGameCenter_GameCenterPlatform_PopulateLocalUser,
    kGameCenter_GameCenterPlatform_ProgressCallbackWrapper,
    kGameCenter_GameCenterPlatform_SafeSetUserImage,
    kGameCenter_GameCenterPlatform_ScoreCallbackWrapper,
    kGameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper,
    kGameCenter_GameCenterPlatform_SetAchievementDescription,
    kGameCenter_GameCenterPlatform_SetAchievementDescriptionImage,
    kGameCenter_GameCenterPlatform_SetFriendImage,
    kGameCenter_GameCenterPlatform_SetFriends,
    kGameCenter_GameCenterPlatform_SetUser,
    kGameCenter_GameCenterPlatform_SetUserImage,
    kGameCenter_GameCenterPlatform_TriggerAchievementDescriptionCallback,
    kGameCenter_GameCenterPlatform_TriggerFriendsCallbackWrapper,
    kGameCenter_GameCenterPlatform_TriggerResetAchievementCallback,
    kGameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper,
    kGameCenter_GcAchievementData,
    kGameCenter_GcAchievementDescriptionData,
    kGameCenter_GcScoreData,
    kGameCenter_GcUserProfileData,
    kGameCenterScriptingClassesSlotCount
};

struct GameCenterScriptingClasses : ScriptingClassTable<GameCenterSlot, kGameCenterScriptingClassesSlotCount>
{
};
static_assert(sizeof(GameCenterScriptingClasses) == kGameCenterScriptingClassesSlotCount * sizeof(void*), "the record is its slots");
static_assert(kGameCenterScriptingClassesSlotCount == 26, "the Game Center table has 26 slots");

// The table, never null: built (and its builder and release registered) when it does not exist.
const GameCenterScriptingClasses& GetGameCenterScriptingClasses();
void BuildGameCenterScriptingClasses();
void ReleaseGameCenterScriptingClasses();
