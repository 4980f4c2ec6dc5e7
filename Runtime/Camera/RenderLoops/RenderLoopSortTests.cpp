// The loops' introsort (its partition, heap-sort and insertion-sort stages, and its agreement with
// std::sort) and the forward opaque and transparent orders.
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <random>
#include <vector>
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Graphics/BaseRenderer.h"
#include "Runtime/Jobs/Jobs.h"

namespace
{
// Objects over plain nodes (not statically batched, no lightmaps) and their items.
struct SortFixture
{
    std::vector<RenderNode> nodes;
    std::vector<RenderObjectData> objects;
    std::vector<ForwardDrawItem> items;

    uint32_t AddObject(uint32_t materialKey, float sortDistance, uint16_t queue = 2000)
    {
        RenderNode node;
        std::memset(static_cast<void*>(&node), 0, sizeof(node));
        node.lightmapIndex = node.dynamicLightmapIndex = 0xFFFF;
        node.sortingGroup = 0xFFFFF000u;
        nodes.push_back(node);
        RenderObjectData object;
        std::memset(static_cast<void*>(&object), 0, sizeof(object));
        object.materialKey = materialKey;
        object.sortDistance = sortDistance;
        object.renderQueue = queue;
        object.nodeIndex = uint32_t(nodes.size() - 1);
        object.sortingGroup = 0xFFFFF000u;
        objects.push_back(object);
        return uint32_t(objects.size() - 1);
    }
    void AddItem(uint32_t object, uint32_t passIndex, bool first)
    {
        items.push_back({nullptr, object, passIndex | (first ? uint32_t(ForwardDrawItem::kFirstPass) : 0u)});
    }
    ForwardSortContext Context(bool buckets = false) const { return {objects.data(), nodes.data(), buckets}; }
    std::vector<uint32_t> SortedObjects(bool opaque)
    {
        if (opaque)
            IntroSort(items.data(), items.data() + items.size(), ForwardOpaqueLess{Context()});
        else
            IntroSort(items.data(), items.data() + items.size(), ForwardTransparentLess{Context()});
        std::vector<uint32_t> order;
        for (const ForwardDrawItem& item : items)
            order.push_back(item.objectIndex);
        return order;
    }
};

IntroSortStats SortInts(std::vector<int>& values)
{
    IntroSortStats stats;
    IntroSort(values.data(), values.data() + values.size(), std::less<int>(), &stats);
    return stats;
}

// McIlroy's adversary: values stay undecided ("gas") until a comparison needs them, and the
// element a partition keeps comparing against is frozen low, so every pivot is a near-minimum.
// The frozen values form an input on which the deterministic sort goes quadratic.
std::vector<int> AdversarialInput(int32_t count)
{
    std::vector<int> value(static_cast<size_t>(count), count);
    std::vector<int> order(static_cast<size_t>(count));
    int solid = 0, candidate = 0;
    for (int32_t i = 0; i < count; ++i)
        order[size_t(i)] = i;
    const int gas = count;
    auto less = [&](int x, int y) {
        if (value[size_t(x)] == gas && value[size_t(y)] == gas)
            value[size_t(x == candidate ? x : y)] = solid++;
        if (value[size_t(x)] == gas)
            candidate = x;
        else if (value[size_t(y)] == gas)
            candidate = y;
        return value[size_t(x)] < value[size_t(y)];
    };
    IntroSort(order.data(), order.data() + order.size(), less);
    for (int& v : value)
        if (v == gas)
            v = solid++;
    return value;
}
}

TEST(RenderLoopSort, RangesAbove31ArePartitionedAndShorterOnesInsertionSorted)
{
    std::mt19937 random(7);
    for (int32_t size : {31, 32})
    {
        std::vector<int> values(static_cast<size_t>(size));
        for (int& v : values)
            v = int(random() % 1000);
        std::vector<int> expected = values;
        std::sort(expected.begin(), expected.end());
        const IntroSortStats stats = SortInts(values);
        EXPECT_EQ(expected, values) << size;
        EXPECT_EQ(size == 32 ? 1 : 0, stats.partitions) << size;
        EXPECT_EQ(0, stats.heapSorts) << size;
    }
    // A run of two to 31 elements is insertion-sorted; a single element needs nothing.
    std::vector<int> one = {5};
    EXPECT_EQ(0, SortInts(one).insertionSorts);
}

TEST(RenderLoopSort, AnAdversarialOrderIsFinishedByHeapSort)
{
    std::vector<int> values = AdversarialInput(2000);
    std::vector<int> expected = values;
    std::sort(expected.begin(), expected.end());
    const IntroSortStats stats = SortInts(values);
    EXPECT_EQ(expected, values);
    EXPECT_GT(stats.heapSorts, 0);
    // Random input of the same size never runs out of budget.
    std::mt19937 random(3);
    std::vector<int> plain(2000);
    for (int& v : plain)
        v = int(random());
    EXPECT_EQ(0, SortInts(plain).heapSorts);
}

