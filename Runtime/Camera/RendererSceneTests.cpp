/*
 * Checks the renderer scene's handles, queued changes and visibility events, the preparation of
 * render nodes from a visible list, and the lookup and rebuild of the occlusion renderer table.
 * Scene tests make renderers, let them enter and leave, and hand visible lists straight to the
 * scene instead of running a cull. Preparation tests fill a cull result by hand and compare the
 * queue's order with an expected one. The scene callback and the preparer table are shared by the
 * whole process, so one test checks that foreign culls are ignored and a fixture restores the
 * table it found.
 */
#include <gtest/gtest.h>
#include <memory>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/CullingTestSupport.h"
#include "Runtime/Camera/OcclusionSceneTable.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Camera/RendererScene.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Testing/TestConsoleCapture.h"

namespace
{
using culling_test::JobSystemTest;
using culling_test::TestRenderer;

class RendererSceneTest : public testing::Test
{
protected:
    TestRenderer& Make(uint32_t layer = 0, RendererType type = kRendererMesh)
    {
        // The renderer is made but not yet in the scene; a test calls Enter for that. Held by
        // pointer, it stays in place when the vector grows, so the returned reference remains
        // good.
        m_Renderers.push_back(std::make_unique<TestRenderer>(type, layer, &m_Scene));
        return *m_Renderers.back();
    }
    // Every renderer in the scene is found under its own handle, and every node has its renderer.
    void ExpectHandlesValid()
    {
        int32_t inScene = 0;
        for (const auto& renderer : m_Renderers)
            if (renderer->m_Handle >= 0)
            {
                ++inScene;
                ASSERT_LT(renderer->m_Handle, m_Scene.GetNodeCount());
                EXPECT_EQ(renderer.get(), m_Scene.GetNodes()[renderer->m_Handle].renderer);
            }
        // Comparing the counts as well catches a node left behind with no renderer that claims it,
        // which the loop alone would miss.
        EXPECT_EQ(inScene, m_Scene.GetNodeCount());
    }
    // One camera's visible list: the given dynamic nodes.
    void SeeNodes(std::vector<int32_t> handles)
    {
        // The first list is the static one and stays empty. With no static nodes in the scene,
        // dynamic indices are the same numbers as handles.
        IndexList lists[2] = {IndexList(nullptr, 0, 0), IndexList(handles.data(), int32_t(handles.size()), int32_t(handles.size()))};
        CullingOutput output;
        output.visible = lists;
        output.listCount = 2;
        m_Scene.NotifyVisible(output);
    }

