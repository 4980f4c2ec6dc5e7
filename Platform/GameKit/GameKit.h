#pragma once
// The game-services kit stand-in: the framework is found by its bundle path (a test registers a
// bundle there with Bundle::RegisterFramework and loads it), its seven classes looked up by name.
// The kit's world (the local player, other players with their photos as PNG bytes, achievements
// and their descriptions, scores and leaderboards, and the error each request answers) is one
// process-wide object a test fills. Completion handlers run where the world's completion mode
// says: at once on the calling thread, later when a test runs the pending ones (in any order), or
// each on a thread of its own.
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>
#include "Platform/UIKit/ViewController.h"

constexpr const char* kGameKitFrameworkPath = "/System/Library/Frameworks/GameKit.framework";

struct GKError
{
    std::string localizedDescription;
};
using GKErrorPtr = std::shared_ptr<const GKError>;
GKErrorPtr GKMakeError(const std::string& description);

// An image: its size in points and its PNG representation (the bytes need not be a PNG file).
struct GKImage
{
    double width = 0;
    double height = 0;
    std::string pngData;
};
using GKImagePtr = std::shared_ptr<const GKImage>;

// A class object of the kit: its name. The kit's calls are reached through the types below once
// the backend holds the class.
struct GKClass
{
    const char* name;
};
// The class of that name when the framework bundle at the path is registered and loaded and the
// name is one of "GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard",
// "GKPlayer", "GKGameCenterViewController" and "GKLocalPlayer"; null otherwise.
const GKClass* GKClassFromString(const std::string& bundlePath, const char* name);

class GKPlayer
{
public:
    std::string alias;    // empty: nil
    std::string playerID; // empty: nil
    // What a photo load answers.
    GKImagePtr photo;
    GKErrorPtr photoError;

    virtual ~GKPlayer() = default;
    void LoadPhotoForSize(int32_t size, std::function<void(GKImagePtr photo, GKErrorPtr error)> handler) const;
    // Players by identifier: the world's players of those ids (unknown ids are left out), or nil
    // and the world's player-load error.
    static void LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers,
                                          std::function<void(std::shared_ptr<std::vector<std::shared_ptr<GKPlayer>>>, GKErrorPtr)> handler);
};
using GKPlayerPtr = std::shared_ptr<GKPlayer>;
using GKPlayerList = std::shared_ptr<std::vector<GKPlayerPtr>>; // null: nil

// The authenticate handler: a view controller to show (or null) and an error (or null).
using GKAuthenticateHandler = std::function<void(std::shared_ptr<UIViewController> viewController, GKErrorPtr error)>;

class GKLocalPlayer : public GKPlayer
{
public:
    bool authenticated = false;
    bool underage = false;
    std::vector<GKPlayerPtr> friends;
    GKErrorPtr friendsError;

    static std::shared_ptr<GKLocalPlayer> LocalPlayer();
    // Keeps the handler; the world calls it (GKWorld::CallAuthenticateHandler).
    void SetAuthenticateHandler(GKAuthenticateHandler handler);
    void LoadFriendPlayers(std::function<void(GKPlayerList friends, GKErrorPtr error)> handler) const;
};

class GKAchievement
{
public:
    std::string identifier;
    double percentComplete = 0;
    bool hidden = false;
    int64_t lastReportedDate = 0; // seconds since 1970
    bool showsCompletionBanner = false;

    GKAchievement() = default;
    explicit GKAchievement(std::string id)
        : identifier(std::move(id))
    {
    }
    bool IsCompleted() const { return percentComplete >= 100; }
    static void LoadAchievements(std::function<void(std::shared_ptr<std::vector<std::shared_ptr<GKAchievement>>>, GKErrorPtr)> handler);
    // Records the reported state of each (GKWorld::reported) unless the world's report error is set.
    static void ReportAchievements(const std::vector<std::shared_ptr<GKAchievement>>& achievements, std::function<void(GKErrorPtr)> handler);
    static void ResetAchievements(std::function<void(GKErrorPtr)> handler);
};
using GKAchievementPtr = std::shared_ptr<GKAchievement>;

class GKAchievementDescription
{
public:
    std::string identifier, title, achievedDescription, unachievedDescription;
    bool hidden = false;
    int32_t maximumPoints = 0;
    GKImagePtr image;
    GKErrorPtr imageError;

    void LoadImage(std::function<void(GKImagePtr image, GKErrorPtr error)> handler) const;
    static void LoadAchievementDescriptions(
        std::function<void(std::shared_ptr<std::vector<std::shared_ptr<GKAchievementDescription>>>, GKErrorPtr)> handler);
};