TEST(RenderLoopSort, TheFirstApplicablePassOfAnObjectSortsBeforeLowerMaterialKeys)
{
    SortFixture fixture;
    const uint32_t twoPasses = fixture.AddObject(0x500, -1.0f);
    const uint32_t lowKey = fixture.AddObject(0x100, -1.0f);
    fixture.AddItem(twoPasses, 1, false);
    fixture.AddItem(lowKey, 0, true);
    fixture.AddItem(twoPasses, 0, true);
    // Both first passes come before the second pass; among them the material key decides.
    EXPECT_EQ((std::vector<uint32_t>{lowKey, twoPasses, twoPasses}), fixture.SortedObjects(true));
    EXPECT_EQ(0u, fixture.items[1].GetPassIndex());
    EXPECT_EQ(1u, fixture.items[2].GetPassIndex());
}

TEST(RenderLoopSort, OpaqueEqualKeysDrawNearerFirstAndTransparentFartherFirst)
{
    SortFixture fixture;
    // Sort distances are negated squared distances: -1 is nearer than -9.
    const uint32_t far = fixture.AddObject(0x100, -9.0f);
    const uint32_t near = fixture.AddObject(0x100, -1.0f);
    fixture.AddItem(far, 0, true);
    fixture.AddItem(near, 0, true);
    EXPECT_EQ((std::vector<uint32_t>{near, far}), fixture.SortedObjects(true));
    EXPECT_EQ((std::vector<uint32_t>{far, near}), fixture.SortedObjects(false));
    // Between equal materials and passes the larger instancing key draws first, before distance.
    fixture.objects[far].instancingKey = 2;
    fixture.objects[near].instancingKey = 1;
    EXPECT_EQ((std::vector<uint32_t>{far, near}), fixture.SortedObjects(true));
    fixture.objects[far].instancingKey = 0;
    // The queue comes before any distance.
    fixture.objects[far].renderQueue = 1000;
    EXPECT_EQ((std::vector<uint32_t>{far, near}), fixture.SortedObjects(true));
}

// Without a job system (tools, early start-up) scheduling the forward sort sorts at once and
// hands back an empty fence.
TEST(RenderLoopSort, WithoutAJobSystemTheForwardSortRunsAtOnce)
{
    ASSERT_FALSE(JobSystemExists());
    SortFixture fixture;
    const uint32_t far = fixture.AddObject(0x100, -9.0f);
    const uint32_t near = fixture.AddObject(0x100, -1.0f);
    fixture.AddItem(far, 0, true);
    fixture.AddItem(near, 0, true);
    const JobFence fence = ScheduleForwardSort(fixture.items.data(), uint32_t(fixture.items.size()), fixture.Context(), true, JobFence());
    EXPECT_EQ(nullptr, fence.group);
    EXPECT_EQ(near, fixture.items[0].objectIndex);
    EXPECT_EQ(far, fixture.items[1].objectIndex);
}

TEST(RenderLoopSort, TransparentSortingGroupOrderPrecedesCanvasBatchOrder)
{
    SortFixture fixture;
    const uint32_t a = fixture.AddObject(0x100, -1.0f, 3000);
    const uint32_t b = fixture.AddObject(0x100, -1.0f, 3000);
    // One group (index 5): a is second in it, b first; the canvas orders say the opposite.
    fixture.objects[a].sortingGroup = (5u << 12) | 2u;
    fixture.objects[b].sortingGroup = (5u << 12) | 1u;
    fixture.nodes[a].typeData = 1;
    fixture.nodes[b].typeData = 9;
    fixture.AddItem(a, 0, true);
    fixture.AddItem(b, 0, true);
    EXPECT_EQ((std::vector<uint32_t>{b, a}), fixture.SortedObjects(false));
    // Outside any group the canvas batch order decides.
    fixture.objects[a].sortingGroup = fixture.objects[b].sortingGroup = 0xFFFFF000u;
    EXPECT_EQ((std::vector<uint32_t>{a, b}), fixture.SortedObjects(false));
}

TEST(RenderLoopSort, TenThousandRandomItemsSortAsStdSortDoes)
{
    std::mt19937 random(11);
    SortFixture fixture;
    for (int32_t i = 0; i < 10000; ++i)
    {
        const uint32_t object = fixture.AddObject(uint32_t(random() % 64) << 20, -float(random() % 5000), uint16_t(2000 + random() % 3 * 500));
        fixture.objects[object].sortingValue = int32_t(random() % 3);
        fixture.objects[object].instancingKey = uint32_t(random() % 4);
        fixture.AddItem(object, uint32_t(random() % 2), random() % 2 == 0);
    }
    for (bool opaque : {true, false})
        for (bool buckets : {false, true})
        {
            std::vector<ForwardDrawItem> ours = fixture.items, reference = fixture.items;
            const ForwardSortContext context = fixture.Context(buckets);
            if (opaque)
            {
                IntroSort(ours.data(), ours.data() + ours.size(), ForwardOpaqueLess{context});
                std::sort(reference.begin(), reference.end(), ForwardOpaqueLess{context});
            }
            else
            {
                IntroSort(ours.data(), ours.data() + ours.size(), ForwardTransparentLess{context});
                std::sort(reference.begin(), reference.end(), ForwardTransparentLess{context});
            }
            ASSERT_EQ(0, std::memcmp(ours.data(), reference.data(), ours.size() * sizeof(ForwardDrawItem))) << opaque << buckets;
        }
}
