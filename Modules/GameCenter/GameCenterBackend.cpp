/*
 * Connects the script side's Game Center calls to GameKit. An entry point checks that the kit
 * class it needs was found, keeps the script's callback object in a strong handle shared by the
 * completion lambdas, and starts a kit request. The handlers turn the answer into managed records,
 * arrays and textures, then pass them on by invoking platform methods directly or by queuing a
 * callback. The achievement cache and the kit classes each have a mutex, while counters and flags
 * are atomic. Kit classes are looked up once, until ResetGameCenterBackend clears the state.
 */
#include "Modules/GameCenter/GameCenterBackend.h"
#include <algorithm>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include "Modules/ImageConversion/ImageConversion.h"
#include "Platform/Foundation/Foundation.h"
#include "Platform/GameKit/GameKit.h"
#include "Platform/UIKit/Log.h"
#include "PlatformDependent/rEvoveZovize/VuzadAppController.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/Player.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace GameCenter
{
namespace
{
constexpr int32_t kPlaceholderSize = 76;
constexpr int32_t kFormatARGB32 = 5;
constexpr const char* kNotSupported = "GameCenter is not supported";

// A null member means that the class was not found, which is how the entry points learn that a
// feature is missing. The flag marks that the lookup was tried, whatever came of it, so a failed
// one isn't repeated on each query.
struct GameKitClasses
{
    const GKClass* score = nullptr;
    const GKClass* achievement = nullptr;
    const GKClass* achievementDescription = nullptr;
    const GKClass* leaderboard = nullptr;
    const GKClass* player = nullptr;
    const GKClass* viewController = nullptr;
    const GKClass* localPlayer = nullptr;
    bool attempted = false;
};

std::mutex s_GameKitMutex;
GameKitClasses s_GameKit;

// A handler may run on any thread: the shared values are atomic, the cache has a lock.
std::atomic<bool> s_AuthenticateViewShown{false};
// Counts the photo handlers that have finished. The handler that completes a batch takes the
// batch's size off again.
std::atomic<int32_t> s_PhotoCounter{0};
std::atomic<int32_t> s_DescriptionImageCounter{0};
std::atomic<bool> s_CompletionBanner{false};

// Guards the pointer, the map behind it and the progress values of the cached achievements, which
// reports change and GetCachedAchievementProgress reads.
std::mutex s_CacheMutex;
// Null means that achievements have not been loaded yet, while an empty map means that they were
// loaded and there are none. ReportProgress depends on the difference: only a null cache makes it
// load first.
std::unique_ptr<std::map<std::string, GKAchievementPtr>> s_AchievementCache;

// Set by the constructor of the single instance. It lets a reset refresh the local user if there
// is one without creating it.
GcLocalUser* s_LocalUser = nullptr;

const GKClass* Loaded(const GKClass* GameKitClasses::*member)
{
    // LoadGameKit takes the same mutex and has let go of it by the time it returns. It can't be
    // called under the lock below, since a std::mutex must not be locked twice by one thread.
    LoadGameKit();
    std::lock_guard<std::mutex> lock(s_GameKitMutex);
    return s_GameKit.*member;
}

// A managed string of a kit text, null for an empty one.
ScriptingStringPtr TextOrNull(const std::string& text)
{
    return text.empty() ? nullptr : ScriptingStringNew(text.c_str());
}

std::string TextArgument(const char* text)
{
    // A null text from the script side becomes an empty string, because building a std::string
    // from a null pointer is undefined.
    return text != nullptr ? std::string(text) : std::string();
}

// A strong handle on a script's callback object; the empty record for none.
ManagedGCHandle HoldCallback(ScriptingObjectPtr callback)
{
    ManagedGCHandle handle;
    handle.Acquire(callback, kGCHandleStrong);
    return handle;
}

void Invoke(const char* method, ScriptingArguments& arguments)
{
    InvokeGameCenterPlatformMethod(method, arguments);
}

void InvokeInteger(const char* method, int32_t value)
{
    // Called from kit handlers, which may run on a thread the scripting runtime doesn't know, so
    // the scope comes before any managed call.
    ManagedThreadScope scope;
    ScriptingArguments arguments;
    arguments.AddInt(value);
    Invoke(method, arguments);
}

void InvokeRecord(const char* method, void* record, int32_t index)
{
    ManagedThreadScope scope;
    ScriptingArguments arguments;
    // The record is passed by address and lives on the caller's stack, so it only has to last
    // until Invoke returns.
    arguments.AddStruct(record);
    arguments.AddInt(index);
    Invoke(method, arguments);
}

void InvokeObjectIndex(const char* method, ScriptingObjectPtr object, int32_t index)
{
    // Opens no scope of its own: the object is managed, so the caller must already be inside a
    // ManagedThreadScope when it creates it. Both callers are.
    ScriptingArguments arguments;
    arguments.AddObject(object);
    arguments.AddInt(index);
    Invoke(method, arguments);
}

// The callback object and an array, then the callback's handle is released.
void InvokeCallbackArray(const char* method, ManagedGCHandle& callback, ScriptingArrayPtr array)
{
    // To be called once per callback and inside a managed scope. The object is resolved before the
    // call and the handle released after it, so the handle keeps the callback alive while the
    // script method runs.
    ScriptingArguments arguments;
    arguments.AddObject(callback.Resolve());
    arguments.AddArray(array);
    Invoke(method, arguments);
    callback.Release();
}

ScriptingClassPtr RecordClass(GameCenterSlot slot)
{
    return GetGameCenterScriptingClasses().Class(slot);
}

void StoreString(ScriptingStringPtr* slot, ScriptingStringPtr value)
{
    // Goes through the scripting API's reference store and not a plain assignment, because the
    // record may be an element of a managed array.
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(slot), reinterpret_cast<ScriptingObjectPtr>(value));
}

// A size of the kit's image truncated to whole pixels; one that is not a number or that no 32-bit
// integer holds gives 0, a size no texture takes.
int32_t WholePixels(double size)
{
    // The range is tested before the cast, since converting a double that doesn't fit is
    // undefined. 76.9 gives 76. The bounds are open and one past the limits, so -2147483648.5
    // still passes and truncates to -2147483648. A NaN fails both comparisons and gives 0.
    return size > -2147483649.0 && size < 2147483648.0 ? static_cast<int32_t>(size) : 0;
}

// The texture is returned even when its storage could not be set up, for example with a size of 0.
// The flag tells the caller whether pixels may be loaded into it.
Texture2D* NewPhotoTexture(int32_t width, int32_t height, bool& initialized)
{
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    initialized = texture->InitTexture(width, height, kFormatARGB32, Texture2D::kDontInitializePixels, 1, 1);
    return texture;
}

ScriptingObjectPtr TextureFromPhotoResult(const GKImagePtr& photo, const GKErrorPtr& error)
{
    // The photo alone decides: without one the placeholder is used, whether the kit reported an
    // error or simply has no picture.
    if (photo != nullptr)
        return TextureFromImage(photo->width, photo->height, photo->pngData);
    (void)error;
    return CreatePlaceholderUserTexture();
}

UIViewController* RootViewController()
{
    return GetRootViewController();
}

// ---- Players -----------------------------------------------------------------------------------

using UserCompletion = std::function<void()>;
using FriendTest = std::function<bool(const GKPlayer&)>;

void LoadUserPhoto(const GKPlayerPtr& player, bool friends, int32_t index, int32_t total, UserCompletion completion)
{
    // Each handler delivers its image first and counts itself afterwards. With a total of 3 the
    // counter returns 0, 1 and 2, so only the third handler sees 3, takes the 3 off again and runs
    // the completion, by which time all three images have been handed over.
    player->LoadPhotoForSize(0, [friends, index, total, completion](GKImagePtr photo, GKErrorPtr error) {
        ManagedThreadScope scope;
        ScriptingObjectPtr texture = TextureFromPhotoResult(photo, error);
        InvokeObjectIndex(friends ? "SetFriendImage" : "SetUserImage", texture, index);
        // The returned count decides: two handlers finishing together cannot both miss the total.
        if (s_PhotoCounter.fetch_add(1) + 1 == total)
        {
            s_PhotoCounter.fetch_sub(total);
            completion();
        }
    });
}

// Announces the number of users, then sends one record per player with a placeholder image, and
// replaces each image when its photo arrives. The completion runs after the last photo. The friend
// test is used only during this call, so it may be passed by reference, while the completion is
// copied into the photo handlers.
void ProcessUsers(const GKPlayerList& players, bool friends, UserCompletion completion, const FriendTest& isFriend)
{
    // A null list counts as empty. No player is visited then and the friend test isn't called,
    // which is why LoadFriends may pass a null one.
    const int32_t count = players != nullptr ? static_cast<int32_t>(players->size()) : 0;
    InvokeInteger(friends ? "ClearFriends" : "ClearUsers", count);
    for (int32_t i = 0; i < count; ++i)
    {
        const GKPlayerPtr& player = (*players)[size_t(i)];
        {
            ManagedThreadScope scope;
            GcUserProfileData record;
            record.userName = TextOrNull(player->alias);
            record.userID = TextOrNull(player->playerID);
            record.isFriend = isFriend(*player) ? 1 : 0;
            // The script side has an image for the user from the start and keeps this one until
            // the real photo is set under the same index.
            record.image = CreatePlaceholderUserTexture();
            InvokeRecord(friends ? "SetFriends" : "SetUser", &record, i);
        }
        // Started after the record was sent and its scope closed, so a photo handler that answers
        // at once still finds the user it belongs to.
        LoadUserPhoto(player, friends, i, count, completion);
    }
    // Without players there is no photo handler to run the completion, and the script's callback
    // would never come.
    if (count == 0)
        completion();
}

void LoadFriendsThen(UserCompletion completion)
{
    // An error isn't looked at: the list is then processed as it came, and a null one ends in the
    // completion with no friends.
    GKLocalPlayer::LocalPlayer()->LoadFriendPlayers(
        [completion](GKPlayerList friends, GKErrorPtr) { ProcessUsers(friends, true, completion, [](const GKPlayer&) { return true; }); });
}

void ProcessNonFriendUsers(const GKPlayerList& players, UserCompletion completion, const GKPlayerList& friends)
{
    // Sorted unique identifiers, searched by bisection.
    auto ids = std::make_shared<std::vector<std::string>>();
    if (friends != nullptr)
        for (const GKPlayerPtr& player : *friends)
            if (!player->playerID.empty())
                ids->push_back(player->playerID);
    // Sorting has to come first, as unique only drops equal neighbours and binary_search needs
    // order: b, a, b becomes a, b.
    std::sort(ids->begin(), ids->end());
    ids->erase(std::unique(ids->begin(), ids->end()), ids->end());
    ProcessUsers(players, false, completion, [ids](const GKPlayer& player) {
        // Players without an identifier are left out of the list above and tested again here, so
        // two unknown players are never taken for the same friend.
        return !player.playerID.empty() && std::binary_search(ids->begin(), ids->end(), player.playerID);
    });
}

// Runs the completion in every outcome, including an empty list and a failed load, so a script
// waiting for its callback gets it. In those two cases the users sent earlier are not cleared.
void LoadUserIds(std::vector<std::string> identifiers, bool friends, UserCompletion completion)
{
    if (identifiers.empty())
    {
        completion();
        return;
    }
    GKPlayer::LoadPlayersForIdentifiers(identifiers, [friends, completion](GKPlayerList players, GKErrorPtr error) {
        if (players == nullptr || error != nullptr)
        {
            completion();
            return;
        }
        if (friends)
        {
            ProcessUsers(players, true, completion, [](const GKPlayer&) { return true; });
            return;
        }
        // The players carry no mark of friendship, so the friend list is loaded as a second step
        // and compared by identifier. If that load yields nothing, all of them are sent as
        // non-friends.
        GKLocalPlayer::LocalPlayer()->LoadFriendPlayers(
            [players, completion](GKPlayerList friendList, GKErrorPtr) { ProcessNonFriendUsers(players, completion, friendList); });
    });
}

// Copies the managed strings so that later kit requests don't depend on the array. A null array
// gives an empty list, and a null element gives an empty text, so the positions match those of the
// array.
std::vector<std::string> StringArray(ScriptingArrayPtr array)
{
    std::vector<std::string> texts;
    const int32_t count = array != nullptr ? ScriptingArrayGetLength(array) : 0;
    texts.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingStringPtr text = reinterpret_cast<ScriptingStringPtr>(*ScriptingArrayObjectSlot(array, i));
        texts.push_back(text != nullptr ? ScriptingStringToCoreString(text).c_str() : "");
    }
    return texts;
}

