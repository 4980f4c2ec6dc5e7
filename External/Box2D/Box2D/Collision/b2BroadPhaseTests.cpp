// The broad phase: moved proxies and the pair pass.
#include <gtest/gtest.h>
#include <utility>
#include <vector>
#include "External/Box2D/Box2D/Collision/b2BroadPhase.h"

namespace
{
// (x, y) is the lower corner and w, h the size: Box(10, 0) spans x from 10 to 11.
b2Bounds Box(float x, float y, float w = 1.0f, float h = 1.0f)
{
    return b2Bounds{b2Vector(x, y), b2Vector(x + w, y + h)};
}

// Runs one pass that never stops early. It also empties the move buffer, which some tests use to
// start from a state where nothing is marked moved.
std::vector<std::pair<void*, void*>> Pairs(b2ProxyBroadPhase& broadPhase)
{
    std::vector<std::pair<void*, void*>> pairs;
    broadPhase.UpdatePairs([&](void* a, void* b) {
        pairs.emplace_back(a, b);
        return true;
    });
    return pairs;
}

size_t CountMoved(const b2ProxyBroadPhase& broadPhase, int32_t id)
{
    size_t count = 0;
    for (int32_t moved : broadPhase.GetMoveBuffer())
        count += moved == id ? 1 : 0;
    return count;
}
}

TEST(b2ProxyBroadPhase, ANewProxyIsMovedAndARemovedOneLeavesNoEntry)
{
    b2ProxyBroadPhase broadPhase;
    EXPECT_GE(broadPhase.GetMoveBuffer().capacity(), 128u);
    EXPECT_GE(broadPhase.GetPairBuffer().capacity(), 256u);
    const int32_t a = broadPhase.AddProxy(Box(0.0f, 0.0f), nullptr);
    const int32_t b = broadPhase.AddProxy(Box(10.0f, 0.0f), nullptr);
    EXPECT_EQ(1u, CountMoved(broadPhase, a));
    EXPECT_EQ(2, broadPhase.GetProxyCount());
    // With the entry from AddProxy the buffer now holds a three times, and RemoveProxy has to drop
    // them all.
    broadPhase.MarkMoved(a);
    broadPhase.MarkMoved(a);
    broadPhase.RemoveProxy(a);
    EXPECT_EQ(0u, CountMoved(broadPhase, a));
    EXPECT_EQ(1u, CountMoved(broadPhase, b));
    EXPECT_EQ(1u, broadPhase.GetMoveBuffer().size());
    EXPECT_EQ(1, broadPhase.GetProxyCount());
    // A lone proxy never pairs with itself.
    EXPECT_TRUE(Pairs(broadPhase).empty());
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());
}

TEST(b2ProxyBroadPhase, TwoMovedOverlappingProxiesGiveOnePair)
{
    b2ProxyBroadPhase broadPhase;
    int first = 0, second = 0, far = 0;
    const int32_t a = broadPhase.AddProxy(Box(0.0f, 0.0f), &first);
    const int32_t b = broadPhase.AddProxy(Box(0.5f, 0.5f), &second);
    broadPhase.AddProxy(Box(20.0f, 0.0f), &far);
    // The pass leaves its last batch in the pair buffer, so the raw pairs can still be read below.
    const auto pairs = Pairs(broadPhase);
    // Each moved proxy found the other: the pair twice in the buffer, once handed on.
    ASSERT_EQ(2u, broadPhase.GetPairBuffer().size());
    EXPECT_EQ(broadPhase.GetPairBuffer()[0], broadPhase.GetPairBuffer()[1]);
    EXPECT_EQ(std::min(a, b), broadPhase.GetPairBuffer()[0].ProxyA());
    ASSERT_EQ(1u, pairs.size());
    // The tree chooses the ids, so the test accepts either order; the user data must follow the
    // smaller id.
    EXPECT_EQ(a < b ? &first : &second, pairs[0].first);
    EXPECT_EQ(a < b ? &second : &first, pairs[0].second);
    // Nothing moved since: no pairs.
    EXPECT_TRUE(Pairs(broadPhase).empty());
}

TEST(b2ProxyBroadPhase, OnlyAReinsertedProxyIsMarkedMoved)
{
    b2ProxyBroadPhase broadPhase;
    const int32_t a = broadPhase.AddProxy(Box(0.0f, 0.0f, 2.0f, 2.0f), nullptr);
    Pairs(broadPhase);
    // The new box, (0.5, 0.5) to (1.5, 1.5), lies inside the old one, (0, 0) to (2, 2), so the
    // leaf stays where it is.
    broadPhase.ShiftProxy(a, Box(0.5f, 0.5f), b2Vector(0.0f, 0.0f));
    EXPECT_TRUE(broadPhase.GetMoveBuffer().empty());
    // Now x runs from 3 to 4, clear of the old box, so the leaf is re-inserted and marked once.
    broadPhase.ShiftProxy(a, Box(3.0f, 0.0f), b2Vector(3.0f, 0.0f));
    EXPECT_EQ(1u, CountMoved(broadPhase, a));
}

TEST(b2ProxyBroadPhase, PairsAreHandedOnBySmallerIdThenLargerId)
{
    // Proxy 0 overlaps proxy 3 and proxy 1 overlaps proxy 2: (0, 3) comes before (1, 2), although
    // its larger id is the larger one.
    b2ProxyBroadPhase broadPhase;
    // Just the addresses matter: each element stands for one proxy in the pairs handed on.
    int data[4] = {};
    const int32_t p0 = broadPhase.AddProxy(Box(0.0f, 0.0f), &data[0]);
    const int32_t p1 = broadPhase.AddProxy(Box(10.0f, 0.0f), &data[1]);
    const int32_t p2 = broadPhase.AddProxy(Box(10.5f, 0.0f), &data[2]);
    const int32_t p3 = broadPhase.AddProxy(Box(0.5f, 0.0f), &data[3]);
    // The expected order below rests on ids that rise in the order of adding, so this is checked
    // first.
    ASSERT_TRUE(p0 < p1 && p1 < p2 && p2 < p3);
    const auto pairs = Pairs(broadPhase);
    ASSERT_EQ(2u, pairs.size());
    EXPECT_EQ(&data[0], pairs[0].first);
    EXPECT_EQ(&data[3], pairs[0].second);
    EXPECT_EQ(&data[1], pairs[1].first);
    EXPECT_EQ(&data[2], pairs[1].second);
}
