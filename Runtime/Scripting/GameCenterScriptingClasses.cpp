/*
 * Looks up the managed classes and callback methods that the Game Center code needs and keeps them
 * in one record with a slot for each. The constant table kRows says what goes into which slot, and
 * the shared record helpers do the lookups. Building, releasing and getting all work on the same
 * s_Classes pointer; the getter passes the other two functions to its helper, so callers need not
 * build the record first.
 */
#include "Runtime/Scripting/GameCenterScriptingClasses.h"

#include <iterator>

namespace
{
// Given once for the whole record: the rows name a namespace and class but no assembly, so all of
// them must be found in this one.
const char* const kAssembly = "VuzadEngine.GameCenterModule.dll";
// Only handed on to the record builder; nothing here opens it as a path.
const char* const kRecordSource = "artifacts/iOS/codegenerator/GameCenterScriptingClasses";

// A row holds the slot, the kind of lookup, the namespace, the class and the method. Class rows
// leave the method null, while method rows name both, as in GameCenterPlatform and ClearFriends. A
// method is given by name alone, without its parameters, so the rows could not tell two overloads
// apart. The strings must match the managed names exactly. The class GameCenterPlatform comes
// first, then its methods by name, then the data classes; a new entry needs its row at the same
// place as its slot.
constexpr ScriptingClassRow kRows[] = {
    {kGameCenter_GameCenterPlatform, kLookupClassOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", nullptr},
    {kGameCenter_GameCenterPlatform_AchievementCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "AchievementCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_AuthenticateCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "AuthenticateCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_ClearAchievementDescriptions,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "ClearAchievementDescriptions"},
    {kGameCenter_GameCenterPlatform_ClearFriends,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "ClearFriends"},
    {kGameCenter_GameCenterPlatform_ClearUsers, kLookupMethodOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "ClearUsers"},
    {kGameCenter_GameCenterPlatform_LeaderboardCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "LeaderboardCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_PopulateLocalUser,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "PopulateLocalUser"},
    {kGameCenter_GameCenterPlatform_ProgressCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "ProgressCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_SafeSetUserImage,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "SafeSetUserImage"},
    {kGameCenter_GameCenterPlatform_ScoreCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "ScoreCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_ScoreLoaderCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "ScoreLoaderCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_SetAchievementDescription,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "SetAchievementDescription"},
    {kGameCenter_GameCenterPlatform_SetAchievementDescriptionImage,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "SetAchievementDescriptionImage"},
    {kGameCenter_GameCenterPlatform_SetFriendImage,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "SetFriendImage"},
    {kGameCenter_GameCenterPlatform_SetFriends, kLookupMethodOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetFriends"},
    {kGameCenter_GameCenterPlatform_SetUser, kLookupMethodOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GameCenterPlatform", "SetUser"},
    {kGameCenter_GameCenterPlatform_SetUserImage,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "SetUserImage"},
    {kGameCenter_GameCenterPlatform_TriggerAchievementDescriptionCallback,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "TriggerAchievementDescriptionCallback"},
    {kGameCenter_GameCenterPlatform_TriggerFriendsCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "TriggerFriendsCallbackWrapper"},
    {kGameCenter_GameCenterPlatform_TriggerResetAchievementCallback,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "TriggerResetAchievementCallback"},
    {kGameCenter_GameCenterPlatform_TriggerUsersCallbackWrapper,
     kLookupMethodOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GameCenterPlatform",
     "TriggerUsersCallbackWrapper"},
    {kGameCenter_GcAchievementData, kLookupClassOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GcAchievementData", nullptr},
    {kGameCenter_GcAchievementDescriptionData,
     kLookupClassOrError,
     "VuzadEngine.SocialPlatforms.GameCenter",
     "GcAchievementDescriptionData",
     nullptr},
    {kGameCenter_GcScoreData, kLookupClassOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GcScoreData", nullptr},
    {kGameCenter_GcUserProfileData, kLookupClassOrError, "VuzadEngine.SocialPlatforms.GameCenter", "GcUserProfileData", nullptr},
};
// A slot added without a row, or a row without a slot, stops the build here instead of leaving an
// entry unfilled at run time.
static_assert(std::size(kRows) == kGameCenterScriptingClassesSlotCount, "one row per slot");
// The count alone would still be right if two rows were swapped, so the order is checked
// separately. Both checks work at compile time because the table is constexpr.
static_assert(ScriptingClassRowsAreInSlotOrder(kRows), "rows in slot order");

// Untyped because the record helpers serve records of different classes; the getter below puts the
// type back. Null until the record is first built.
void* s_Classes = nullptr;
}

void BuildGameCenterScriptingClasses()
{
    // The row count goes along because the table is passed on as a plain pointer, which no longer
    // knows its length.
    BuildScriptingClassRecord(s_Classes, kRecordSource, kAssembly, kRows, std::size(kRows));
}

void ReleaseGameCenterScriptingClasses()
{
    // References obtained earlier from the getter must not be used after this; call the getter
    // again instead.
    ReleaseScriptingClassRecord(s_Classes);
}

const GameCenterScriptingClasses& GetGameCenterScriptingClasses()
{
    // The cast relies on GameCenterScriptingClasses having its members in slot order, which is the
    // order the rows are held to above. The result is dereferenced at once, so the helper has to
    // return a record.
    return *static_cast<GameCenterScriptingClasses*>(
        GetOrBuildScriptingClassRecord(s_Classes, BuildGameCenterScriptingClasses, ReleaseGameCenterScriptingClasses));
}
