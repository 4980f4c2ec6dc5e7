#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/2D/SpriteTiling/SpriteTiling.h"

namespace
{
struct Tile
{
    float x0, y0, x1, y1; // positions of the bottom-left and top-right vertices
    float u0, v0, u1, v1;
};

class SpriteTilingTest : public SpriteTest
{
protected:
    // A one-unit sprite (100 pixels at 100 per unit) over the whole 4 x 4 texture.
    Sprite& Unit(const Vector4f& border, const Vector2f& pivot = Vector2f(0.5f, 0.5f))
    {
        Sprite& sprite = MakeSprite(&Make(4, 4, kTexFormatRGBA32), Rectf(0, 0, 100, 100), pivot);
        sprite.m_Border = border;
        sprite.GetRenderData().uvTransform = Vector4f(4, 2 + 4 * (pivot.x - 0.5f) * 1, 4, 2 + 4 * (pivot.y - 0.5f));
        return sprite;
    }
    // Generates into a fresh block and, when a job is asked for, runs its body here; the tiles.
    std::vector<Tile> Build(const Sprite& sprite, const Vector2f& size, int32_t drawMode, bool adaptive = false, float threshold = 0.5f)
    {
        SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
        mesh->Acquire();
        SpriteTilingJobData job;
        m_Result = SpriteTiling::Generate(mesh, size, drawMode, adaptive, sprite, job, threshold);
        if (m_Result == 1)
        {
            job.drawMode = drawMode;
            SpriteTiling::GenerateTilingGeometry(job);
            job.mesh->Release();
        }
        std::vector<Tile> tiles;
        const VertexData& vertices = mesh->m_VertexData;
        m_Indices = uint32_t(mesh->m_IndexBuffer.size() / 2);
        m_IndexValues.resize(m_Indices);
        std::memcpy(m_IndexValues.data(), mesh->m_IndexBuffer.data(), m_Indices * sizeof(uint16_t));
        for (uint32_t v = 0; v + 3 < vertices.GetVertexCount(); v += 4)
        {
            // Bottom-left and top-right corners: vertices 0 and 2 of a tile, 0 and 2 of the fallback quad.
            float a[5], b[5];
            std::memcpy(a, vertices.GetChannelPointer(kVertexAttrPosition, v), 12);
            std::memcpy(a + 3, vertices.GetChannelPointer(kVertexAttrTexCoord0, v), 8);
            std::memcpy(b, vertices.GetChannelPointer(kVertexAttrPosition, v + 2), 12);
            std::memcpy(b + 3, vertices.GetChannelPointer(kVertexAttrTexCoord0, v + 2), 8);
            tiles.push_back({a[0], a[1], b[0], b[1], a[3], a[4], b[3], b[4]});
        }
        m_Sections = SpriteTiling::ComputeTilingSections(sprite, size, Vector2f(-sprite.m_Pivot.x * size.x, -sprite.m_Pivot.y * size.y), m_Out);
        mesh->Release();
        return tiles;
    }

    int32_t m_Result = -1;
    uint32_t m_Indices = 0;
    std::vector<uint16_t> m_IndexValues;
    int32_t m_Sections = 0;
    SpriteTilingSection m_Out[9];
};

void ExpectTile(const Tile& tile, float x0, float x1, float u1)
{
    EXPECT_NEAR(x0, tile.x0, 1e-5f);
    EXPECT_NEAR(x1, tile.x1, 1e-5f);
    EXPECT_NEAR(0.0f, tile.u0, 1e-5f);
    EXPECT_NEAR(u1, tile.u1, 1e-5f);
}
}

TEST_F(SpriteTilingTest, SlicedSectionsStretchAndShrinkTheirBorders)
{
    // No border: the centre alone, one quad over the area around the pivot.
    const std::vector<Tile> plain = Build(Unit(Vector4f(0, 0, 0, 0)), Vector2f(2, 1), 1);
    EXPECT_EQ(1, m_Result);
    EXPECT_EQ(1, m_Sections);
    EXPECT_EQ(4, m_Out[0].index);
    ASSERT_EQ(1u, plain.size());
    EXPECT_EQ(6u, m_Indices);
    ExpectTile(plain[0], -1, 1, 1);
    EXPECT_NEAR(-0.5f, plain[0].y0, 1e-5f);

    // Borders 0.4 left and right over a width of 0.5: both shrink by 0.5 / 0.8 and the middle goes.
    const std::vector<Tile> shrunk = Build(Unit(Vector4f(40, 0, 40, 0)), Vector2f(0.5f, 1), 1);
    ASSERT_EQ(2u, shrunk.size());
    EXPECT_EQ(3, m_Out[0].index);
    EXPECT_EQ(5, m_Out[1].index);
    EXPECT_NEAR(0.25f, m_Out[0].destinationSize.x, 1e-6f);
    EXPECT_NEAR(0.4f, m_Out[1].sourceSize.x, 1e-6f);
    EXPECT_NEAR(0.6f, m_Out[1].sourceOffset.x, 1e-6f);
    EXPECT_NEAR(0.0f, shrunk[1].x0, 1e-5f);
    EXPECT_NEAR(0.25f, shrunk[1].x1, 1e-5f);
    // The right border shows the right 0.4 of the texture.
    EXPECT_NEAR(0.6f, shrunk[1].u0, 1e-5f);
    EXPECT_NEAR(1.0f, shrunk[1].u1, 1e-5f);
    // Likewise in y: the dropped middle row still takes its place in the source, so the top
    // border shows the top 0.4 of the texture.
    const std::vector<Tile> shrunkY = Build(Unit(Vector4f(0, 40, 0, 40)), Vector2f(1, 0.5f), 1);
    ASSERT_EQ(2u, shrunkY.size());
    EXPECT_EQ(7, m_Out[1].index);
    EXPECT_NEAR(0.6f, m_Out[1].sourceOffset.y, 1e-6f);
    EXPECT_NEAR(0.6f, shrunkY[1].v0, 1e-5f);
    EXPECT_NEAR(1.0f, shrunkY[1].v1, 1e-5f);

    // With pivot x 0 a negative width lays the area out from -2 to 0.
    const std::vector<Tile> mirrored = Build(Unit(Vector4f(0, 0, 0, 0), Vector2f(0, 0.5f)), Vector2f(-2, 1), 1);
    ASSERT_EQ(1u, mirrored.size());
    EXPECT_NEAR(-2.0f, mirrored[0].x0, 1e-5f);
    EXPECT_NEAR(0.0f, mirrored[0].x1, 1e-5f);
}

