/*
 * Answers game-services requests from one process-wide GKWorld. A request reads its result and
 * error from the world, or from the object it was called on, at the time of the call, then passes
 * a closure to GKWorld::Complete, which picks the moment and thread for the handler. Later edits
 * to the world's lists or error pointers therefore don't change an answer already queued. The
 * world's mutex covers the pending queue, thread list and authenticate handler; its public data is
 * accessed without a lock.
 */
#include "Platform/GameKit/GameKit.h"
#include <algorithm>
#include <cstring>
#include "Platform/Foundation/Foundation.h"

namespace
{
const GKClass kClasses[] = {
    {"GKScore"},
    {"GKAchievement"},
    {"GKAchievementDescription"},
    {"GKLeaderboard"},
    {"GKPlayer"},
    {"GKGameCenterViewController"},
    {"GKLocalPlayer"},
};

// Guards the pointer only, not the contents of the world it leads to.
std::mutex s_WorldMutex;
std::unique_ptr<GKWorld> s_World;
}

GKErrorPtr GKMakeError(const std::string& description)
{
    return std::make_shared<const GKError>(GKError{description});
}

// The result points into the static table, so it stays valid for the life of the process and the
// same name gives the same pointer.
const GKClass* GKClassFromString(const std::string& bundlePath, const char* name)
{
    if (bundlePath != kGameKitFrameworkPath || name == nullptr)
        return nullptr;
    const std::shared_ptr<Bundle> bundle = Bundle::WithPath(bundlePath);
    if (bundle == nullptr || !bundle->IsLoaded())
        return nullptr;
    for (const GKClass& klass : kClasses)
        if (strcmp(klass.name, name) == 0)
            return &klass;
    return nullptr;
}

// The reference holds until GKResetWorld replaces the world, so fetch it again after a reset.
GKWorld& GKGetWorld()
{
    std::lock_guard<std::mutex> lock(s_WorldMutex);
    if (s_World == nullptr)
        s_World = std::make_unique<GKWorld>();
    return *s_World;
}

// Completions still pending in the old world are dropped without running; its threads are released
// and joined.
void GKResetWorld()
{
    // Declared outside the lock because joining under it could deadlock: a handler on an old
    // thread may call GKGetWorld, which takes the same mutex. Such a handler already sees the new
    // world.
    std::unique_ptr<GKWorld> old;
    {
        std::lock_guard<std::mutex> lock(s_WorldMutex);
        old = std::move(s_World);
        s_World = std::make_unique<GKWorld>();
    }
    if (old != nullptr)
        old->WaitForThreads();
}

void GKWorld::Complete(std::function<void()> call)
{
    switch (completionMode)
    {
        // No lock is held here, so the handler may issue further requests.
        case GKCompletionMode::kInline: call(); break;
        case GKCompletionMode::kDeferred:
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            m_Pending.push_back(std::move(call));
            break;
        }
        case GKCompletionMode::kThreads:
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // The thread shares ownership of the flag and doesn't touch the world while it waits.
            // Adding it under the lock keeps the list consistent with WaitForThreads.
            m_Threads.emplace_back([held = m_Held, call = std::move(call)] {
                while (held->load())
                    std::this_thread::yield();
                call();
            });
            break;
        }
    }
}

// Reversal applies within a batch. With A and B pending and B adding C, a reversed run executes B,
// A, C and returns 3. A handler that queues another call each time keeps this from returning.
int GKWorld::RunPending(bool reversed)
{
    int ran = 0;
    for (;;)
    {
        std::vector<std::function<void()>> batch;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            // Taking the queue out lets handlers run unlocked, since a deferred Complete locks
            // this mutex again.
            batch.swap(m_Pending);
        }
        if (batch.empty())
            return ran;
        if (reversed)
            std::reverse(batch.begin(), batch.end());
        for (std::function<void()>& call : batch)
        {
            call();
            ++ran;
        }
    }
}

void GKWorld::HoldThreads(bool hold)
{
    m_Held->store(hold);
}