    // Declared before the renderers and so destroyed after them, since they were given its
    // address.
    RendererScene m_Scene{kMemRenderer};
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
};

TEST_F(RendererSceneTest, RemovingTheLastNodeMovesNoOtherAndInnerRemovalsSwapTheLastIn)
{
    for (int i = 0; i < 4; ++i)
        Make(uint32_t(i)).Enter();
    EXPECT_EQ(3, m_Renderers[3]->m_Handle);
    // A box that can be recognised, to show later that boxes move along with their nodes.
    m_Scene.GetBounds()[2] = AABB(Vector3f(2, 2, 2), Vector3f(1, 1, 1));
    m_Renderers[3]->Leave();
    EXPECT_EQ(3, m_Scene.GetNodeCount());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(i, m_Renderers[i]->m_Handle);
    // Three nodes are left, so node 2 is now the last and moves into slot 0, bringing its layer
    // and box.
    m_Renderers[0]->Leave();
    EXPECT_EQ(0, m_Renderers[2]->m_Handle);
    EXPECT_EQ(2u, m_Scene.GetNodes()[0].layer);
    EXPECT_EQ(Vector3f(2, 2, 2), m_Scene.GetBounds()[0].m_Center);
    ExpectHandlesValid();
}

TEST_F(RendererSceneTest, AnInvalidHandleIsReportedAndChangesNothing)
{
    Make().Enter();
    TestConsoleCapture log;
    // With a single node, 1 is the first handle past the end.
    EXPECT_EQ(nullptr, m_Scene.RemoveRenderer(1));
    EXPECT_EQ(nullptr, m_Scene.RemoveRenderer(-1));
    const std::string& text = log.GetText();
    EXPECT_NE(std::string::npos, text.find("Invalid SceneHandle"));
    // The first and last occurrence differ only when the message was logged at least twice, once
    // for each bad handle.
    EXPECT_NE(text.find("Invalid SceneHandle"), text.rfind("Invalid SceneHandle"));
    EXPECT_EQ(1, m_Scene.GetNodeCount());
}

TEST_F(RendererSceneTest, TwoGuardedRemovalsKeepEveryHandleValid)
{
    for (int i = 0; i < 6; ++i)
        Make(uint32_t(i)).Enter();
    // From here removals only disable and queue, so the handles 1 and 5 still name the nodes they
    // did before.
    m_Scene.SetChangeGuard(true);
    m_Renderers[1]->Leave();
    m_Renderers[5]->Leave(); // the current last node
    EXPECT_EQ(6, m_Scene.GetNodeCount());
    EXPECT_TRUE(m_Scene.GetNodes()[1].IsDisabled());
    EXPECT_TRUE(m_Scene.GetNodes()[5].IsDisabled());
    m_Scene.SetChangeGuard(false);
    // Lowering the guard applied nothing; this call does. Node 5 is popped first, then node 4
    // moves into slot 1, which leaves four nodes.
    m_Scene.EndCameraRender();
    EXPECT_EQ(4, m_Scene.GetNodeCount());
    ExpectHandlesValid();
    // A swap copies the whole node with its flags, so a disabled mark found here would mean that a
    // removed node had survived.
    for (int32_t i = 0; i < m_Scene.GetNodeCount(); ++i)
        EXPECT_FALSE(m_Scene.GetNodes()[i].IsDisabled());
}

TEST_F(RendererSceneTest, AdditionsInsideAGuardedPhaseWaitAndAddAndRemoveNeverShows)
{
    TestRenderer& kept = Make(1);
    TestRenderer& transient = Make(2);
    m_Scene.SetChangeGuard(true);
    kept.Enter();
    transient.Enter();
    EXPECT_EQ(-1, kept.m_Handle);
    EXPECT_EQ(0, m_Scene.GetNodeCount());
    // The renderer has no handle yet, so leaving can only cancel its queued addition; there is no
    // node to remove.
    transient.Leave();
    m_Scene.SetChangeGuard(false);
    m_Scene.BeginCameraRender();
    ASSERT_EQ(1, m_Scene.GetNodeCount());
    EXPECT_EQ(&kept, m_Scene.GetNodes()[0].renderer);
    EXPECT_EQ(-1, transient.m_Handle);
    // Applying empties the queue, cancelled entries included, so nothing is left to bring the
    // transient renderer in later.
    EXPECT_EQ(0, m_Scene.GetPendingAdditionCount());
    ExpectHandlesValid();
}

TEST_F(RendererSceneTest, ARendererRemovedAndAddedAgainInOnePhaseIsBackAfterTheRemoval)
{
    for (int i = 0; i < 3; ++i)
        Make(uint32_t(i)).Enter();
    m_Scene.SetChangeGuard(true);
    // This queues the removal of handle 0. The Enter after it finds the renderer in that queue, so
    // its addition is held back until the removal is done.
    m_Renderers[0]->Leave();
    m_Renderers[0]->Enter();
    m_Scene.SetChangeGuard(false);
    m_Scene.EndCameraRender();
    EXPECT_EQ(3, m_Scene.GetNodeCount());
    // Removing 0 moves node 2 into its slot and leaves two nodes, so the renderer comes back at
    // the end with handle 2.
    EXPECT_EQ(2, m_Renderers[0]->m_Handle);
    ExpectHandlesValid();
}

TEST_F(RendererSceneTest, BecameVisibleOncePerFrameAndInvisibleAtTheEndOfTheFirstUnseenFrame)
{
    TestRenderer& seen = Make();
    TestRenderer& other = Make();
    seen.Enter();
    other.Enter();
    const std::vector<std::string> visible = {"OnBecameVisible"};
    const std::vector<std::string> both = {"OnBecameVisible", "OnBecameInvisible"};

    // Frame N: two cameras see the node.
    SeeNodes({0});
    // The byte is already 5 after the first camera, and 5 is not newly seen, so no second event
    // follows.
    SeeNodes({0});
    EXPECT_EQ(visible, seen.m_Events);
    EXPECT_EQ(RendererScene::kVisibleThisFrame | RendererScene::kBecameVisibleSent, m_Scene.GetVisibility(0));
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(visible, seen.m_Events);
    // Frame N+1: still seen, nothing new.
    SeeNodes({0, 1});
    // The first node's byte goes from 2 to 3 while seen, which sends nothing, and back to 2 here.
    // The second node's goes from 0 to 5 and then to 2.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(visible, seen.m_Events);
    // Frame N+2: unseen; told at its end.
    SeeNodes({1});
    EXPECT_EQ(visible, seen.m_Events);
    // The first node's byte is still exactly 2, so it is told and falls to 0. The second node was
    // seen again and stays at 2.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(both, seen.m_Events);
    EXPECT_EQ(visible, other.m_Events);
    // Frame N+3: unseen again, nothing more.
    m_Scene.EndFrameVisibility();
    EXPECT_EQ(both, seen.m_Events);
}

TEST_F(RendererSceneTest, SceneIntermediateRenderersAreOwnedAndCleared)
{
    IntermediateRendererList& list = m_Scene.GetSceneIntermediateRenderers();
    // Allocated under the label the scene was made with, because the list hands that label to
    // DeleteSelf when it clears. The layer is the argument, not the renderer's own.
    list.Add(VZ_NEW(TestRenderer, kMemRenderer)(kRendererIntermediate), 3, AABB(Vector3f(1, 0, 0), Vector3f(1, 1, 1)));
    list.Add(VZ_NEW(TestRenderer, kMemRenderer)(kRendererIntermediate), 4, AABB::zero);
    EXPECT_EQ(2, list.GetCullData().count);
    EXPECT_EQ(3u, list.GetCullData().nodes[0].layer);
    m_Scene.SetChangeGuard(true);
    EXPECT_TRUE(list.IsCounterRaised());
    m_Scene.SetChangeGuard(false);
    EXPECT_FALSE(list.IsCounterRaised());
    m_Scene.ClearSceneIntermediateRenderers();
    EXPECT_EQ(0, list.GetCount());
}

// Render-node preparation over a scene's dynamic nodes. A test may register preparers of its own:
// the tear-down puts back the table the test found (the start-up's preparers of the renderer
// classes), which the tests after it in the executable prepare with.
class PrepareRenderNodesTest : public JobSystemTest
{
protected:
    void SetUp() override
    {
        JobSystemTest::SetUp();
        // Read before a test can register anything, so each type's entry is the one in force when
        // the test began.
        for (uint32_t type = 0; type < kRendererTypeCount; ++type)
            m_FoundCallbacks[type] = GetRenderNodeCallbacks(type);
    }
    void TearDown() override
    {
        m_Queue.Clear(false);
        // Every type is put back, not just those a test changed, so a new test needs no clean-up
        // of its own.
        for (uint32_t type = 0; type < kRendererTypeCount; ++type)
        {
            const RenderNodeCallbacks& found = m_FoundCallbacks[type];
            RegisterRenderNodeCallbacks(type, found.mainThreadPrepare, found.jobPrepare, found.begin, found.end, found.extra);
        }
        JobSystemTest::TearDown();
    }
    void Build(int32_t count, RendererType (*typeOf)(int32_t))
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Renderers enter in order with no guard up, so renderer i has handle i and visible
            // index i. The tests build their expected order on that.
            m_Renderers.push_back(std::make_unique<TestRenderer>(typeOf(i), 0, &m_Scene));
            m_Renderers.back()->Enter();
            m_Visible.push_back(i);
        }
        // Taken only after the last renderer has entered, because adding nodes can reallocate the
        // arrays these pointers lead to.
        m_Lists[kNodeListDynamic] = {m_Scene.GetDynamicBounds(), m_Scene.GetDynamicNodes(), m_Scene.GetDynamicNodeCount()};
        m_Cull.m_CullingParameters.nodeLists = m_Lists;
        m_Cull.m_CullingParameters.nodeListCount = kFixedNodeListCount;
        m_Cull.AllocateSceneOutput(m_Lists, kFixedNodeListCount);
        // No cull runs: the output is allocated for the fixed lists and the dynamic one is filled
        // by hand with every node.
        IndexList& list = m_Cull.m_SceneCullOutput.visible[kNodeListDynamic];
        std::copy(m_Visible.begin(), m_Visible.end(), list.indices);
        list.size = int32_t(m_Visible.size());
    }
    // Renderers in node order.
    std::vector<const BaseRenderer*> Prepared() const
    {
        std::vector<const BaseRenderer*> renderers;
        for (int32_t i = 0; i < m_Queue.GetCount(); ++i)
            renderers.push_back(m_Queue.GetNode(i).renderer);
        return renderers;
    }

    RendererScene m_Scene{kMemRenderer};
    std::vector<std::unique_ptr<TestRenderer>> m_Renderers;
    std::vector<int32_t> m_Visible;
    RendererCullData m_Lists[kFixedNodeListCount];
    CullResults m_Cull;
    RenderNodeQueue m_Queue{kMemRenderer};
    RenderNodeCallbacks m_FoundCallbacks[kRendererTypeCount] = {};
};

