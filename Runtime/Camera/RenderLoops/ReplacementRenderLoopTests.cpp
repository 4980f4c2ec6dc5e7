// The depth, replacement and motion-vector passes' own rules on the recording device: their job
// splits, the depth and replacement sort key and orders, the replacement subshader match, which
// objects draw motion vectors, and a depth pass over many nodes drawn in the jobs it splits into.
#include <gtest/gtest.h>
#include <list>
#include <set>
#include <string>
#include "Runtime/Camera/CameraTestSupport.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/RenderLoops/MotionVectorRenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoop.h"
#include "Runtime/Camera/RenderLoops/RenderLoopSort.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderLoops/ReplacementRenderLoop.h"
#include "Runtime/Jobs/Jobs.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace renderloop_test;

namespace
{
class PassRulesTest : public CameraTestBase
{
protected:
    void SetUp() override
    {
        CameraTestBase::SetUp();
        if (!JobSystemExists())
            InitializeJobSystem();
        Received().clear();
        m_Data = VZ_NEW(SharedRenderData, kMemRenderer)(kMemRenderer);
        m_Camera = &NewCamera();
    }
    void TearDown() override
    {
        m_Data->nodes.Clear(false);
        m_Data->Release();
        CameraTestBase::TearDown();
    }
    RenderNode& AddNode(const std::vector<RenderNodeMaterial>& slots, float z = 5.0f)
    {
        std::vector<RenderNodeMaterial>& kept = m_Slots.emplace_back(slots);
        for (RenderNodeMaterial& slot : kept)
            slot.sharedData->AddRef();
        RenderNode& node = m_Data->nodes.AppendNode();
        node = MakeNode(kept.data(), int32_t(kept.size()), Vector3f(0, 0, z));
        return node;
    }
    int32_t CountGroups(const char* name) const
    {
        return int32_t(m_Device.Calls(std::string("PushDebugGroup(") + name + ")").size());
    }

    Device m_Device;
    DeviceScope m_Scope{m_Device};
    ShaderPassContext m_Context;
    SharedRenderData* m_Data = nullptr;
    Camera* m_Camera = nullptr;
    std::list<std::vector<RenderNodeMaterial>> m_Slots;
};

RenderNode ZeroNode()
{
    RenderNode node;
    std::memset(static_cast<void*>(&node), 0, sizeof(node));
    node.worldMatrix = node.prevWorldMatrix = kMatrix4x4Identity;
    return node;
}
}

// Jobs: the smaller of the device's count and items / 256 + 1, each of items / count, the last
// taking the rest.
TEST(DepthAndReplacementPasses, JobsFollowTheDeviceAndOnePerTwoHundredFiftySixItems)
{
    struct Case
    {
        int32_t items, deviceJobs, jobs, perJob;
    };
    for (const Case& c : {Case{100, 4, 1, 100}, Case{255, 4, 1, 255}, Case{256, 4, 2, 128}, Case{1000, 2, 2, 500}, Case{1001, 8, 4, 250},
                          Case{5000, 1, 1, 5000}})
    {
        const PassJobSplit split = SplitPassJobs(c.items, c.deviceJobs);
        EXPECT_EQ(c.jobs, split.jobCount) << c.items << " items, " << c.deviceJobs << " device jobs";
        EXPECT_EQ(c.perJob, split.itemsPerJob) << c.items << " items, " << c.deviceJobs << " device jobs";
    }
}

// Motion-vector jobs hold at least 128 items: 127 items with 4 workers make one job, 1000 make
// jobs of 251 (four of them).
TEST(MotionVectorPass, JobsHoldAtLeastOneHundredTwentyEightItems)
{
    const MotionVectorJobSplit small = SplitMotionVectorJobs(127, 4);
    EXPECT_EQ(1, small.jobCount);
    const MotionVectorJobSplit large = SplitMotionVectorJobs(1000, 4);
    EXPECT_EQ(251, large.itemsPerJob);
    EXPECT_EQ(4, large.jobCount);
    EXPECT_EQ(1, SplitMotionVectorJobs(10, 0).jobCount) << "no workers count as one";
}