// Must not run on a completion thread, which could end up joining itself.
void GKWorld::WaitForThreads()
{
    // Held threads would never finish and the join would block forever. The hold stays off
    // afterwards.
    m_Held->store(false);
    // A joined handler may have started more threads, so repeat until none are left.
    for (;;)
    {
        std::vector<std::thread> threads;
        {
            std::lock_guard<std::mutex> lock(m_Mutex);
            threads.swap(m_Threads);
        }
        if (threads.empty())
            return;
        for (std::thread& thread : threads)
            thread.join();
    }
}

void GKWorld::CallAuthenticateHandler(std::shared_ptr<UIViewController> viewController, GKErrorPtr error)
{
    // Copied so that the lock is released before Complete, which may take it again.
    GKAuthenticateHandler handler;
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        handler = m_AuthenticateHandler;
    }
    if (handler)
        Complete([handler, viewController, error] { handler(viewController, error); });
}

// The requested size is ignored. The closure holds the image and error, so it doesn't need the
// player to stay alive.
void GKPlayer::LoadPhotoForSize(int32_t, std::function<void(GKImagePtr, GKErrorPtr)> handler) const
{
    GKImagePtr image = photo;
    GKErrorPtr error = photoError;
    GKGetWorld().Complete([handler, image, error] { handler(image, error); });
}