// ---- Views -------------------------------------------------------------------------------------

class ViewWrapper : public GKGameCenterControllerDelegate, public std::enable_shared_from_this<ViewWrapper>
{
public:
    // Binds to the pointer that is going to own this object. It isn't read here, since it is still
    // null while make_shared runs.
    explicit ViewWrapper(std::shared_ptr<ViewWrapper>& reference)
        : m_Reference(reference)
    {
    }

    // Creates the controller; when there is one, it is set up, presented and focus is lost.
    void Show(int32_t state, const std::string* identifier, int32_t timeScope)
    {
        m_Controller = GKGameCenterViewController::Make();
        if (m_Controller == nullptr)
            return;
        // The wrapper is the controller's delegate, so it has to stay alive until the closing
        // event has come. The global pointer sees to that.
        m_Controller->gameCenterDelegate = this;
        m_Controller->viewState = state;
        // Without an identifier both leaderboard settings keep the controller's defaults, and the
        // time scope passed in has no effect.
        if (identifier != nullptr)
        {
            m_Controller->leaderboardIdentifier = *identifier;
            m_Controller->leaderboardTimeScope = timeScope;
        }
        if (UIViewController* root = RootViewController())
            root->PresentViewController(m_Controller);
        SetPlayerFocus(false, false);
    }