// The key from high to low bits: subshader, static-batch geometry (all ones unbatched), the depth's
// top ten bits, material instance-ID bits 1-8, first static sub-mesh, geometry key.
TEST(DepthAndReplacementPasses, TheSortKeyPacksItsFieldsFromHighToLowBits)
{
    RenderNode node = ZeroNode();
    node.geometryBatchID = 0x12345;
    EXPECT_EQ((uint64_t(3) << 56) | (uint64_t(0x3FFF) << 42) | (uint64_t(0xFE) << 32) | (uint64_t(0x55) << 24) | 0x2345u,
              MakeReplacementSortKey(node, 3, 1.0f, 0xAA));
    node.staticBatchSubMeshCount = 2;
    node.staticBatchFirstSubMesh = 0x107;
    const uint64_t key = MakeReplacementSortKey(node, 0x101, -2.0f, 0x201);
    EXPECT_EQ(uint64_t(1), key >> 56) << "the subshader's low 8 bits";
    EXPECT_EQ(uint64_t(0x2345 & 0x3FFF), (key >> 42) & 0x3FFF);
    EXPECT_EQ(uint64_t(0xC0000000u >> 22), (key >> 32) & 0x3FF) << "the sign and exponent of -2";
    EXPECT_EQ(uint64_t(0x00), (key >> 24) & 0xFF);
    EXPECT_EQ(uint64_t(0x07), (key >> 16) & 0xFF);
}

TEST(DepthAndReplacementPasses, DepthItemsSortByKeyThenSlotAndReplacementItemsBySortingValueFirst)
{
    ReplacementPassItem a{}, b{};
    a.sortKey = b.sortKey = 5;
    a.materialSlot = 1;
    b.materialSlot = 0;
    EXPECT_TRUE(DepthPassItemLess()(b, a));
    a.sortKey = 4;
    EXPECT_TRUE(DepthPassItemLess()(a, b));
    // Replacement: the sorting value before the key, the larger canvas batch order first.
    a.sortingValue = 2;
    b.sortingValue = 1;
    EXPECT_TRUE(ReplacementPassItemLess()(b, a));
    a.sortingValue = b.sortingValue;
    a.sortKey = b.sortKey;
    a.canvasBatchOrder = 7;
    b.canvasBatchOrder = 3;
    EXPECT_TRUE(ReplacementPassItemLess()(a, b));
}