// Results follow the order of the identifiers, repeats included: "b", "x", "b" with only "b" known
// gives that player twice. No match gives an empty list; null comes only with an error.
void GKPlayer::LoadPlayersForIdentifiers(const std::vector<std::string>& identifiers, std::function<void(GKPlayerList, GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    if (world.playersError != nullptr)
    {
        GKErrorPtr error = world.playersError;
        world.Complete([handler, error] { handler(nullptr, error); });
        return;
    }
    GKPlayerList found = std::make_shared<std::vector<GKPlayerPtr>>();
    for (const std::string& id : identifiers)
        for (const GKPlayerPtr& player : world.players)
            if (player->playerID == id)
            {
                found->push_back(player);
                break;
            }
    world.Complete([handler, found] { handler(found, nullptr); });
}

std::shared_ptr<GKLocalPlayer> GKLocalPlayer::LocalPlayer()
{
    return GKGetWorld().localPlayer;
}

// Replaces any earlier handler without calling it; an empty one makes CallAuthenticateHandler do
// nothing.
void GKLocalPlayer::SetAuthenticateHandler(GKAuthenticateHandler handler)
{
    GKWorld& world = GKGetWorld();
    std::lock_guard<std::mutex> lock(world.m_Mutex);
    world.m_AuthenticateHandler = std::move(handler);
}

void GKLocalPlayer::LoadFriendPlayers(std::function<void(GKPlayerList, GKErrorPtr)> handler) const
{
    GKErrorPtr error = friendsError;
    // The list is a copy, but the player objects in it are shared.
    GKPlayerList list = error != nullptr ? nullptr : std::make_shared<std::vector<GKPlayerPtr>>(friends);
    GKGetWorld().Complete([handler, list, error] { handler(list, error); });
}

void GKAchievement::LoadAchievements(std::function<void(std::shared_ptr<std::vector<GKAchievementPtr>>, GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    // Counts failed loads too.
    ++world.achievementLoads;
    GKErrorPtr error = world.achievementsError;
    std::shared_ptr<std::vector<GKAchievementPtr>> list;
    if (error == nullptr)
    {
        list = std::make_shared<std::vector<GKAchievementPtr>>();
        // Each achievement is copied, so a caller changing its result leaves the world's own
        // untouched.
        for (const GKAchievementPtr& achievement : world.achievements)
            list->push_back(std::make_shared<GKAchievement>(*achievement));
    }
    world.Complete([handler, list, error] { handler(list, error); });
}

// Entries must not be null. State is copied during the call, before the handler can run, and
// nothing is recorded on an error.
void GKAchievement::ReportAchievements(const std::vector<GKAchievementPtr>& achievements, std::function<void(GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    GKErrorPtr error = world.reportError;
    if (error == nullptr)
        for (const GKAchievementPtr& achievement : achievements)
            world.reported.push_back(*achievement);
    world.Complete([handler, error] { handler(error); });
}

// Only counts the reset; the world's achievements and reported entries stay as they are.
void GKAchievement::ResetAchievements(std::function<void(GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    GKErrorPtr error = world.resetError;
    if (error == nullptr)
        ++world.resets;
    world.Complete([handler, error] { handler(error); });
}

void GKAchievementDescription::LoadImage(std::function<void(GKImagePtr, GKErrorPtr)> handler) const
{
    GKImagePtr picture = image;
    GKErrorPtr error = imageError;
    GKGetWorld().Complete([handler, picture, error] { handler(picture, error); });
}

void GKAchievementDescription::LoadAchievementDescriptions(
    std::function<void(std::shared_ptr<std::vector<std::shared_ptr<GKAchievementDescription>>>, GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    GKErrorPtr error = world.descriptionsError;
    std::shared_ptr<std::vector<std::shared_ptr<GKAchievementDescription>>> list;
    // Unlike LoadAchievements, this shares the description objects with the world.
    if (error == nullptr)
        list = std::make_shared<std::vector<std::shared_ptr<GKAchievementDescription>>>(world.descriptions);
    world.Complete([handler, list, error] { handler(list, error); });
}

void GKScore::ReportScores(const std::vector<GKScorePtr>& scores, std::function<void(GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    // The same error field governs achievement reports.
    GKErrorPtr error = world.reportError;
    if (error == nullptr)
        for (const GKScorePtr& score : scores)
            world.reportedScores.push_back(*score);
    world.Complete([handler, error] { handler(error); });
}

// A count rather than a flag, so overlapping loads read as loading until the last one completes.
bool GKLeaderboard::IsLoading() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Loading > 0;
}

// The leaderboard must outlive the completion, which uses it through a raw pointer. Its result
// fields are set during the call, before the handler runs, and an error leaves them unchanged.
void GKLeaderboard::LoadScores(std::function<void(std::shared_ptr<std::vector<GKScorePtr>>, GKErrorPtr)> handler)
{
    GKWorld& world = GKGetWorld();
    GKErrorPtr error = world.scoresError;
    std::shared_ptr<std::vector<GKScorePtr>> list;
    if (error == nullptr)
    {
        std::vector<GKScorePtr> board;
        for (const GKScorePtr& score : world.scores)
        {
            if (score->leaderboardIdentifier != identifier)
                continue;
            // Players match by object identity, not playerID. A filter that is set but empty
            // excludes every score.
            if (players.has_value() && std::none_of(players->begin(), players->end(), [&](const GKPlayerPtr& p) { return p == score->player; }))
                continue;
            // Collected before the range is applied, so the local player's score is found even
            // when its rank lies outside the range.
            board.push_back(score);
            if (score->player == world.localPlayer)
                localPlayerScore = score;
        }
        std::sort(board.begin(), board.end(), [](const GKScorePtr& a, const GKScorePtr& b) { return a->rank < b->rank; });
        // Counts the whole filtered board, not just the returned slice.
        maxRange = static_cast<uint32_t>(board.size());
        list = std::make_shared<std::vector<GKScorePtr>>();
        // Locations start at 1, and 0 is treated as 1. With five scores, location 4 and length 25,
        // indexes 3 and 4 are returned while maxRange is 5.
        for (size_t i = range.location > 0 ? range.location - 1 : 0; i < board.size() && list->size() < range.length; ++i)
            list->push_back(board[i]);
        auto named = world.leaderboardTitles.find(identifier);
        title = named != world.leaderboardTitles.end() ? named->second : "";
    }
    {
        // Raised before Complete, because inline mode lowers it again within that call. The scope
        // ends first, since the closure locks the same mutex.
        std::lock_guard<std::mutex> lock(m_Mutex);
        ++m_Loading;
    }
    world.Complete([this, handler, list, error] {
        {
            // Lowered before the handler, which then sees IsLoading false unless another load is
            // outstanding, and may start a new load itself.
            std::lock_guard<std::mutex> lock(m_Mutex);
            --m_Loading;
        }
        handler(list, error);
    });
}

std::shared_ptr<GKGameCenterViewController> GKGameCenterViewController::Make()
{
    if (GKGetWorld().failViewControllers)
        return nullptr;
    return std::make_shared<GKGameCenterViewController>();
}

// The delegate isn't owned, so it must still be alive here unless it is null.
void GKGameCenterViewController::Finish()
{
    if (gameCenterDelegate != nullptr)
        gameCenterDelegate->GameCenterViewControllerDidFinish(*this);
}