    void GameCenterViewControllerDidFinish(GKGameCenterViewController&) override
    {
        // The global pointer may be the last owner, so resetting it would destroy this object in
        // the middle of its own method. The local copy holds it until the end, because
        // m_Controller is still needed below.
        std::shared_ptr<ViewWrapper> self = shared_from_this();
        m_Reference.reset();
        if (UIViewController* root = RootViewController())
            if (root->GetPresentedViewController() == m_Controller.get())
                root->DismissViewController();
        SetPlayerFocus(true, false);
    }

    const GKGameCenterViewControllerPtr& GetController() const { return m_Controller; }

private:
    std::shared_ptr<ViewWrapper>& m_Reference;
    GKGameCenterViewControllerPtr m_Controller;
};

std::shared_ptr<ViewWrapper> s_AchievementWrapper;
std::shared_ptr<ViewWrapper> s_LeaderboardWrapper;

void ShowLeaderboard(const std::string* identifier, int32_t timeScope)
{
    if (s_LeaderboardWrapper == nullptr)
        s_LeaderboardWrapper = std::make_shared<ViewWrapper>(s_LeaderboardWrapper);
    // View state 0 opens the leaderboards and 1, used by ShowAchievementsUI, the achievements.
    s_LeaderboardWrapper->Show(0, identifier, timeScope);
}

// ---- Achievements ------------------------------------------------------------------------------

void FillAchievement(GcAchievementData& record, const GKAchievement& achievement)
{
    StoreString(&record.identifier, ScriptingStringNew(achievement.identifier.c_str()));
    record.percentCompleted = achievement.percentComplete;
    record.completed = achievement.IsCompleted() ? 1 : 0;
    record.hidden = achievement.hidden ? 1 : 0;
    record.lastReportedDate = static_cast<int32_t>(achievement.lastReportedDate);
}

void ReportSingleAchievement(const GKAchievementPtr& achievement, std::function<void(bool)> completion)
{
    // Turns the kit's answer into a yes or no: the report counts as successful exactly when no
    // error came with it.
    GKAchievement::ReportAchievements({achievement}, [completion](GKErrorPtr error) { completion(error == nullptr); });
}

// Sends a report only if it raises the progress known for the achievement. With 40 stored, 60 is
// stored and reported, while 40 or 20 is answered with false, as is anything once 100 is reached.
// An identifier not in the cache is added and reported without a comparison.
void ReportProgressWithCache(double progress, const std::string& identifier, std::function<void(bool)> completion)
{
    GKAchievementPtr achievement;
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        // The caller found or filled a cache, but its lock has been released since and a reset may
        // have dropped it, so it is created again here if needed.
        if (s_AchievementCache == nullptr)
            s_AchievementCache = std::make_unique<std::map<std::string, GKAchievementPtr>>();
        auto found = s_AchievementCache->find(identifier);
        if (found != s_AchievementCache->end())
        {
            achievement = found->second;
            // Written as a negated less-than so that a progress that is not a number is refused as
            // well.
            if (achievement->percentComplete >= 100 || !(achievement->percentComplete < progress))
                achievement = nullptr;
            else
            {
                achievement->showsCompletionBanner = s_CompletionBanner.load();
                achievement->percentComplete = progress;
            }
            if (achievement == nullptr)
            {
                // Reporting would not raise the stored progress.
                completion(false);
                return;
            }
        }
        else
        {
            // The banner setting is read when the report is made, so ShowDefaultAchievementBanner
            // affects the reports that follow it.
            achievement = std::make_shared<GKAchievement>(identifier);
            achievement->percentComplete = progress;
            achievement->showsCompletionBanner = s_CompletionBanner.load();
            (*s_AchievementCache)[achievement->identifier] = achievement;
        }
    }
    // Runs after the cache lock's block has ended, so a completion that comes at once may use the
    // cache without a deadlock.
    ReportSingleAchievement(achievement, completion);
}

// ---- Scores ------------------------------------------------------------------------------------