TEST_F(PrepareRenderNodesTest, NothingVisibleLeavesTheQueueEmpty)
{
    Build(0, [](int32_t) { return culling_test::kPlainRendererType; });
    EXPECT_FALSE(PrepareRenderNodes(m_Cull, 3, m_Queue));
    EXPECT_EQ(0, m_Queue.GetCount());
}

TEST_F(PrepareRenderNodesTest, TypesWithoutPreparersAddThemselvesOnTheMainThreadInOrder)
{
    Build(300, [](int32_t) { return culling_test::kPlainRendererType; });
    m_Renderers[7]->m_Drop = true;
    // Marks the node the way a removal under the guard does, so the preparation has to pass it
    // over while it still sits in the visible list.
    m_Scene.GetNodes()[9].flags |= SceneNode::kDisabled;
    EXPECT_TRUE(PrepareRenderNodes(m_Cull, 3, m_Queue));
    std::vector<const BaseRenderer*> expected;
    for (int32_t i = 0; i < 300; ++i)
        if (i != 7 && i != 9)
            expected.push_back(m_Renderers[i].get());
    EXPECT_EQ(expected, Prepared());
}

// The line type prepares its nodes on jobs, except every tenth, which it defers.
void PrepareLinesOnJob(RenderNodeQueuePrepareThreadContext& job)
{
    // Stops at the first node of another type as well as at the end, so one call handles a single
    // run of line nodes.
    while (job.readPosition < job.readEnd && job.CurrentNode().renderer->GetRendererType() == kRendererLine)
    {
        if (job.visibleIndices[job.readPosition] % 10 == 0)
        {
            // Neither position is moved here: the loop relies on this call to step past the node,
            // and no slot is used up for it.
            RenderNodeQueuePrepareContext::DeferToMainThread(job);
            continue;
        }
        // The write position is the node's slot in the queue; it falls behind the read position by
        // one for each deferred node.
        const RenderNodeAddArgs args = {0, uint32_t(job.writePosition), &job.allocator, &job.context->lightProbes};
        job.CurrentNode().renderer->AddAsRenderNode(*job.context->queue, args);
        ++job.writePosition;
        ++job.readPosition;
    }
}

