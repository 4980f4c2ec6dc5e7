/*
 * Drives the default centre and checks delivery through a trace string to which each block appends
 * its mark, so order, filtering and missing calls show in one comparison. The centre is shared by
 * the process, so the fixture empties it before and after each test; that also drops blocks that
 * refer to a finished test's locals.
 */
#include "Platform/UIKit/Notification.h"
#include <gtest/gtest.h>
#include <string>

namespace
{
struct NotificationCenterTest : testing::Test
{
    void SetUp() override { NotificationCenter::Default().Reset(); }
    void TearDown() override { NotificationCenter::Default().Reset(); }
    NotificationCenter& center = NotificationCenter::Default();
    std::string trace;
};
}

TEST_F(NotificationCenterTest, ObserversGetTheirNameAndObjectInTheOrderAdded)
{
    // Only the addresses of these two matter, as the centre compares objects by pointer.
    int sender = 0;
    int other = 0;
    center.AddObserver("a", nullptr, [&](const Notification& n) { trace += "1" + n.name + ";"; });
    center.AddObserver("a", &sender, [&](const Notification&) { trace += "2;"; });
    center.AddObserver("", nullptr, [&](const Notification& n) { trace += "all" + n.name + ";"; });
    center.AddObserver("b", nullptr, [&](const Notification& n) { trace += std::any_cast<std::string>(n.userInfo.at("url")) + ";"; });

    center.Post("a", &sender);
    center.Post("a", &other);
    // The observer with the empty name was added before the one for "b", so "allb;" comes first.
    center.Post("b", nullptr, {{"url", std::string("vuzad://x")}});
    EXPECT_EQ(trace, "1a;2;alla;1a;alla;allb;vuzad://x;");
}

TEST_F(NotificationCenterTest, AnObserverRemovedDuringAPostGetsNothingMore)
{
    // Captured by reference, because the first block is made before the second observer has its
    // id.
    NotificationObserverId second = 0;
    int removals = 0;
    const NotificationObserverId first = center.AddObserver("a", nullptr, [&](const Notification&) {
        trace += "1;";
        removals += center.RemoveObserver(second) ? 1 : 0;
    });
    second = center.AddObserver("a", nullptr, [&](const Notification&) { trace += "2;"; });
    center.Post("a", nullptr);
    // The first block runs again but finds nothing to remove, so the count of removals stays at 1.
    center.Post("a", nullptr);
    EXPECT_EQ(trace, "1;1;");
    EXPECT_EQ(removals, 1);
    EXPECT_TRUE(center.RemoveObserver(first));
    EXPECT_FALSE(center.RemoveObserver(first));
    center.Post("a", nullptr);
    EXPECT_EQ(trace, "1;1;");
}