TEST_F(SpriteTilingTest, TiledSectionsRepeatContinuouslyOrAdaptively)
{
    Sprite& sprite = Unit(Vector4f(0, 0, 0, 0));
    // Ratio 2.5: two whole tiles and a last one half wide with half its u range.
    const std::vector<Tile> continuous = Build(sprite, Vector2f(2.5f, 1), 2);
    ASSERT_EQ(3u, continuous.size());
    ExpectTile(continuous[0], -1.25f, -0.25f, 1);
    ExpectTile(continuous[1], -0.25f, 0.75f, 1);
    ExpectTile(continuous[2], 0.75f, 1.25f, 0.5f);
    EXPECT_EQ(18u, m_Indices);
    // Each tile's two triangles: bottom-left, top-right, bottom-right and bottom-left, top-left, top-right.
    EXPECT_EQ((std::vector<uint16_t>{0, 2, 1, 0, 3, 2, 4, 6, 5, 4, 7, 6, 8, 10, 9, 8, 11, 10}), m_IndexValues);

    // Adaptive, threshold 0.5: 2.4 gives two tiles of 1.2, 2.6 gives three.
    const std::vector<Tile> two = Build(sprite, Vector2f(2.4f, 1), 2, true);
    ASSERT_EQ(2u, two.size());
    ExpectTile(two[0], -1.2f, 0.0f, 1);
    EXPECT_EQ(3u, Build(sprite, Vector2f(2.6f, 1), 2, true).size());
}

TEST_F(SpriteTilingTest, AnAreaTooLargeForSixteenBitIndicesFallsBackToOneQuad)
{
    Sprite& sprite = Unit(Vector4f(0, 0, 0, 0));
    ScopedLogCapture log;
    const std::vector<Tile> quad = Build(sprite, Vector2f(175, 100), 2);
    EXPECT_EQ(0, m_Result);
    EXPECT_EQ(std::vector<std::string>{"Cannot generate 9 slice most likely because the size is too big. Requires 70000 vertices and 105000 indices"},
              Messages(log));
    ASSERT_EQ(1u, quad.size());
    EXPECT_NEAR(-87.5f, quad[0].x0, 1e-4f);
    EXPECT_NEAR(87.5f, quad[0].x1, 1e-4f);
    EXPECT_NEAR(1.0f, quad[0].u1, 1e-5f);
    EXPECT_EQ(6u, m_Indices);
}

TEST_F(SpriteTilingTest, AScheduledJobFillsTheMeshAndReleasesItsReference)
{
    Sprite& sprite = Unit(Vector4f(20, 20, 20, 20));
    SharedMeshData* mesh = SharedMeshData::Create(kMemSprites);
    mesh->Acquire();
    SpriteTilingJobData job;
    ASSERT_EQ(1, SpriteTiling::Generate(mesh, Vector2f(3, 3), 1, false, sprite, job, 0.5f));
    EXPECT_EQ(9, job.sectionCount);
    InitializeJobSystem();
    JobFence fence;
    SpriteTiling::ScheduleJob(fence, 1, job);
    CompleteJobFenceIfSet(fence);
    StopJobSystemWorkers();
    ShutdownJobSystem();
    EXPECT_EQ(1, mesh->GetRefCount());
    ASSERT_EQ(1u, mesh->m_SubMeshes.size());
    EXPECT_EQ(54u, mesh->m_SubMeshes[0].indexCount);
    EXPECT_EQ(36u, mesh->m_SubMeshes[0].vertexCount);
    Vector3f last;
    std::memcpy(&last, mesh->m_VertexData.GetChannelPointer(kVertexAttrPosition, 34), sizeof(last));
    EXPECT_NEAR(1.5f, last.x, 1e-5f);
    EXPECT_NEAR(1.5f, last.y, 1e-5f);
    mesh->Release();
}
