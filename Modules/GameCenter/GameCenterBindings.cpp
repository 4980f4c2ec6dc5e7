// The script-callable functions of the social platform: each converts its managed arguments,
// calls one operation of the Game Center backend and converts the result back.
#include "Modules/GameCenter/GameCenterBackend.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsEnginePlatform.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

using GameCenter::GcLocalUser;

namespace
{
// A managed string as UTF-8 text; null stays null.
struct TextArgument
{
    // Both members are derived from the one argument: a null string leaves value empty and sets
    // isNull, so null and "" stay distinguishable through Get() although value is the same for
    // both.
    explicit TextArgument(ScriptingStringPtr text)
        : isNull(text == nullptr)
        , value(text != nullptr ? ScriptingStringToCoreString(text) : core::string())
    {
    }
    // The pointer refers to value's own buffer, so it is valid only while this object lives.
    // Callers therefore keep the TextArgument in a named local across the backend call.
    const char* Get() const { return isNull ? nullptr : value.c_str(); }

    bool isNull;
    core::string value;
};

ScriptingStringPtr NewString(const std::string& text)
{
    // The length is passed explicitly in bytes, so a zero byte inside the text does not cut it
    // short as a plain C string would.
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}
}

void GameCenterPlatform_Authenticate()
{
    GcLocalUser::GetInstance().Authenticate();
}

bool GameCenterPlatform_GetAuthenticated()
{
    return GcLocalUser::GetInstance().GetAuthenticated();
}

ScriptingStringPtr GameCenterPlatform_Internal_UserName()
{
    return NewString(GcLocalUser::GetInstance().GetUserName());
}

ScriptingStringPtr GameCenterPlatform_Internal_UserID()
{
    return NewString(GcLocalUser::GetInstance().GetUserID());
}

bool GameCenterPlatform_GetIsUnderage()
{
    return GcLocalUser::GetInstance().GetIsUnderage();
}

// The texture's own managed wrapper when the object refers to a live engine texture.
ScriptingObjectPtr GameCenterPlatform_GetUserImage()
{
    ScriptingObjectPtr image = GcLocalUser::GetInstance().GetUserImage();
    // A non-zero id is looked up for its wrapper. With id 0, or when the lookup finds no wrapper,
    // the object from the local user is returned as it is.
    const InstanceID id = ScriptingObjectGetInstanceID(image);
    if (id != 0)
        if (ScriptingObjectPtr wrapper = ScriptingWrapperForInstanceID(id))
            return wrapper;
    return image;
}

void GameCenterPlatform_LoadFriends(ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance().LoadFriends(callback);
}

void GameCenterPlatform_InternalLoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    // The returned object is not used here. The call makes sure that the local-user object exists
    // before the request starts, because the first one stores the managed domain for the
    // callbacks. The other functions that drop this result do so for the same reason.
    GcLocalUser::GetInstance();
    GameCenter::LoadAchievementDescriptions(callback);
}

void GameCenterPlatform_InternalLoadAchievements(ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance();
    GameCenter::LoadAchievements(callback);
}

void GameCenterPlatform_InternalReportProgress(ScriptingStringPtr id, double progress, ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance();
    const TextArgument identifier(id);
    // Get() hands a null identifier on as null, not as "". The text dies when this function
    // returns, so a pointer kept for a later completion would dangle.
    GameCenter::ReportProgress(identifier.Get(), progress, callback);
}

void GameCenterPlatform_InternalReportScore(int64_t score, ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance();
    const TextArgument identifier(category);
    GameCenter::ReportScore(score, identifier.Get(), callback);
}

void GameCenterPlatform_InternalLoadScores(ScriptingStringPtr category, ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance();
    const TextArgument identifier(category);
    GameCenter::LoadScores(identifier.Get(), callback);
}

void GameCenterPlatform_Internal_ShowAchievementsUI()
{
    GameCenter::ShowAchievementsUI();
}

void GameCenterPlatform_Internal_ShowLeaderboardUI()
{
    GameCenter::ShowLeaderboardUI();
}

void GameCenterPlatform_Internal_LoadUsers(ScriptingArrayPtr userIds, ScriptingObjectPtr callback)
{
    // The id array goes through as the managed object; unlike the single strings, it is not
    // converted to UTF-8 here.
    GcLocalUser::GetInstance().LoadUsers(userIds, callback);
}

void GameCenterPlatform_ResetAllAchievements()
{
    GcLocalUser::GetInstance();
    GameCenter::ResetAllAchievements();
}

void GameCenterPlatform_ShowDefaultAchievementBanner(bool value)
{
    GameCenter::ShowDefaultAchievementBanner(value);
}

void GameCenterPlatform_ShowSpecificLeaderboardUI(ScriptingStringPtr leaderboardID, int32_t timeScope)
{
    const TextArgument identifier(leaderboardID);
    // Reads value directly instead of Get(), so a null leaderboard ID reaches the backend as ""
    // and never as a null pointer.
    GameCenter::ShowLeaderboardUI(identifier.value.c_str(), timeScope);
}

bool GcLeaderboard_GcLeaderboard_Loading(void* leaderboard)
{
    // The cast is unchecked: the script must pass a pointer to a GcLeaderboard, such as the one
    // GcLeaderboard_GcLeaderboard_LoadScores returned, and not one already given to Dispose.
    return GameCenter::GcLeaderboard_Loading(static_cast<GameCenter::GcLeaderboard*>(leaderboard));
}

void* GcLeaderboard_GcLeaderboard_LoadScores(ScriptingObjectPtr self, ScriptingStringPtr leaderboardId, int32_t rangeFrom, int32_t rangeCount,
                                             ScriptingArrayPtr userIds, int32_t userScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GcLocalUser::GetInstance();
    const TextArgument identifier(leaderboardId);
    // As with the specific leaderboard UI, a null ID becomes "". The native object goes back to
    // the script as an untyped pointer, which it hands in again for Loading and Dispose.
    return GameCenter::GcLeaderboard_LoadScores(self, identifier.value.c_str(), rangeFrom, rangeCount, userIds, userScope, timeScope, callback);
}

void GcLeaderboard_GcLeaderboard_Dispose(void* leaderboard)
{
    GameCenter::GcLeaderboard_Dispose(static_cast<GameCenter::GcLeaderboard*>(leaderboard));
}
