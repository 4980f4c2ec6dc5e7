// The draw step over render nodes whose callbacks record what they get: equal-state nodes go to
// the batch callback as one batch, a lone node to its single-draw callback under its matrix, a
// change of renderer kind or a failed pass breaks or drops the batch, and the break causes.
#include <gtest/gtest.h>
#include "Runtime/Camera/RenderLoops/BatchRenderer.h"
#include "Runtime/Camera/RenderLoops/RenderLoopTestSupport.h"
#include "Runtime/Camera/RenderNodeQueue.h"
#include "Runtime/Shaders/ShaderPassContext.h"

using namespace renderloop_test;

namespace
{
// Records like the ordinary callback, then prefixes that record, so a test can tell which callback
// received a batch.
void OtherBatch(const RenderNode* nodes, const RenderNodeBatch& batch, uint32_t channels)
{
    RecordBatch(nodes, batch, channels);
    Received().back() = "other " + Received().back();
}

// Member order matters: the batcher's constructor fetches the current graphics device, so m_Device
// and m_Scope come before it, as does the queue it refers to. It is built with dynamic batching on
// and instancing off, so these tests run without an instancing layout.
class BatchRendererTest : public testing::Test
{
protected:
    // The record list is shared between tests, so what an earlier one left must go first.
    void SetUp() override { Received().clear(); }
    // Empties the queue while the material and the slot its nodes point to still exist.
    void TearDown() override { m_Queue.Clear(false); }
    // count nodes of the shader's material along x.
    void AddNodes(int32_t count)
    {
        for (int32_t i = 0; i < count; ++i)
        {
            // Takes one material reference for each node appended.
            m_Material->AddRef();
            m_Queue.AppendNode() = MakeNode(&m_Slot, 1, Vector3f(float(i), 0, 0));
        }
    }
    // Node flags 1 carry no instancing bits, and the pass counts as a single pass.
    int32_t Apply(ShaderPass& pass) { return m_Batcher.ApplyShader(m_Context, *m_Material, m_Shader.Get(), pass, 0, 1, false, false, nullptr); }

    Device m_Device;
    DeviceScope m_Scope{m_Device};
    TestShader m_Shader{{{""}}};
    std::unique_ptr<SharedMaterialData, void (*)(SharedMaterialData*)> m_Material = MakeMaterial(m_Shader.Get(), 4);
    RenderNodeMaterial m_Slot{m_Material.get(), -1};
    RenderNodeQueue m_Queue{kMemRenderer};
    ShaderPassContext m_Context;
    BatchRenderer m_Batcher{nullptr, m_Queue, true, false, 0};
};
}

TEST_F(BatchRendererTest, EqualStateNodesDrawAsOneBatchAndALoneNodeThroughItsOwnCallback)
{
    AddNodes(4);
    // Bit 0 of 9 is set, which lets nodes of this pass batch; the value also reaches the callbacks
    // as the channels, seen as "ch 9".
    ASSERT_EQ(9, Apply(m_Shader.Pass(0)));
    for (uint32_t node = 0; node < 3; ++node)
        m_Batcher.Add(node, 0);
    EXPECT_TRUE(Received().empty()) << "nothing is drawn before the flush";
    m_Batcher.Flush();
    m_Batcher.Add(3, 0);
    // Drops the calls made so far, so that only the lone node's matrix is checked.
    m_Device.m_Calls.clear();
    m_Batcher.Flush();
    EXPECT_EQ((std::vector<std::string>{"batch 0,1,2", "draw 3 sub 0 ch 9"}), Received());
    // The lone node drew under its own matrix.
    EXPECT_EQ((std::vector<std::string>{"SetWorldMatrixAndType(3, 0)"}), m_Device.Calls("SetWorldMatrixAndType"));
    EXPECT_FALSE(m_Batcher.HasPending());
}

TEST_F(BatchRendererTest, AnotherRendererKindFlushesEvenWithTheSamePass)
{
    AddNodes(3);
    // Only the batch callback differs, which is enough for Add to flush nodes 0 and 1 before
    // taking node 2. Node 2 is then alone and goes to its single-draw callback, so OtherBatch is
    // not called yet.
    m_Queue.GetNode(2).batchedExecuteCallback = &OtherBatch;
    Apply(m_Shader.Pass(0));
    for (uint32_t node = 0; node < 3; ++node)
        m_Batcher.Add(node, 0);
    m_Batcher.Flush();
    EXPECT_EQ((std::vector<std::string>{"batch 0,1", "draw 2 sub 0 ch 9"}), Received());
    // Two of the other kind batch through their own callback.
    AddNodes(1);
    // Nodes 2 and 3 now share the other callback and form a pair. No new Apply is needed, as the
    // pass result stays valid across flushes.
    m_Queue.GetNode(3).batchedExecuteCallback = &OtherBatch;
    Received().clear();
    for (uint32_t node = 0; node < 4; ++node)
        m_Batcher.Add(node, 0);
    m_Batcher.Flush();
    EXPECT_EQ((std::vector<std::string>{"batch 0,1", "other batch 2,3"}), Received());
}