void FillScoreData(GcScoreData& record, const GKScore& score)
{
    StoreString(&record.leaderboardIdentifier, TextOrNull(score.leaderboardIdentifier));
    // The script record keeps the score as two 32-bit halves. The value is made unsigned first, so
    // the shift brings in zeros: 5000000000 gives a low half of 705032704 and a high half of 1,
    // and -1 gives -1 in both.
    const uint64_t value = static_cast<uint64_t>(score.value);
    record.valueLow = static_cast<int32_t>(static_cast<uint32_t>(value & 0xFFFFFFFFu));
    record.valueHigh = static_cast<int32_t>(static_cast<uint32_t>(value >> 32));
    record.date = static_cast<int32_t>(score.date);
    StoreString(&record.formattedValue, TextOrNull(score.formattedValue));
    StoreString(&record.playerID, TextOrNull(score.player != nullptr ? score.player->playerID : std::string()));
    record.rank = score.rank;
}

// Decides where the scores go: a plain load passes the array to the callback itself, while a board
// load fills the script's board object and then queues a callback with 1 or 0.
enum class ScoresMode
{
    kPlain,
    kBoard,
};

void InvokeOnBoard(ScriptingObjectPtr board, const char* method, ScriptingArguments& arguments)
{
    // Calls a method on the script's own board instance, unlike the other helpers, which go
    // through the platform methods.
    ScriptingInvocation invocation(board, method);
    invocation.CopyFrom(arguments);
    invocation.InvokeChecked(nullptr);
}

void LoadLeaderboardScores(const std::shared_ptr<GKLeaderboard>& leaderboard, std::shared_ptr<ManagedGCHandle> board, ScoresMode mode,
                           std::shared_ptr<ManagedGCHandle> callback)
{
    GKLeaderboard* raw = leaderboard.get();
    // The handler captures the shared pointer, so the leaderboard lives until the kit has
    // answered, even if the script has disposed its record meanwhile.
    raw->LoadScores([leaderboard, board, mode, callback](std::shared_ptr<std::vector<GKScorePtr>> scores, GKErrorPtr error) {
        ManagedThreadScope scope;
        const int32_t count = scores != nullptr ? static_cast<int32_t>(scores->size()) : 0;
        // Without the array a board's load is answered as failed and a plain loader's callback
        // is dropped: each is reported once, as what happens.
        const bool onBoard = mode == ScoresMode::kBoard;
        // Made before the error is looked at, because a plain load that fails still calls back
        // with an array. If the kit gave no scores, that array has no elements.
        ScriptingArrayPtr array = NewArrayOrReportOnce(onBoard ? "Loading a leaderboard's scores" : "Loading scores",
                                                       RecordClass(kGameCenter_GcScoreData),
                                                       sizeof(GcScoreData),
                                                       count,
                                                       onBoard ? "the load was answered as failed" : "the scores' callback was not called");
        if (error != nullptr || array == nullptr)
        {
            if (error != nullptr)
                NSLog("Failed to load scores %@\n", error->localizedDescription.c_str());
            if (onBoard)
            {
                QueueGameCenterCallback("LeaderboardCallbackWrapper", *callback, 0);
                // The board's strong handle is let go on the failing path too, or the board object
                // could never be collected.
                if (board != nullptr)
                    board->Release();
            }
            else if (array != nullptr)
                InvokeCallbackArray("ScoreLoaderCallbackWrapper", *callback, array);
            else
                callback->Release();
            return;
        }
        for (int32_t i = 0; i < count; ++i)
        {
            const GKScore& score = *(*scores)[size_t(i)];
            NSLog("Nr %d: %@ - %@ - %lld\n",
                  i,
                  score.player != nullptr ? score.player->playerID.c_str() : "",
                  score.formattedValue.c_str(),
                  static_cast<long long>(score.date));
            // Filled in place inside the managed array. The element size here must equal the one
            // the array was created with, or the addresses would drift further off with each
            // index.
            FillScoreData(*static_cast<GcScoreData*>(ScriptingArrayElementAddress(array, i, sizeof(GcScoreData))), score);
        }
        if (mode == ScoresMode::kPlain)
        {
            InvokeCallbackArray("ScoreLoaderCallbackWrapper", *callback, array);
            return;
        }
        // A plain load has no board, and a board's handle may hold no object. In the second case
        // the results are skipped and the callback still comes.
        ScriptingObjectPtr object = board != nullptr ? board->Resolve() : nullptr;
        if (object != nullptr)
        {
            ScriptingArguments scoresArgument;
            scoresArgument.AddArray(array);
            InvokeOnBoard(object, "SetScores", scoresArgument);
            // The kit may have no score for the local player on this board. The script's board
            // then keeps whatever it had.
            if (leaderboard->localPlayerScore != nullptr)
            {
                // Zeroed first, so the string slots hold null and not stack garbage when
                // references are stored into them.
                GcScoreData local = {};
                FillScoreData(local, *leaderboard->localPlayerScore);
                ScriptingArguments localArgument;
                localArgument.AddStruct(&local);
                InvokeOnBoard(object, "SetLocalScore", localArgument);
            }
            ScriptingArguments rangeArgument;
            rangeArgument.AddInt(static_cast<int32_t>(leaderboard->maxRange));
            InvokeOnBoard(object, "SetMaxRange", rangeArgument);
            ScriptingArguments titleArgument;
            titleArgument.AddString(leaderboard->title.c_str());
            InvokeOnBoard(object, "SetTitle", titleArgument);
        }
        // Released only after the last call on the board, since this handle is what keeps it alive
        // through them.
        if (board != nullptr)
            board->Release();
        QueueGameCenterCallback("LeaderboardCallbackWrapper", *callback, 1);
    });
}
}

// ---- The kit -----------------------------------------------------------------------------------