void PrepareLinesOnMainThread(RenderNodeQueuePrepareThreadContext& job)
{
    // Takes the whole range with no type check and no deferral, so each node read fills one slot.
    for (; job.readPosition < job.readEnd; ++job.readPosition, ++job.writePosition)
    {
        const RenderNodeAddArgs args = {0, uint32_t(job.writePosition), &job.allocator, &job.context->lightProbes};
        job.CurrentNode().renderer->AddAsRenderNode(*job.context->queue, args);
    }
}

TEST_F(PrepareRenderNodesTest, JobPreparedNodesComeFirstAndDeferredOnesFollowInJobOrder)
{
    RegisterRenderNodeCallbacks(kRendererLine, &PrepareLinesOnMainThread, &PrepareLinesOnJob, nullptr, nullptr, nullptr);
    // Types alternate in runs of 50: 0 to 49 are lines, 50 to 99 plain, and so on, which makes 500
    // of each and crosses between types many times.
    Build(1000, [](int32_t i) { return (i / 50) % 2 == 0 ? kRendererLine : culling_test::kPlainRendererType; });
    EXPECT_TRUE(PrepareRenderNodes(m_Cull, 3, m_Queue));
    std::vector<const BaseRenderer*> onJobs, deferred;
    // Of the 500 lines, the 50 with an index divisible by ten are deferred. So 450 nodes come
    // first, then 550 deferred ones, plain and line mixed in index order.
    for (int32_t i = 0; i < 1000; ++i)
        (m_Renderers[i]->GetRendererType() == kRendererLine && i % 10 != 0 ? onJobs : deferred).push_back(m_Renderers[i].get());
    onJobs.insert(onJobs.end(), deferred.begin(), deferred.end());
    EXPECT_EQ(onJobs, Prepared());
}

