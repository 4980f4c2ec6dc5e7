#include "Modules/UI/BatchGenerator.h"

#include <gtest/gtest.h>
#include <cmath>
#include <limits>
#include <vector>
#include "Modules/UI/UIStructs.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Testing/TestConsoleCapture.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

using namespace UI;

namespace
{
// A visible, coplanar image over the rectangle with four vertices and six indices.
UIInstruction Image(float x0, float y0, float x1, float y1, int32_t material, uint32_t texture)
{
    UIInstruction instruction = {};
    instruction.materialID = material;
    instruction.textureID = texture;
    instruction.subMesh.vertexCount = 4;
    instruction.subMesh.indexCount = 6;
    instruction.transform = kMatrix4x4Identity;
    instruction.rectMin = Vector4f(x0, y0, -x1, -y1);
    instruction.rectMax = Vector4f(x1, y1, -x0, -y0);
    instruction.canvasBounds = MinMaxAABB(Vector3f(x0, y0, 0), Vector3f(x1, y1, 0));
    instruction.color = Vector4f(1, 1, 1, 1);
    instruction.inheritedAlpha = 1;
    instruction.isCoplanar = 1;
    instruction.visible = 1;
    return instruction;
}

class BatchGeneratorTest : public testing::Test
{
protected:
    void TearDown() override { m_Data.Release(); }

    // Sorts (cells of 100) and batches the instructions, numbered in order; the sorted materials.
    std::vector<int32_t> Run(std::vector<UIInstruction> instructions)
    {
        for (size_t i = 0; i < instructions.size(); ++i)
            instructions[i].index = int32_t(i);
        m_Sorted.assign(instructions.size(), UIInstruction());
        m_Items.assign(instructions.size(), CanvasDrawItem());
        SortUIInstructions(instructions.data(), int32_t(instructions.size()), m_Sorted.data(), 100);
        m_Data.batches.clear();
        m_Data.subBatchesInUse = 0;
        GenerateCanvasBatches(m_Data, m_Sorted.data(), m_Items.data(), int32_t(m_Sorted.size()));
        std::vector<int32_t> order;
        for (const UIInstruction& instruction : m_Sorted)
            order.push_back(instruction.index);
        return order;
    }
    Vector4f SheetVector(int32_t subBatch, const char* name) const
    {
        const ShaderPropertySheet& sheet = *m_Data.subBatches[size_t(subBatch)].properties;
        return sheet.GetVectorByIndex(sheet.FindPropertyIndex(FastPropertyName(name).index, kShaderPropertyVector));
    }