void LoadGameKit()
{
    std::lock_guard<std::mutex> lock(s_GameKitMutex);
    if (s_GameKit.attempted)
        return;
    // Set before the outcome is known, so that a missing framework is looked for once and all
    // classes then stay null.
    s_GameKit.attempted = true;
    std::shared_ptr<Bundle> bundle = Bundle::WithPath(kGameKitFrameworkPath);
    if (bundle == nullptr)
        return;
    bundle->Load();
    if (!bundle->IsLoaded())
        return;
    // Each class is looked up on its own and may be null while others exist, so every feature
    // tests the class it needs and not the framework as a whole.
    s_GameKit.score = GKClassFromString(kGameKitFrameworkPath, "GKScore");
    s_GameKit.achievement = GKClassFromString(kGameKitFrameworkPath, "GKAchievement");
    s_GameKit.achievementDescription = GKClassFromString(kGameKitFrameworkPath, "GKAchievementDescription");
    s_GameKit.leaderboard = GKClassFromString(kGameKitFrameworkPath, "GKLeaderboard");
    s_GameKit.player = GKClassFromString(kGameKitFrameworkPath, "GKPlayer");
    s_GameKit.viewController = GKClassFromString(kGameKitFrameworkPath, "GKGameCenterViewController");
    s_GameKit.localPlayer = GKClassFromString(kGameKitFrameworkPath, "GKLocalPlayer");
}

const GKClass* GameKitScoreClass()
{
    return Loaded(&GameKitClasses::score);
}
const GKClass* GameKitAchievementClass()
{
    return Loaded(&GameKitClasses::achievement);
}
const GKClass* GameKitAchievementDescriptionClass()
{
    return Loaded(&GameKitClasses::achievementDescription);
}
const GKClass* GameKitLeaderboardClass()
{
    return Loaded(&GameKitClasses::leaderboard);
}
const GKClass* GameKitPlayerClass()
{
    return Loaded(&GameKitClasses::player);
}
const GKClass* GameKitViewControllerClass()
{
    return Loaded(&GameKitClasses::viewController);
}
const GKClass* GameKitLocalPlayerClass()
{
    return Loaded(&GameKitClasses::localPlayer);
}

// Returns the module to the state before its first use. The achievement cache, both view wrappers
// and the counters go, and an existing local user is brought up to date instead of being replaced.
void ResetGameCenterBackend()
{
    {
        // The lock has its own block because the code for the local user below asks for a kit
        // class again, which takes the same mutex.
        std::lock_guard<std::mutex> lock(s_GameKitMutex);
        s_GameKit = GameKitClasses();
    }
    {
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        s_AchievementCache.reset();
    }
    s_AuthenticateViewShown = false;
    s_PhotoCounter = 0;
    s_DescriptionImageCounter = 0;
    s_CompletionBanner = false;
    s_AchievementWrapper.reset();
    s_LeaderboardWrapper.reset();
    if (s_LocalUser != nullptr)
    {
        // This query loads the kit anew, as the table was just cleared, so availability follows
        // what is found now.
        s_LocalUser->m_Available = GameKitLocalPlayerClass() != nullptr;
        s_LocalUser->m_ImageID = 0;
    }
}

// ---- The local user ----------------------------------------------------------------------------

GcLocalUser& GcLocalUser::GetInstance()
{
    // Created on first use and not deleted, so a kit handler that answers late, even during
    // shutdown, still finds a living object.
    static GcLocalUser* const s_Instance = new GcLocalUser;
    return *s_Instance;
}

GcLocalUser::GcLocalUser()
{
    StoreGameCenterDomain(ScriptingDomainGet());
    m_Available = GameKitLocalPlayerClass() != nullptr;
    s_LocalUser = this;
}

void SetLocalUserImage(int32_t instanceID)
{
    // Only the instance ID is kept, not a reference to the texture. GetUserImage has to reckon
    // with the texture being gone.
    GcLocalUser::GetInstance().m_ImageID = instanceID;
}

// Answers at once when the kit is missing or the player is already signed in. Otherwise it
// installs a handler that the kit may call more than once: with a view controller when the player
// has to sign in, and without one when there is a result.
void GcLocalUser::Authenticate()
{
    if (!m_Available)
    {
        ManagedThreadScope scope;
        ScriptingArguments arguments;
        arguments.AddInt(0);
        arguments.AddString(kNotSupported);
        Invoke("AuthenticateCallbackWrapper", arguments);
        return;
    }
    if (GetAuthenticated())
    {
        ManagedThreadScope scope;
        ScriptingArguments arguments;
        arguments.AddInt(1);
        // A null string object stands for no error text, next to the 1 for success.
        arguments.AddStringObject(nullptr);
        Invoke("AuthenticateCallbackWrapper", arguments);
        return;
    }
    // The player stores the handler, so a strong pointer captured in it would make the player keep
    // itself alive.
    std::weak_ptr<GKLocalPlayer> weakPlayer = GKLocalPlayer::LocalPlayer();
    GKLocalPlayer::LocalPlayer()->SetAuthenticateHandler([weakPlayer](std::shared_ptr<UIViewController> viewController, GKErrorPtr error) {
        if (viewController != nullptr)
        {
            if (UIViewController* root = RootViewController())
                root->PresentViewController(viewController);
            // Remembers that focus was taken away for the sign-in view, so the next call of the
            // handler knows to give it back.
            s_AuthenticateViewShown = true;
            SetPlayerFocus(false, false);
            return;
        }
        // Reads and clears the flag in one step. Focus returns once after a view was shown, and a
        // sign-in that needed no view leaves it alone.
        if (s_AuthenticateViewShown.exchange(false))
            SetPlayerFocus(true, false);
        std::shared_ptr<GKLocalPlayer> player = weakPlayer.lock();
        if (player != nullptr && player->authenticated)
        {
            // Success is reported only when the photo request has been answered, so the script
            // finds the user's image in place. Without a photo the placeholder takes its part and
            // the callback still comes.
            player->LoadPhotoForSize(0, [](GKImagePtr photo, GKErrorPtr photoError) {
                ManagedThreadScope scope;
                ScriptingObjectPtr texture = TextureFromPhotoResult(photo, photoError);
                SetLocalUserImage(ScriptingObjectGetInstanceID(texture));
                QueueGameCenterCallback("AuthenticateCallbackWrapper", 1, nullptr);
            });
            return;
        }
        QueueGameCenterCallback("AuthenticateCallbackWrapper", 0, error != nullptr ? error->localizedDescription.c_str() : nullptr);
    });
}