// After the tests above (one of them replaced the line type's preparers), the preparers the
// renderer classes registered at start-up are still there, the line type's its own again.
TEST_F(PrepareRenderNodesTest, TheStartUpPreparersOutliveTheTestsBefore)
{
    for (const RendererType type : {kRendererMesh, kRendererLine, kRendererTrail, kRendererSprite})
    {
        SCOPED_TRACE(int(type));
        const RenderNodeCallbacks callbacks = GetRenderNodeCallbacks(type);
        EXPECT_NE(nullptr, callbacks.mainThreadPrepare);
        EXPECT_NE(nullptr, callbacks.jobPrepare);
        // Had the replaced entry not been restored, the line type would fail here and in the next
        // check.
        EXPECT_NE(&PrepareLinesOnJob, callbacks.jobPrepare);
        EXPECT_NE(&PrepareLinesOnMainThread, callbacks.mainThreadPrepare);
    }
}
}

// Every scene hears every cull: a cull of another scene's nodes marks nothing here.
TEST_F(RendererSceneTest, ACullOfAnotherScenesNodesMarksNothing)
{
    Make().Enter();
    // Both scenes registered for the cull callback when constructed, so the call below reaches
    // both.
    RendererScene other(kMemRenderer);
    TestRenderer foreign(culling_test::kPlainRendererType, 0, &other);
    foreign.Enter();
    // Index 0 is a valid node in both scenes, so only the comparison of node arrays keeps this
    // scene's renderer from being marked.
    int32_t visibleIndex = 0;
    IndexList lists[2] = {IndexList(nullptr, 0, 0), IndexList(&visibleIndex, 1, 1)};
    CullingOutput output;
    output.visible = lists;
    output.listCount = 2;
    RendererCullData nodeLists[2];
    // The dynamic list's node pointer is what each scene compares with its own.
    nodeLists[kNodeListDynamic] = {other.GetDynamicBounds(), other.GetDynamicNodes(), other.GetDynamicNodeCount()};
    GlobalCallbacks::afterSceneCulling.Invoke(&output, nodeLists);
    EXPECT_TRUE(m_Renderers[0]->m_Events.empty());
    EXPECT_EQ(std::vector<std::string>{"OnBecameVisible"}, foreign.m_Events);
    foreign.Leave();
}