TEST_F(PassRulesTest, TheReplacementSubshaderIsMatchedByTheMaterialsTagThenTheShaders)
{
    TestShader object({{""}, {""}});
    TestShader replacement({{""}, {""}, {""}});
    const int32_t renderType = GetShaderTagIDs().renderType;
    const int32_t opaque = GetShaderTagID("Opaque"), cutout = GetShaderTagID("TransparentCutout");
    object.Get()->GetShaderImpl()->subShaders[0]->m_Tags = {{renderType, opaque}};
    replacement.Get()->GetShaderImpl()->subShaders[1]->m_Tags = {{renderType, cutout}};
    replacement.Get()->GetShaderImpl()->subShaders[2]->m_Tags = {{renderType, opaque}};
    auto material = MakeMaterial(object.Get(), 2);
    EXPECT_EQ(object.Get()->GetActiveSubShaderIndex(), FindReplacementSubshader(*object.Get(), {nullptr, renderType}, *material));
    EXPECT_EQ(0, FindReplacementSubshader(*object.Get(), {replacement.Get(), 0}, *material)) << "no tag: the first subshader";
    EXPECT_EQ(2, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "the shader's value";
    material->tags = {{renderType, cutout}};
    EXPECT_EQ(1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "the material's override";
    material->tags = {{renderType, GetShaderTagID("Background")}};
    EXPECT_EQ(-1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "no subshader of that value";
    material->tags.clear();
    object.Get()->GetShaderImpl()->subShaders[0]->m_Tags.clear();
    EXPECT_EQ(-1, FindReplacementSubshader(*object.Get(), {replacement.Get(), renderType}, *material)) << "no value at all";
}

// Mode 0 never; the renderer's own last positions always; a move of this frame by more than
// 1e-5 in an element; else only with an own motion pass or mode 2.
TEST(MotionVectorPass, ObjectsDrawWhenTheyMovedThisFrameOrCannotBeLeftOut)
{
    const uint32_t frame = 7;
    struct Case
    {
        const char* name;
        uint32_t mode;
        uint32_t stamp;
        float move;
        bool ownLastPositions;
        bool ownPass;
        bool draws;
    };
    const Case cases[] = {
        {"mode 0, moved", 0, frame, 1.0f, false, true, false},
        {"mode 1, still", 1, frame, 0.0f, false, false, false},
        {"mode 1, moved this frame", 1, frame, 1.0f, false, false, true},
        {"mode 1, moved below 1e-5", 1, frame, 5e-6f, false, false, false},
        {"mode 1, moved in an older frame", 1, frame - 1, 1.0f, false, false, false},
        {"mode 1, its own last positions", 1, frame - 1, 0.0f, true, false, true},
        {"mode 1, still, its own motion pass", 1, frame, 0.0f, false, true, true},
        {"mode 2, still", 2, frame, 0.0f, false, false, true},
    };
    for (const Case& c : cases)
    {
        RenderNode node = ZeroNode();
        node.flags = (c.mode << kRendererMotionVectorsShift) | (c.ownLastPositions ? 1u << 9 : 0u);
        node.lastMovedFrame = c.stamp;
        node.worldMatrix.Get(0, 3) = c.move;
        EXPECT_EQ(c.draws, ObjectWantsMotionVectors(node, frame, c.ownPass)) << c.name;
    }
}

// A depth pass over 1000 nodes on a device that asks for 8 jobs draws in 4 render jobs; shadows-
// only nodes, queues above 2500 and shaders without a shadow caster are left out.
TEST_F(PassRulesTest, ADepthPassDrawsItsItemsInTheJobsItSplitsInto)
{
    TestShader caster(std::vector<std::vector<const char*>>{{"", "SHADOWCASTER"}});
    TestShader none({{""}});
    auto casting = MakeMaterial(caster.Get(), 2);
    auto plain = MakeMaterial(none.Get(), 4);
    std::vector<RenderNodeMaterial> opaque = {{casting.get(), -1}}, transparent = {{casting.get(), 2501}}, noCaster = {{plain.get(), -1}};
    for (int32_t i = 0; i < 1000; ++i)
        AddNode(opaque, 2.0f + 0.01f * float(i));
    AddNode(transparent);
    AddNode(noCaster);
    AddNode(opaque).flags |= 3u << 6;
    m_Device.m_RenderJobs = 8;
    m_Device.m_Calls.clear();
    RenderDepthPass(*m_Camera, *m_Data, ReplacementShaderInfo(), 0, m_Context);
    EXPECT_EQ(4, CountGroups("DepthPass.Job"));
    // The node indices of the draws ("draw n sub ..." alone, "batch a,b,..." together).
    std::set<int32_t> drawn;
    for (const std::string& entry : Received())
    {
        const size_t space = entry.find(' ');
        const std::string nodes = entry.substr(space + 1, entry.rfind(" sub") == std::string::npos ? std::string::npos : entry.find(" sub") - space - 1);
        size_t start = 0;
        while (start < nodes.size())
        {
            const size_t comma = nodes.find(',', start);
            drawn.insert(std::stoi(nodes.substr(start, comma - start)));
            start = comma == std::string::npos ? nodes.size() : comma + 1;
        }
    }
    EXPECT_EQ(1000u, drawn.size());
    EXPECT_EQ(0, *drawn.begin());
    EXPECT_EQ(999, *drawn.rbegin());
    EXPECT_EQ(1, m_Data->GetRefCount()) << "the pass let the render data go";
}

// Over a list the passes draw the listed objects only: the depth pass of the camera's
// transparent list draws none of it (queues above 2500), the replacement pass all of it.
TEST_F(PassRulesTest, TheListFormsDrawTheListedObjectsOnly)
{
    TestShader caster(std::vector<std::vector<const char*>>{{"", "SHADOWCASTER"}});
    auto material = MakeMaterial(caster.Get(), 2);
    std::vector<RenderNodeMaterial> opaque = {{material.get(), -1}}, transparent = {{material.get(), 3000}};
    AddNode(opaque, 2.0f);
    AddNode(transparent, 3.0f);
    AddNode(transparent, 4.0f);
    RenderLoop& loop = m_Camera->GetRenderLoop();
    RenderLoopContext& context = *CreateRenderLoopContext(*m_Camera, *m_Data, m_Context, loop);
    SetupSortData(context, false);
    BuildRenderObjectLists(context);
    ASSERT_EQ(2u, context.transparentObjects.size());
    RenderDepthPassForList(*m_Camera, context.transparentObjects, *m_Data, ReplacementShaderInfo(), 0, m_Context);
    EXPECT_TRUE(Received().empty());
    RenderDepthPassForList(*m_Camera, context.opaqueObjects, *m_Data, ReplacementShaderInfo(), kDepthPassNoDynamicBatching, m_Context);
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9"}), Received());
    Received().clear();
    RenderReplacementPassForList(*m_Camera, context.transparentObjects, *m_Data, caster.Get(), "", m_Context);
    // Both passes of the first subshader (no tag) for each listed object.
    EXPECT_EQ(4u, Received().size());
    for (const std::string& entry : Received())
        EXPECT_EQ(std::string::npos, entry.find("draw 0 ")) << entry;
    ReleaseRenderLoopContext(loop);
}