bool GcLocalUser::GetAuthenticated() const
{
    // The check of m_Available comes first, so the local player isn't asked for when its class is
    // missing. The getters below follow the same pattern with an empty text or false.
    return m_Available && GKLocalPlayer::LocalPlayer()->authenticated;
}

std::string GcLocalUser::GetUserName() const
{
    return m_Available ? GKLocalPlayer::LocalPlayer()->alias : std::string();
}

std::string GcLocalUser::GetUserID() const
{
    return m_Available ? GKLocalPlayer::LocalPlayer()->playerID : std::string();
}

bool GcLocalUser::GetIsUnderage() const
{
    return m_Available && GKLocalPlayer::LocalPlayer()->underage;
}

ScriptingObjectPtr GcLocalUser::GetUserImage()
{
    if (GetAuthenticated() && m_ImageID != 0)
        if (ScriptingObjectPtr stored = ScriptingWrapperForInstanceID(m_ImageID))
            return stored;
    ScriptingObjectPtr placeholder = CreatePlaceholderUserTexture();
    m_ImageID = ScriptingObjectGetInstanceID(placeholder);
    return placeholder;
}

void GcLocalUser::LoadFriends(ScriptingObjectPtr callback)
{
    // The lambda that captures the handle is copied along with every std::function it passes
    // through. Sharing one record makes all copies refer to the same strong handle, so it is
    // released once for all of them.
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    if (!m_Available)
    {
        // A null list makes ProcessUsers clear the friends and run the completion at once. The
        // script gets the same sequence of calls as for a player without friends.
        ProcessUsers(
            nullptr, true, [handle] { QueueGameCenterCallback("TriggerFriendsCallbackWrapper", *handle, 1); }, nullptr);
        return;
    }
    LoadFriendsThen([handle] { QueueGameCenterCallback("TriggerFriendsCallbackWrapper", *handle, 1); });
}

void GcLocalUser::LoadUsers(ScriptingArrayPtr identifiers, ScriptingObjectPtr callback)
{
    // The identifiers are copied out of the managed array before anything asynchronous starts.
    std::vector<std::string> ids = StringArray(identifiers);
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    UserCompletion completion = [handle] { QueueGameCenterCallback("TriggerUsersCallbackWrapper", *handle); };
    if (!m_Available)
    {
        completion();
        return;
    }
    LoadUserIds(std::move(ids), false, completion);
}

// ---- Textures ----------------------------------------------------------------------------------

ScriptingObjectPtr CreatePlaceholderUserTexture()
{
    bool initialized = false;
    return ScriptingWrapperFor(NewPhotoTexture(kPlaceholderSize, kPlaceholderSize, initialized));
}

ScriptingObjectPtr TextureFromImage(double width, double height, const std::string& pngData)
{
    bool initialized = false;
    Texture2D* texture = NewPhotoTexture(WholePixels(width), WholePixels(height), initialized);
    // A size the texture refused leaves it without storage, so the image data is not loaded, but
    // the script still gets a texture object.
    if (initialized)
        LoadImageIntoTexture(*texture, reinterpret_cast<const uint8_t*>(pngData.data()), pngData.size(), 0, false);
    return ScriptingWrapperFor(texture);
}

// ---- Views -------------------------------------------------------------------------------------

void ShowAchievementsUI()
{
    if (GameKitViewControllerClass() == nullptr)
        return;
    if (s_AchievementWrapper == nullptr)
        s_AchievementWrapper = std::make_shared<ViewWrapper>(s_AchievementWrapper);
    // With no identifier the last argument isn't used by Show.
    s_AchievementWrapper->Show(1, nullptr, 0);
}

void ShowLeaderboardUI()
{
    if (GameKitViewControllerClass() == nullptr)
        return;
    ShowLeaderboard(nullptr, 2);
}

void ShowLeaderboardUI(const char* identifier, int32_t timeScope)
{
    if (GameKitViewControllerClass() == nullptr)
        return;
    // The copy only has to last for this call, since Show reads it through the pointer before
    // returning. A null identifier becomes an empty text here and is still set on the controller,
    // unlike in the version without parameters.
    const std::string text = TextArgument(identifier);
    ShowLeaderboard(&text, timeScope);
}

GKGameCenterViewController* GetAchievementsView()
{
    // A borrowed pointer: null before the first show and after the view has closed, when the
    // wrapper and its hold on the controller are gone.
    return s_AchievementWrapper != nullptr ? s_AchievementWrapper->GetController().get() : nullptr;
}

GKGameCenterViewController* GetLeaderboardView()
{
    return s_LeaderboardWrapper != nullptr ? s_LeaderboardWrapper->GetController().get() : nullptr;
}

// ---- Achievements ------------------------------------------------------------------------------

