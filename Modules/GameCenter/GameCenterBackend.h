#pragma once
// The Game Center backend over the game-services kit, loaded by its framework path: the local
// player and its authentication, friends and other players with their photos, the Game Center
// views, achievements and their descriptions, scores and leaderboards. Results reach the managed
// GameCenterPlatform class directly or through the callback queue (GameCenterCallbackQueue.h).
// Without the kit every operation takes its "not supported" road.
#include <cstdint>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/ScriptingTypes.h"

struct GKClass;
class GKGameCenterViewController;
class Texture2D;

namespace GameCenter
{
// The records handed to managed code; their layout is the managed records' one.
struct GcUserProfileData
{
    ScriptingStringPtr userName;
    ScriptingStringPtr userID;
    int32_t isFriend;
    ScriptingObjectPtr image;
};
static_assert(sizeof(GcUserProfileData) == 32, "the managed record is 32 bytes");

struct GcAchievementDescriptionData
{
    ScriptingStringPtr identifier;
    ScriptingStringPtr title;
    ScriptingObjectPtr image;
    ScriptingStringPtr achievedDescription;
    ScriptingStringPtr unachievedDescription;
    int32_t hidden;
    int32_t points;
};
static_assert(sizeof(GcAchievementDescriptionData) == 48, "the managed record is 48 bytes");

struct GcAchievementData
{
    ScriptingStringPtr identifier;
    double percentCompleted;
    int32_t completed;
    int32_t hidden;
    int32_t lastReportedDate;
};
static_assert(sizeof(GcAchievementData) == 32, "the managed record is 32 bytes");

struct GcScoreData
{
    ScriptingStringPtr leaderboardIdentifier;
    int32_t valueLow;
    int32_t valueHigh;
    int32_t date;
    ScriptingStringPtr formattedValue;
    ScriptingStringPtr playerID;
    int32_t rank;
};
static_assert(sizeof(GcScoreData) == 48, "the managed record is 48 bytes");

// The kit's seven classes, each loaded on first use (one attempt per process).
const GKClass* GameKitScoreClass();
const GKClass* GameKitAchievementClass();
const GKClass* GameKitAchievementDescriptionClass();
const GKClass* GameKitLeaderboardClass();
const GKClass* GameKitPlayerClass();
const GKClass* GameKitViewControllerClass();
const GKClass* GameKitLocalPlayerClass();
// Opens the kit's bundle and looks its classes up, once.
void LoadGameKit();
// Forgets the attempt and the backend's process-wide state (tests: another kit, or none).
void ResetGameCenterBackend();

class GcLocalUser
{
public:
    // Created on first use and never destroyed.
    static GcLocalUser& GetInstance();

    void Authenticate();
    bool GetAuthenticated() const;
    std::string GetUserName() const;
    std::string GetUserID() const;
    bool GetIsUnderage() const;
    // The managed wrapper of the stored photo while authenticated, else of a new placeholder.
    ScriptingObjectPtr GetUserImage();
    void LoadFriends(ScriptingObjectPtr callback);
    void LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback);

    bool IsAvailable() const { return m_Available; }
    // The stored photo's texture (tests).
    int32_t GetImageInstanceID() const { return m_ImageID; }

private:
    GcLocalUser();
    bool m_Available = false;
    int32_t m_ImageID = 0;
    friend void SetLocalUserImage(int32_t instanceID);
    friend void ResetGameCenterBackend();
};

// Textures for photos: the 76 x 76 ARGB32 placeholder, an image's size with its PNG bytes decoded
// into it, and the road of a photo result (photo or error). Each returns the managed wrapper.
ScriptingObjectPtr CreatePlaceholderUserTexture();
ScriptingObjectPtr TextureFromImage(double width, double height, const std::string& pngData);

// Views.
void ShowAchievementsUI();
void ShowLeaderboardUI();
void ShowLeaderboardUI(const char* identifier, int32_t timeScope);
// The controller of the view shown, null when none is.
GKGameCenterViewController* GetAchievementsView();
GKGameCenterViewController* GetLeaderboardView();

// Achievements, scores and leaderboards.
void LoadAchievementDescriptions(ScriptingObjectPtr callback);
void LoadAchievements(ScriptingObjectPtr callback);
void ReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback);
void ResetAllAchievements();
void ShowDefaultAchievementBanner(bool flag);
void ReportScore(int64_t value, const char* identifier, ScriptingObjectPtr callback);
void LoadScores(const char* identifier, ScriptingObjectPtr callback);

// The native leaderboard record of one board load.
struct GcLeaderboard;
GcLeaderboard* GcLeaderboard_LoadScores(ScriptingObjectPtr board, const char* identifier, int32_t rangeStart, int32_t rangeLength,
                                        ScriptingArrayPtr userIdentifiers, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback);
bool GcLeaderboard_Loading(const GcLeaderboard* record);
void GcLeaderboard_Dispose(GcLeaderboard* record);

// The achievement cache's entry of the identifier: whether there is one, and its progress.
bool GetCachedAchievementProgress(const std::string& identifier, double& percent);
}