class GKScore
{
public:
    std::string leaderboardIdentifier;
    int64_t value = 0;
    int64_t date = 0; // seconds since 1970
    std::string formattedValue;
    GKPlayerPtr player;
    int32_t rank = 0;

    GKScore() = default;
    explicit GKScore(std::string identifier)
        : leaderboardIdentifier(std::move(identifier))
    {
    }
    static void ReportScores(const std::vector<std::shared_ptr<GKScore>>& scores, std::function<void(GKErrorPtr)> handler);
};
using GKScorePtr = std::shared_ptr<GKScore>;

struct GKRange
{
    uint32_t location = 1;
    uint32_t length = 25;
};

class GKLeaderboard
{
public:
    std::string identifier;
    int32_t timeScope = 2;
    int32_t playerScope = 0;
    GKRange range;
    // Set by initWithPlayers: only these players' scores are loaded.
    std::optional<std::vector<GKPlayerPtr>> players;
    // Set by a load.
    GKScorePtr localPlayerScore;
    uint32_t maxRange = 0;
    std::string title;

    GKLeaderboard() = default;
    explicit GKLeaderboard(std::vector<GKPlayerPtr> filter)
        : players(std::move(filter))
    {
    }
    bool IsLoading() const;
    // The world's scores of the identifier within the range (and the player filter), their
    // board's title, local player score and maximum range, or the world's score-load error.
    void LoadScores(std::function<void(std::shared_ptr<std::vector<GKScorePtr>>, GKErrorPtr)> handler);

private:
    mutable std::mutex m_Mutex;
    int32_t m_Loading = 0;
};

class GKGameCenterViewController;
class GKGameCenterControllerDelegate
{
public:
    virtual ~GKGameCenterControllerDelegate() = default;
    virtual void GameCenterViewControllerDidFinish(GKGameCenterViewController& controller) = 0;
};

// The game-services view, a view controller of the window kit shown over the root controller.
class GKGameCenterViewController : public UIViewController
{
public:
    // alloc/init: null when the world refuses view controllers.
    static std::shared_ptr<GKGameCenterViewController> Make();

    GKGameCenterControllerDelegate* gameCenterDelegate = nullptr;
    int32_t viewState = -1;
    std::optional<std::string> leaderboardIdentifier;
    std::optional<int32_t> leaderboardTimeScope;

    // The user closes the view: its delegate is told.
    void Finish();
};
using GKGameCenterViewControllerPtr = std::shared_ptr<GKGameCenterViewController>;

enum class GKCompletionMode
{
    kInline,   // on the calling thread, before the call returns
    kDeferred, // kept until RunPending
    kThreads,  // each on a new thread, joined by WaitForThreads
};

// The kit's world: what its requests answer.
struct GKWorld
{
    std::shared_ptr<GKLocalPlayer> localPlayer = std::make_shared<GKLocalPlayer>();
    std::vector<GKPlayerPtr> players;
    GKErrorPtr playersError;
    std::vector<GKAchievementPtr> achievements;
    GKErrorPtr achievementsError;
    GKErrorPtr reportError;
    GKErrorPtr resetError;
    std::vector<std::shared_ptr<GKAchievementDescription>> descriptions;
    GKErrorPtr descriptionsError;
    std::vector<GKScorePtr> scores;
    GKErrorPtr scoresError;
    std::map<std::string, std::string> leaderboardTitles;
    bool failViewControllers = false;

    // What reached the kit: achievements as reported (copies), scores, resets.
    std::vector<GKAchievement> reported;
    std::vector<GKScore> reportedScores;
    int resets = 0;
    int achievementLoads = 0;

    GKCompletionMode completionMode = GKCompletionMode::kInline;

    // Runs every kept completion (also those they add) on the calling thread, oldest first, or
    // newest first with reversed; answers how many ran.
    int RunPending(bool reversed = false);
    void WaitForThreads();
    // While held, handler threads wait at their start, so that released ones run together.
    void HoldThreads(bool hold);
    // Calls the local player's authenticate handler as the kit would.
    void CallAuthenticateHandler(std::shared_ptr<UIViewController> viewController, GKErrorPtr error);

    // The completion mode's road for one handler call.
    void Complete(std::function<void()> call);

private:
    friend class GKLocalPlayer;
    std::mutex m_Mutex;
    std::vector<std::function<void()>> m_Pending;
    std::vector<std::thread> m_Threads;
    std::shared_ptr<std::atomic<bool>> m_Held = std::make_shared<std::atomic<bool>>(false);
    GKAuthenticateHandler m_AuthenticateHandler;
};

// The process's world (created on first use); GKResetWorld replaces it with an empty one.
GKWorld& GKGetWorld();
void GKResetWorld();