void LoadAchievementDescriptions(ScriptingObjectPtr callback)
{
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    if (GameKitAchievementDescriptionClass() == nullptr)
    {
        QueueGameCenterCallback("ClearAchievementDescriptions", 0);
        QueueGameCenterCallback("TriggerAchievementDescriptionCallback", *handle);
        return;
    }
    GKAchievementDescription::LoadAchievementDescriptions(
        [handle](std::shared_ptr<std::vector<std::shared_ptr<GKAchievementDescription>>> descriptions, GKErrorPtr error) {
            if (error != nullptr)
            {
                NSLog("Failed to load achievement descriptions %@\n", error->localizedDescription.c_str());
                QueueGameCenterCallback("ClearAchievementDescriptions", 0);
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback", *handle);
                return;
            }
            const int32_t count = descriptions != nullptr ? static_cast<int32_t>(descriptions->size()) : 0;
            InvokeInteger("ClearAchievementDescriptions", count);
            // No image will be requested, so no image handler could trigger the callback later.
            if (count == 0)
            {
                QueueGameCenterCallback("TriggerAchievementDescriptionCallback", *handle);
                return;
            }
            for (int32_t i = 0; i < count; ++i)
            {
                const std::shared_ptr<GKAchievementDescription>& description = (*descriptions)[size_t(i)];
                {
                    ManagedThreadScope scope;
                    GcAchievementDescriptionData record;
                    record.identifier = ScriptingStringNew(description->identifier.c_str());
                    record.title = ScriptingStringNew(description->title.c_str());
                    // Left empty here; the image follows under the same index through
                    // SetAchievementDescriptionImage.
                    record.image = nullptr;
                    record.achievedDescription = ScriptingStringNew(description->achievedDescription.c_str());
                    record.unachievedDescription = ScriptingStringNew(description->unachievedDescription.c_str());
                    record.hidden = description->hidden ? 1 : 0;
                    record.points = description->maximumPoints;
                    InvokeRecord("SetAchievementDescription", &record, i);
                }
                description->LoadImage([handle, i, count](GKImagePtr image, GKErrorPtr imageError) {
                    // Counted first, compared by the returned count (no completion lost between threads).
                    const int32_t finished = s_DescriptionImageCounter.fetch_add(1) + 1;
                    // A failed image is left out but was counted all the same. Otherwise one
                    // missing picture would keep the total from being reached and the callback
                    // from coming.
                    if (imageError == nullptr && image != nullptr)
                    {
                        ManagedThreadScope scope;
                        InvokeObjectIndex("SetAchievementDescriptionImage", TextureFromImage(image->width, image->height, image->pngData), i);
                    }
                    if (finished == count)
                    {
                        s_DescriptionImageCounter.fetch_sub(count);
                        QueueGameCenterCallback("TriggerAchievementDescriptionCallback", *handle);
                    }
                });
            }
        });
}

void LoadAchievements(ScriptingObjectPtr callback)
{
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    // Also used when the kit is missing: called with two nulls it makes an empty array for the
    // callback and leaves the cache alone, just as an error does.
    auto deliver = [handle](std::shared_ptr<std::vector<GKAchievementPtr>> achievements, GKErrorPtr error) {
        ManagedThreadScope scope;
        if (error != nullptr)
            NSLog("Failed to load achievements %@\n", error->localizedDescription.c_str());
        const int32_t count = error == nullptr && achievements != nullptr ? static_cast<int32_t>(achievements->size()) : 0;
        ScriptingArrayPtr array =
            NewArrayOrReportOnce("Loading achievements", RecordClass(kGameCenter_GcAchievementData), sizeof(GcAchievementData), count);
        if (error == nullptr && achievements != nullptr)
        {
            // The new map is built without the lock and then replaces the old one as a whole, so
            // other threads see the old state or the complete new one. If an identifier occurs
            // twice, the later entry wins.
            auto cache = std::make_unique<std::map<std::string, GKAchievementPtr>>();
            for (int32_t i = 0; i < count; ++i)
            {
                const GKAchievementPtr& achievement = (*achievements)[size_t(i)];
                NSLog("Nr %d: %@ - %d - %lld\n",
                      i,
                      achievement->identifier.c_str(),
                      achievement->IsCompleted() ? 1 : 0,
                      static_cast<long long>(achievement->lastReportedDate));
                (*cache)[achievement->identifier] = achievement;
                if (array != nullptr)
                    FillAchievement(*static_cast<GcAchievementData*>(ScriptingArrayElementAddress(array, i, sizeof(GcAchievementData))),
                                    *achievement);
            }
            // The lock ends with this block, before the script's callback runs. A callback that
            // goes on to report progress needs the same mutex and would hang otherwise.
            std::lock_guard<std::mutex> lock(s_CacheMutex);
            s_AchievementCache = std::move(cache);
        }
        // Without the array the callback is dropped; the achievements are still cached.
        if (array != nullptr)
            InvokeCallbackArray("AchievementCallbackWrapper", *handle, array);
        else
            handle->Release();
    };
    if (GameKitAchievementClass() == nullptr)
    {
        deliver(nullptr, nullptr);
        return;
    }
    GKAchievement::LoadAchievements(deliver);
}

void ReportProgress(const char* identifier, double progress, ScriptingObjectPtr callback)
{
    const std::string id = TextArgument(identifier);
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    std::function<void(bool)> completion = [handle](bool success) { QueueGameCenterCallback("ProgressCallbackWrapper", *handle, success ? 1 : 0); };
    if (GameKitAchievementClass() == nullptr)
    {
        completion(false);
        return;
    }
    bool cached = false;
    {
        // The lock covers only the look at the pointer, because ReportProgressWithCache takes it
        // again itself.
        std::lock_guard<std::mutex> lock(s_CacheMutex);
        cached = s_AchievementCache != nullptr;
    }
    if (cached)
    {
        ReportProgressWithCache(progress, id, completion);
        return;
    }
    GKAchievement::LoadAchievements([progress, id, completion](std::shared_ptr<std::vector<GKAchievementPtr>> achievements, GKErrorPtr error) {
        if (error != nullptr)
        {
            completion(false);
            return;
        }
        {
            std::lock_guard<std::mutex> lock(s_CacheMutex);
            // Tested again, because another load may have filled the cache while this one was on
            // its way. That cache is kept, as it may already hold progress reported since.
            if (s_AchievementCache == nullptr)
            {
                s_AchievementCache = std::make_unique<std::map<std::string, GKAchievementPtr>>();
                if (achievements != nullptr)
                    for (const GKAchievementPtr& achievement : *achievements)
                        (*s_AchievementCache)[achievement->identifier] = achievement;
            }
        }
        // Called outside the block above, since it locks the cache mutex on its own.
        ReportProgressWithCache(progress, id, completion);
    });
}

void ResetAllAchievements()
{
    if (GameKitAchievementClass() == nullptr)
    {
        QueueGameCenterCallback("TriggerResetAchievementCallback", 0);
        return;
    }
    GKAchievement::ResetAchievements([](GKErrorPtr error) { QueueGameCenterCallback("TriggerResetAchievementCallback", error == nullptr ? 1 : 0); });
}

void ShowDefaultAchievementBanner(bool flag)
{
    s_CompletionBanner = flag;
}