    CanvasBatchData m_Data;
    std::vector<UIInstruction> m_Sorted;
    std::vector<CanvasDrawItem> m_Items;
};

TEST_F(BatchGeneratorTest, OverlapKeepsOrderUnlessTheDrawsCouldShareABatch)
{
    // Same material, texture and clip: one depth, one sub-batch.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), Run({Image(0, 0, 50, 50, 7, 3), Image(25, 25, 75, 75, 7, 3)}));
    EXPECT_EQ(1u, m_Data.batches.size());
    EXPECT_EQ(1, m_Data.subBatchesInUse);
    EXPECT_EQ(8u, m_Data.subBatches[0].range.vertexCount);
    EXPECT_EQ(12u, m_Data.subBatches[0].range.indexCount);

    // Another texture: the later one draws after, though its texture ID is smaller.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), Run({Image(0, 0, 50, 50, 7, 5), Image(25, 25, 75, 75, 7, 3)}));
    EXPECT_EQ(2, m_Data.subBatchesInUse);
    EXPECT_EQ(4u, m_Data.subBatches[1].range.baseVertex);
    EXPECT_EQ(12u, m_Data.subBatches[1].range.firstIndexByte);

    // A third draw of another material, apart from both: at their shared depth its larger
    // material sorts it after the second, which a depth of its own would have put last.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Run({Image(0, 0, 50, 50, 7, 3), Image(25, 25, 75, 75, 7, 3), Image(300, 300, 350, 350, 9, 3)}));
    EXPECT_EQ(2u, m_Data.batches.size());
    EXPECT_EQ(2, m_Data.subBatchesInUse);

    // Overlapping with another material: hierarchy order.
    EXPECT_EQ((std::vector<int32_t>{0, 1}), Run({Image(0, 0, 50, 50, 9, 3), Image(49, 0, 100, 50, 2, 3)}));
}

// The second draw (material 2) against a first of material 9 over (20, 20)-(40, 40), all in one
// grid cell: apart, or only touching on any side, they share a depth and the smaller material
// draws first; at one depth the material decides before the texture.
TEST_F(BatchGeneratorTest, ApartDrawsShareADepthAndSortByMaterialThenTexture)
{
    const struct
    {
        const char* name;
        float x0, y0, x1, y1;
        uint32_t texture;
        std::vector<int32_t> order;
    } cases[] = {
        {"far apart", 300, 300, 350, 350, 3, {1, 0}},
        {"touching on the right", 40, 20, 60, 40, 3, {1, 0}},
        {"touching on the left", 0, 20, 20, 40, 3, {1, 0}},
        {"touching above", 20, 40, 40, 60, 3, {1, 0}},
        {"touching below", 20, 0, 40, 20, 3, {1, 0}},
        {"overlapping by one: hierarchy order", 39, 20, 60, 40, 3, {0, 1}},
        {"apart, with the larger texture", 0, 0, 10, 10, 5, {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.order, Run({Image(20, 20, 40, 40, 9, 3), Image(c.x0, c.y0, c.x1, c.y1, 2, c.texture)}));
        ASSERT_EQ(2u, m_Data.batches.size());
        EXPECT_EQ(c.order[0] == 1 ? 2 : 9, m_Data.batches[0].materialID);
    }
}

TEST_F(BatchGeneratorTest, BarriersKeepTheirPlaceAndNestedCanvasesBatchAlone)
{
    UIInstruction tilted = Image(0, 0, 10, 10, 1, 3);
    tilted.isCoplanar = 0;
    UIInstruction nested = Image(0, 0, 10, 10, 0, 0);
    nested.isNestedCanvas = 1;
    // Materials 5 and 4 after the barrier would sort before material 9 without it.
    EXPECT_EQ((std::vector<int32_t>{0, 1, 3, 2}),
              Run({Image(0, 0, 10, 10, 9, 3), tilted, Image(500, 500, 510, 510, 5, 3), Image(0, 0, 10, 10, 4, 3)}));
    EXPECT_EQ((std::vector<int32_t>{0, 1, 2}), Run({Image(0, 0, 10, 10, 1, 3), nested, Image(500, 500, 510, 510, 1, 3)}));
    ASSERT_EQ(3u, m_Data.batches.size());
    EXPECT_EQ(1, m_Data.batches[1].isNestedCanvas);
    EXPECT_EQ(0, m_Data.batches[1].subBatchCount);
    EXPECT_EQ(0, m_Items[1].valid);
    EXPECT_EQ(1, m_Items[2].valid);
    EXPECT_EQ(4u, m_Items[2].subBatchBaseVertex);
}

TEST_F(BatchGeneratorTest, InvisibleDrawsKeepTheirPlaceAndLargeOnesSplit)
{
    UIInstruction hidden = Image(0, 0, 10, 10, 1, 3);
    hidden.visible = 0;
    Run({Image(0, 0, 10, 10, 1, 3), hidden, Image(5, 5, 20, 20, 1, 3)});
    EXPECT_EQ(1, m_Data.subBatchesInUse);
    EXPECT_EQ(0, m_Items[1].valid);
    EXPECT_EQ(8u, m_Data.subBatches[0].range.vertexCount);

    UIInstruction big = Image(0, 0, 10, 10, 1, 3);
    big.subMesh.vertexCount = 40000;
    Run({big, big});
    ASSERT_EQ(1u, m_Data.batches.size());
    EXPECT_EQ(2, m_Data.batches[0].subBatchCount);
    EXPECT_EQ(40000u, m_Data.subBatches[1].range.baseVertex);
    EXPECT_EQ(40000u, m_Items[1].subBatchBaseVertex);
}

TEST_F(BatchGeneratorTest, AnOversizedDrawIsSkippedWithAWarningAndTheWalkGoesOn)
{
    SharedMeshData* snapshot = SharedMeshData::Create(kMemDefault);
    snapshot->Acquire();
    UIInstruction huge = Image(0, 0, 10, 10, 1, 3);
    huge.subMesh.vertexCount = 70000;
    huge.meshSnapshot = snapshot;
    TestConsoleCapture console;
    Run({huge, Image(0, 0, 10, 10, 1, 3)});
    EXPECT_EQ(1, snapshot->GetRefCount());
    EXPECT_EQ(0, m_Items[0].valid);
    EXPECT_EQ(1, m_Items[1].valid);
    EXPECT_EQ(4u, m_Data.subBatches[0].range.vertexCount);
    EXPECT_NE(std::string::npos, console.GetText().find("70000 vertices"));
    snapshot->Release();
}

TEST_F(BatchGeneratorTest, ClipRectanglesShareWithinOneMillionth)
{
    const struct
    {
        float shift;
        int32_t subBatches;
        UIBatchBreakReason reason;
    } cases[] = {{0.0f, 1, kBatchBreakNone},
                 {0.5e-6f, 1, kBatchBreakNone},
                 {1e-3f, 2, kBatchBreakClipRect},
                 {std::numeric_limits<float>::quiet_NaN(), 2, kBatchBreakClipRect}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.shift);
        UIInstruction a = Image(0, 0, 10, 10, 1, 3), b = Image(0, 0, 10, 10, 1, 3);
        a.clipEnabled = b.clipEnabled = 1;
        a.clipRect = Vector4f(10, 10, 100, 100);
        b.clipRect = Vector4f(10, 10 + c.shift, 100, 100);
        EXPECT_EQ(c.reason, GetBatchBreakReason(a, b));
        Run({a, b});
        EXPECT_EQ(c.subBatches, m_Data.subBatchesInUse);
    }
    UIInstruction a = Image(0, 0, 10, 10, 1, 3), b = a;
    b.clipEnabled = 1;
    EXPECT_EQ(kBatchBreakClipEnabled, GetBatchBreakReason(a, b));
    b = a;
    b.textureIsAlphaOnly = 1;
    EXPECT_EQ(kBatchBreakAlphaOnly, GetBatchBreakReason(a, b));
    EXPECT_EQ(kBatchBreakNone, GetBatchBreakReason(b, b));
}

TEST_F(BatchGeneratorTest, SubBatchSheetsCarryTheShaderValues)
{
    UIInstruction alphaOnly = Image(0, 0, 10, 10, 1, 3);
    alphaOnly.textureIsAlphaOnly = 1;
    alphaOnly.texelSize = Vector4f(0.5f, 0.25f, 2, 4);
    UIInstruction clipped = Image(0, 0, 10, 10, 1, 4);
    clipped.clipEnabled = 1;
    clipped.clipRect = Vector4f(1, 2, 30, 40);
    Run({alphaOnly, clipped});
    ASSERT_EQ(2, m_Data.subBatchesInUse);
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(Vector4f(1, 1, 1, 0), SheetVector(0, "_TextureSampleAdd"));
    EXPECT_EQ(Vector4f(0.5f, 0.25f, 2, 4), SheetVector(0, "_MainTex_TexelSize"));
    EXPECT_EQ(Vector4f(-inf, -inf, inf, inf), SheetVector(0, "_ClipRect"));
    EXPECT_EQ(Vector4f(0, 0, 0, 0), SheetVector(1, "_TextureSampleAdd"));
    EXPECT_EQ(Vector4f(1, 2, 31, 42), SheetVector(1, "_ClipRect"));
    const ShaderPropertySheet& sheet = *m_Data.subBatches[0].properties;
    EXPECT_EQ(0.0f, sheet.GetFloatByIndex(sheet.FindPropertyIndex(FastPropertyName("_UseClipRect").index, kShaderPropertyFloat)));
    EXPECT_EQ(3, sheet.GetTextureByIndex(sheet.FindPropertyIndex(FastPropertyName("_MainTex").index, kShaderPropertyTexture)).textureID);

    // A sheet a renderer still holds is replaced, one held by the batch data alone reused.
    ShaderPropertySheet* held = m_Data.subBatches[0].properties;
    ShaderPropertySheet* unheld = m_Data.subBatches[1].properties;
    held->AddRef();
    Run({alphaOnly, clipped});
    EXPECT_NE(held, m_Data.subBatches[0].properties);
    EXPECT_EQ(unheld, m_Data.subBatches[1].properties);
    EXPECT_EQ(1, held->GetRefCount());
    held->Release();
}

TEST_F(BatchGeneratorTest, ItemColoursAreLinearisedInTheLinearColourSpace)
{
    UIInstruction grey = Image(0, 0, 10, 10, 1, 3);
    grey.color = Vector4f(0.5f, 0.5f, 0.5f, 0.5f);
    grey.inheritedAlpha = 0.5f;
    Run({grey});
    EXPECT_EQ(Vector4f(0.5f, 0.5f, 0.5f, 0.25f), m_Items[0].color);
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    Run({grey});
    SetActiveColorSpaceQuery(&GetActiveColorSpace);
    EXPECT_NEAR(0.214f, m_Items[0].color.x, 1e-3f);
    EXPECT_NEAR(0.214f, m_Items[0].color.z, 1e-3f);
    EXPECT_EQ(0.25f, m_Items[0].color.w);
    EXPECT_EQ(MinMaxAABB(Vector3f(0, 0, 0), Vector3f(10, 10, 0)).m_Max, m_Data.bounds.m_Max);
}
}

