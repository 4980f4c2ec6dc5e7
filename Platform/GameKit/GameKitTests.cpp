#include "Platform/GameKit/GameKit.h"
#include <gtest/gtest.h>
#include <cstdlib>
#include <string>
#include <unistd.h>
#include "Platform/Foundation/Foundation.h"

namespace
{
class GameKitStandIn : public testing::Test
{
protected:
    void TearDown() override
    {
        Bundle::RegisterFramework(kGameKitFrameworkPath, nullptr);
        GKResetWorld();
        if (!m_Folder.empty())
            rmdir(m_Folder.c_str());
    }
    std::shared_ptr<Bundle> Register()
    {
        m_Folder = "/tmp/gamekitkitXXXXXX";
        EXPECT_NE(nullptr, mkdtemp(m_Folder.data()));
        auto bundle = std::make_shared<Bundle>(m_Folder);
        Bundle::RegisterFramework(kGameKitFrameworkPath, bundle);
        return bundle;
    }
    std::string m_Folder;
};
}

// The classes exist only in a loaded bundle at the framework's path, and only under their names.
TEST_F(GameKitStandIn, ClassesAreFoundInTheLoadedFrameworkOnly)
{
    EXPECT_EQ(nullptr, GKClassFromString(kGameKitFrameworkPath, "GKPlayer"));
    std::shared_ptr<Bundle> bundle = Register();
    EXPECT_EQ(nullptr, GKClassFromString(kGameKitFrameworkPath, "GKPlayer"));
    bundle->Load();
    for (const char* name :
         {"GKScore", "GKAchievement", "GKAchievementDescription", "GKLeaderboard", "GKPlayer", "GKGameCenterViewController", "GKLocalPlayer"})
    {
        const GKClass* klass = GKClassFromString(kGameKitFrameworkPath, name);
        ASSERT_NE(nullptr, klass) << name;
        EXPECT_STREQ(name, klass->name);
    }
    EXPECT_EQ(nullptr, GKClassFromString(kGameKitFrameworkPath, "GKTurnBasedMatch"));
    EXPECT_EQ(nullptr, GKClassFromString("/System/Library/Frameworks/Other.framework", "GKPlayer"));
}

// Kept handlers run when the test says, in either order, also those they add.
TEST_F(GameKitStandIn, DeferredHandlersRunInTheChosenOrder)
{
    GKWorld& world = GKGetWorld();
    world.completionMode = GKCompletionMode::kDeferred;
    std::string order;
    for (const char* name : {"a", "b", "c"})
    {
        auto player = std::make_shared<GKPlayer>();
        player->playerID = name;
        player->LoadPhotoForSize(0, [&order, player](GKImagePtr, GKErrorPtr) {
            order += player->playerID;
            if (player->playerID == "a")
                player->LoadPhotoForSize(0, [&order](GKImagePtr, GKErrorPtr) { order += "+"; });
        });
    }
    EXPECT_EQ("", order);
    EXPECT_EQ(4, world.RunPending(true));
    EXPECT_EQ("cba+", order);
}

// A leaderboard load answers its range of the board's scores by rank, within its player filter,
// with the board's size, title and the local player's score.
TEST_F(GameKitStandIn, LeaderboardsAnswerTheirRange)
{
    GKWorld& world = GKGetWorld();
    world.leaderboardTitles["b"] = "Board";
    auto other = std::make_shared<GKPlayer>();
    for (int rank : {3, 1, 2})
    {
        auto score = std::make_shared<GKScore>("b");
        score->rank = rank;
        score->player = rank == 2 ? std::shared_ptr<GKPlayer>(world.localPlayer) : other;
        world.scores.push_back(score);
    }
    GKLeaderboard board;
    board.identifier = "b";
    board.range = {2, 5};
    std::string ranks;
    board.LoadScores([&](std::shared_ptr<std::vector<GKScorePtr>> scores, GKErrorPtr error) {
        ASSERT_NE(nullptr, scores);
        for (const GKScorePtr& score : *scores)
            ranks += std::to_string(score->rank);
    });
    EXPECT_EQ("23", ranks);
    EXPECT_EQ(3u, board.maxRange);
    EXPECT_EQ("Board", board.title);
    ASSERT_NE(nullptr, board.localPlayerScore);
    EXPECT_EQ(2, board.localPlayerScore->rank);
    EXPECT_FALSE(board.IsLoading());

    GKLeaderboard filtered(std::vector<GKPlayerPtr>{other});
    filtered.identifier = "b";
    ranks.clear();
    filtered.LoadScores([&](std::shared_ptr<std::vector<GKScorePtr>> scores, GKErrorPtr) {
        for (const GKScorePtr& score : *scores)
            ranks += std::to_string(score->rank);
    });
    EXPECT_EQ("13", ranks);

    world.scoresError = GKMakeError("offline");
    bool failed = false;
    board.LoadScores([&](std::shared_ptr<std::vector<GKScorePtr>> scores, GKErrorPtr error) {
        failed = scores == nullptr && error != nullptr && error->localizedDescription == "offline";
    });
    EXPECT_TRUE(failed);
}