bool GetCachedAchievementProgress(const std::string& identifier, double& percent)
{
    std::lock_guard<std::mutex> lock(s_CacheMutex);
    // On either failure the caller's percent is left untouched, so it must go by the returned
    // flag.
    if (s_AchievementCache == nullptr)
        return false;
    auto found = s_AchievementCache->find(identifier);
    if (found == s_AchievementCache->end())
        return false;
    percent = found->second->percentComplete;
    return true;
}

// ---- Scores ------------------------------------------------------------------------------------

void ReportScore(int64_t value, const char* identifier, ScriptingObjectPtr callback)
{
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    if (GameKitScoreClass() == nullptr)
    {
        QueueGameCenterCallback("ScoreCallbackWrapper", *handle, 0);
        return;
    }
    auto score = std::make_shared<GKScore>(TextArgument(identifier));
    // Handed to the kit as a full 64-bit value; only scores coming back are split into halves.
    score->value = value;
    GKScore::ReportScores({score},
                          [handle](GKErrorPtr error) { QueueGameCenterCallback("ScoreCallbackWrapper", *handle, error == nullptr ? 1 : 0); });
}

void LoadScores(const char* identifier, ScriptingObjectPtr callback)
{
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    if (GameKitLeaderboardClass() == nullptr)
    {
        ManagedThreadScope scope;
        // Without the class the script gets an empty array instead of silence. If even that array
        // can't be made, the handle is released so that the callback object isn't held for good.
        if (ScriptingArrayPtr empty = NewArrayOrReportOnce("Loading scores without leaderboards",
                                                           RecordClass(kGameCenter_GcScoreData),
                                                           sizeof(GcScoreData),
                                                           0,
                                                           "the scores' callback was not called"))
            InvokeCallbackArray("ScoreLoaderCallbackWrapper", *handle, empty);
        else
            handle->Release();
        return;
    }
    auto leaderboard = std::make_shared<GKLeaderboard>();
    leaderboard->identifier = TextArgument(identifier);
    // Time scope 2 stands for all time in GameKit. Ranks start at 1, so this range asks for the
    // top score alone.
    leaderboard->timeScope = 2;
    leaderboard->range.location = 1;
    leaderboard->range.length = 1;
    LoadLeaderboardScores(leaderboard, nullptr, ScoresMode::kPlain, handle);
}

// The record's leaderboard lives in a shared slot: a load still running when the record is
// disposed fills the slot, not freed memory.
struct LeaderboardSlot
{
    // A load stores the leaderboard from whatever thread the kit answers on, while the script asks
    // from its own whether it is loading.
    std::mutex mutex;
    std::shared_ptr<GKLeaderboard> leaderboard;
};

struct GcLeaderboard
{
    std::shared_ptr<LeaderboardSlot> slot = std::make_shared<LeaderboardSlot>();
};

// Starts a board's load and returns a record in every case, also when the kit is missing and the
// answer 0 is already queued. The caller owns the record and ends it with GcLeaderboard_Dispose,
// which may happen while the load is still running.
GcLeaderboard* GcLeaderboard_LoadScores(ScriptingObjectPtr board, const char* identifier, int32_t rangeStart, int32_t rangeLength,
                                        ScriptingArrayPtr userIdentifiers, int32_t playerScope, int32_t timeScope, ScriptingObjectPtr callback)
{
    GcLeaderboard* record = new GcLeaderboard;
    auto handle = std::make_shared<ManagedGCHandle>(HoldCallback(callback));
    if (GameKitLeaderboardClass() == nullptr)
    {
        QueueGameCenterCallback("LeaderboardCallbackWrapper", *handle, 0);
        return record;
    }
    // The board object is held while its load runs, through a strong handle.
    auto boardHandle = std::make_shared<ManagedGCHandle>(HoldCallback(board));
    const std::string id = TextArgument(identifier);
    std::shared_ptr<LeaderboardSlot> slot = record->slot;
    // Runs at once for a board without user identifiers, or later in the players' handler. It
    // captures the slot and not the record, since the record may be gone by then, and the
    // identifier as a copied string.
    auto created = [slot, id, rangeStart, rangeLength, playerScope, timeScope, boardHandle, handle](std::shared_ptr<GKLeaderboard> leaderboard) {
        {
            // Held just for the store. The slot is filled before the load starts, so
            // GcLeaderboard_Loading can follow it from the beginning.
            std::lock_guard<std::mutex> lock(slot->mutex);
            slot->leaderboard = leaderboard;
        }
        leaderboard->identifier = id;
        leaderboard->timeScope = timeScope;
        leaderboard->playerScope = playerScope;
        leaderboard->range.location = static_cast<uint32_t>(rangeStart);
        leaderboard->range.length = static_cast<uint32_t>(rangeLength);
        LoadLeaderboardScores(leaderboard, boardHandle, ScoresMode::kBoard, handle);
    };
    // Only a null array means no choice of players. An empty one still goes through the players'
    // request.
    if (userIdentifiers == nullptr)
    {
        created(std::make_shared<GKLeaderboard>());
        return record;
    }
    GKPlayer::LoadPlayersForIdentifiers(StringArray(userIdentifiers), [created](GKPlayerList players, GKErrorPtr error) {
        if (error != nullptr || players == nullptr)
        {
            NSLog("Failed to init leaderboard with player ids %@\n", error != nullptr ? error->localizedDescription.c_str() : "");
            // If the players can't be loaded, the scores are loaded without them, and the board's
            // callback still gets its answer.
            created(std::make_shared<GKLeaderboard>());
            return;
        }
        created(std::make_shared<GKLeaderboard>(*players));
    });
    return record;
}

bool GcLeaderboard_Loading(const GcLeaderboard* record)
{
    if (record == nullptr)
        return false;
    std::lock_guard<std::mutex> lock(record->slot->mutex);
    // An empty slot counts as not loading, which is the case until the leaderboard has been
    // created and for good when the kit is missing.
    return record->slot->leaderboard != nullptr && record->slot->leaderboard->IsLoading();
}

void GcLeaderboard_Dispose(GcLeaderboard* record)
{
    // Deleting null does nothing. A load still running keeps its own share of the slot and
    // finishes as usual, including the script's callback.
    delete record;
}
}