namespace
{
// An occlusion data scene table of the given entries, with no renderers of its own.
class FixtureOcclusionData : public OcclusionCullingDataTable
{
public:
    explicit FixtureOcclusionData(std::initializer_list<OcclusionSceneEntry> entries)
    {
        for (const OcclusionSceneEntry& entry : entries)
            m_Scenes.push_back(entry);
    }
    const dynamic_array<OcclusionSceneEntry>& GetOcclusionScenes() const override { return m_Scenes; }
    const dynamic_array<InstanceID>& GetStaticRendererIDs() const override { return m_Renderers; }

private:
    dynamic_array<OcclusionSceneEntry> m_Scenes{kMemRenderer};
    dynamic_array<InstanceID> m_Renderers{kMemRenderer};
};

OcclusionSceneEntry SceneEntry(int32_t first, int32_t count, uint32_t lastWord)
{
    OcclusionSceneEntry entry{first, count, 0, 0, GUID()};
    // The first three words are the same in each entry, so two entries differ in their GUID only
    // through the last word.
    entry.scene.data[0] = 0x11;
    entry.scene.data[1] = 0x22;
    entry.scene.data[2] = 0x33;
    entry.scene.data[3] = lastWord;
    return entry;
}
} // namespace

// A scene GUID matches an entry only in all four words: one differing in the last word alone is
// passed over, for a later exact match or for none.
TEST(OcclusionSceneTable, AnEntryIsFoundOnlyByAllFourGUIDWords)
{
    const GUID key = SceneEntry(0, 0, 7).scene;
    const FixtureOcclusionData differing{SceneEntry(0, 3, 8)};
    EXPECT_EQ(nullptr, FindOcclusionSceneEntry(differing, key));
    // The first entry differs and the other two both match; the result starts at renderer 3, not
    // 8, so the earlier match wins.
    const FixtureOcclusionData later{SceneEntry(0, 3, 8), SceneEntry(3, 5, 7), SceneEntry(8, 1, 7)};
    const OcclusionSceneEntry* found = FindOcclusionSceneEntry(later, key);
    ASSERT_NE(nullptr, found);
    EXPECT_EQ(3, found->firstRenderer);
    // The class has no default constructor, so the empty braces call the list constructor with no
    // entries.
    EXPECT_EQ(nullptr, FindOcclusionSceneEntry(FixtureOcclusionData{}, key));
}

// The renderer counts add up in 32 bits; an empty table sums to 0.
TEST(OcclusionSceneTable, RendererCountsSumOverEveryEntry)
{
    EXPECT_EQ(0u, SumOcclusionSceneRendererCounts(FixtureOcclusionData{}));
    // 3 and 6 add up to 9. The entries carry different GUIDs, which play no part in the sum.
    EXPECT_EQ(9u, SumOcclusionSceneRendererCounts(FixtureOcclusionData{SceneEntry(0, 3, 1), SceneEntry(3, 6, 2)}));
}

// With ManagerTable slot 20 empty the rebuild stops at once: the table is left as it was and
// only the dirty mark goes.
TEST_F(RendererSceneTest, WithoutOcclusionSettingsTheOcclusionRebuildDoesNothing)
{
    // The checks below hold only without settings, so the test stops here if some exist.
    ASSERT_EQ(nullptr, GetOcclusionCullingSettingsPtr());
    dynamic_array<InstanceID> table(kMemRenderer);
    // A marker value: were the table cleared or refilled despite the false result, it would be
    // gone.
    table.push_back(42);
    EXPECT_FALSE(BuildOcclusionRendererTable(table));
    ASSERT_EQ(1u, table.size());
    EXPECT_EQ(42, table[0]);
    m_Scene.MarkOcclusionDataDirty();
    // The scene clears its mark before it builds, so the mark goes even though the build does
    // nothing, and the scene's own table stays empty as it began.
    m_Scene.EndFrameVisibility();
    EXPECT_FALSE(m_Scene.IsOcclusionDataDirty());
    EXPECT_TRUE(m_Scene.GetOcclusionRendererIDs().empty());
}