// Rectangles far beyond the grid's window of cells (a scene file's damaged sizes reach 1e20, whose
// cell numbers leave the range of an int; a NaN side): the sort covers a bounded number of cells
// and ends, and gives the order the overlaps give. Two draws of other materials keep their order
// where they overlap, and share a depth (the smaller material first) where they do not.
TEST_F(BatchGeneratorTest, RectanglesBeyondTheGridWindowSortAsTheirOverlapsSay)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct
    {
        const char* name;
        UIInstruction first, second;
        std::vector<int32_t> order;
    } cases[] = {
        {"a huge one over a small one", Image(-1.45e20f, -1e20f, 1e20f, 1e20f, 9, 3), Image(0, 0, 50, 50, 2, 3), {0, 1}},
        {"a small one under a huge one", Image(0, 0, 50, 50, 9, 3), Image(-1e30f, -1e30f, 1e30f, 1e30f, 2, 3), {0, 1}},
        {"overlapping far out", Image(1e6f, 1e6f, 1e6f + 50, 1e6f + 50, 9, 3), Image(1e6f + 25, 1e6f + 25, 1e6f + 75, 1e6f + 75, 2, 3), {0, 1}},
        {"apart far out", Image(1e6f, 1e6f, 1e6f + 50, 1e6f + 50, 9, 3), Image(2e6f, 2e6f, 2e6f + 50, 2e6f + 50, 2, 3), {1, 0}},
        {"apart, both huge", Image(1e19f, 0, 2e19f, 50, 9, 3), Image(-2e19f, 0, -1e19f, 50, 2, 3), {1, 0}},
        {"a NaN side", Image(nan, 0, 50, 50, 9, 3), Image(0, 0, 50, 50, 2, 3), {1, 0}},
        // On a cell's edge a rectangle of no height (or width) covers no cell, also where the
        // window's edge cells would take it: the one it crosses does not push it up.
        {"no height on a cell edge far out", Image(0, 4990, 50, 5010, 9, 3), Image(0, 5000, 50, 5000, 2, 3), {1, 0}},
        {"no width on a cell edge far out", Image(-5010, 0, -4990, 50, 9, 3), Image(-5000, 0, -5000, 50, 2, 3), {1, 0}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.order, Run({c.first, c.second}));
    }
}