// A kind without a batch callback draws its batch node by node, each under its own matrix.
TEST_F(BatchRendererTest, AKindWithoutABatchCallbackDrawsItsNodesOneByOne)
{
    AddNodes(2);
    // Both nodes still collect as one batch, since their callbacks are equal; the split into
    // single draws happens in DrawPending, with a stride of one entry.
    for (uint32_t node = 0; node < 2; ++node)
        m_Queue.GetNode(node).batchedExecuteCallback = nullptr;
    Apply(m_Shader.Pass(0));
    m_Batcher.Add(0, 0);
    m_Batcher.Add(1, 0);
    m_Device.m_Calls.clear();
    m_Batcher.Flush();
    EXPECT_EQ((std::vector<std::string>{"draw 0 sub 0 ch 9", "draw 1 sub 0 ch 9"}), Received());
    EXPECT_EQ((std::vector<std::string>{"SetWorldMatrixAndType(0, 0)", "SetWorldMatrixAndType(1, 0)"}), m_Device.Calls("SetWorldMatrixAndType"));
}

TEST_F(BatchRendererTest, APassThatFailsToApplyDrawsNothingAndLeavesTheListEmpty)
{
    AddNodes(2);
    // A pass of this type yields -1, after which Add discards nodes instead of queuing them.
    ShaderPass grab(kShaderPassGrab);
    EXPECT_EQ(-1, Apply(grab));
    m_Batcher.Add(0, 0);
    m_Batcher.Add(1, 0);
    EXPECT_FALSE(m_Batcher.HasPending());
    m_Batcher.Flush();
    EXPECT_TRUE(Received().empty());
}

TEST_F(BatchRendererTest, NodesThatCannotBatchAreDrawnAlone)
{
    // Each case adds two nodes with equal state, so the result is either one batch of both or two
    // single draws. disableBatching is the shader's setting, and bit 0 of nodeFlags is the node's
    // own permission.
    struct Case
    {
        const char* name;
        int32_t disableBatching;
        uint8_t lodFadeMode;
        uint32_t nodeFlags;
        bool batched;
    };
    const Case cases[] = {
        {"batchable", 0, 0, 1, true},
        {"not dynamically batchable", 0, 0, 0, false},
        {"batching disabled", 1, 0, 1, false},
        {"disabled while LOD fading, not fading", 2, 0, 1, true},
        {"disabled while LOD fading, fading", 2, 2, 1, false},
    };
    AddNodes(2);
    for (const Case& c : cases)
    {
        Received().clear();
        // Set before Apply, because ApplyShader copies this value into the pass flags and Add
        // reads only that copy.
        m_Shader.Get()->GetShaderImpl()->batching = c.disableBatching;
        for (int32_t node = 0; node < 2; ++node)
        {
            m_Queue.GetNode(node).lodFadeFlags = c.lodFadeMode;
            m_Queue.GetNode(node).batchingFlags = c.nodeFlags;
        }
        Apply(m_Shader.Pass(0));
        m_Batcher.Add(0, 0);
        m_Batcher.Add(1, 0);
        m_Batcher.Flush();
        const std::vector<std::string> expected =
            c.batched ? std::vector<std::string>{"batch 0,1"} : std::vector<std::string>{"draw 0 sub 0 ch 9", "draw 1 sub 0 ch 9"};
        EXPECT_EQ(expected, Received()) << c.name;
    }
}

TEST_F(BatchRendererTest, BreakCausesNameTheBatchKeyAndThePropertySheet)
{
    AddNodes(3);
    m_Queue.GetNode(1).batchingKey = 7;
    // Bit 0 is clear, so the word is taken from the node itself, and shifting it down gives 0x10
    // as the value to compare.
    m_Queue.GetNode(2).customPropsInfo = 0x10u << 1;
    Apply(m_Shader.Pass(0));
    // The pending node supplies the batch key and property words the next three checks compare
    // against.
    m_Batcher.Add(0, 0);
    EXPECT_EQ(0, m_Batcher.BreakCause(m_Queue.GetNode(0), 0));
    // The key is tested before the properties, so a differing key is reported first.
    EXPECT_EQ(29, m_Batcher.BreakCause(m_Queue.GetNode(1), 0));
    // Another property sheet without an instancing layout.
    EXPECT_EQ(12, m_Batcher.BreakCause(m_Queue.GetNode(2), 0));
    m_Batcher.Flush();
}
