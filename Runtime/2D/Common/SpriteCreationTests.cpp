#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/Common/SpriteTestSupport.h"
#include "Runtime/Math/Color.h"

namespace
{
class SpriteCreationTest : public SpriteTest
{
protected:
    // A readable texture, opaque inside the disc of the given radius around its centre.
    Texture2D& Disc(int32_t width, int32_t height, float radius)
    {
        Texture2D& texture = Make(width, height, kTexFormatRGBA32);
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height), ColorRGBA32(0, 0, 0, 0));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
            {
                const float dx = x + 0.5f - width / 2.0f, dy = y + 0.5f - height / 2.0f;
                if (dx * dx + dy * dy < radius * radius)
                    pixels[size_t(x) + size_t(y) * size_t(width)].a = 255;
            }
        EXPECT_TRUE(texture.SetPixels32(pixels.data(), int32_t(pixels.size()), 0));
        return texture;
    }
    Sprite& Create(Texture2D* texture, const Rectf& rect, const Vector2f& pivot, float pixelsPerUnit, int32_t meshType,
                   const SpriteOutlinePaths* physicsShape = nullptr, bool fallbackShape = false)
    {
        Sprite* sprite = Sprite::NewSprite(kAwakeFromLoadCreatedOrInstantiated);
        m_Sprites.push_back(sprite);
        sprite->Initialize(
            texture, rect, pivot, 0, meshType, Vector4f(0, 0, 0, 0), false, pixelsPerUnit, -1.0f, nullptr, physicsShape, fallbackShape, nullptr);
        return *sprite;
    }
    static uint32_t VertexCount(const Sprite& sprite) { return sprite.GetRenderData().GetMeshData().m_VertexData.GetVertexCount(); }
};

SpriteOutlinePaths Paths(std::initializer_list<std::vector<Vector2f>> paths)
{
    SpriteOutlinePaths result(kMemDynamicArray);
    for (const std::vector<Vector2f>& points : paths)
    {
        dynamic_array<Vector2f> path(kMemDynamicArray);
        for (const Vector2f& p : points)
            path.push_back(p);
        result.push_back(path);
    }
    return result;
}
}

// A tight request below 32 pixels in one side without an outline keeps the full rectangle but
// records mesh type 1; a large enough one traces the disc into more than four vertices and covers
// less than its rectangle; an unreadable texture gives the full rectangle and no generated shape.
TEST_F(SpriteCreationTest, TheMeshIsTightOnlyForLargeEnoughRectanglesOfReadableTextures)
{
    Texture2D& texture = Disc(64, 64, 24);
    Sprite& narrow = Create(&texture, Rectf(0, 0, 31, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshTight);
    EXPECT_EQ(4u, VertexCount(narrow));
    EXPECT_NE(0u, narrow.GetRenderData().settingsRaw & kSpriteMeshTight);
    EXPECT_EQ(Rectf(0, 0, 31, 64), narrow.GetRenderData().textureRect);

    Sprite& full = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshFullRect);
    EXPECT_EQ(4u, VertexCount(full));
    EXPECT_EQ(0u, full.GetRenderData().settingsRaw & kSpriteMeshTight);

    Sprite& tight = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshTight);
    EXPECT_GT(VertexCount(tight), 4u);
    EXPECT_NE(0u, tight.GetRenderData().settingsRaw & kSpriteMeshTight);
    const Rectf& covered = tight.GetRenderData().textureRect;
    EXPECT_GT(covered.x, 0);
    EXPECT_LT(covered.width, 64);
    EXPECT_EQ(Vector2f(covered.x, covered.y), tight.GetRenderData().textureRectOffset);

    Texture2D& sealed = Disc(64, 64, 24);
    sealed.Apply(false, true);
    Sprite& unreadable = Create(&sealed, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshTight, nullptr, true);
    EXPECT_EQ(4u, VertexCount(unreadable));
    EXPECT_EQ(Rectf(0, 0, 64, 64), unreadable.GetRenderData().textureRect);
    EXPECT_TRUE(unreadable.m_PhysicsShape.empty());
}

TEST_F(SpriteCreationTest, FieldsFollowTheRectangleAndPixelsPerUnitZeroKeepsAHundred)
{
    Texture2D& texture = Disc(64, 64, 24);
    Sprite& sprite = Create(&texture, Rectf(8, 4, 40, 20), Vector2f(0.25f, 1.0f), 0, Sprite::kMeshFullRect);
    EXPECT_EQ(100.0f, sprite.m_PixelsToUnits);
    EXPECT_EQ(Vector2f(-10, 10), sprite.m_Offset);
    EXPECT_EQ(Vector2f(0.25f, 1.0f), sprite.m_Pivot);
    EXPECT_EQ(Vector2f(0, 0), sprite.GetRenderData().textureRectOffset);
    EXPECT_EQ(&texture, sprite.GetRenderData().LookupTexture());
    Sprite& dense = Create(&texture, Rectf(8, 4, 40, 20), Vector2f(0.25f, 1.0f), 32, Sprite::kMeshFullRect);
    EXPECT_EQ(32.0f, dense.m_PixelsToUnits);
}

// A given shape is moved to the pivot and scaled to units: the rectangle's centre becomes (0, 0)
// for a centred pivot, and a point 50 pixels right of it lands at 0.5 for 100 pixels per unit.
// Without one, the fallback traces the texture's opaque pixels in units around the pivot.
TEST_F(SpriteCreationTest, PhysicsShapesAreGivenOrTracedInLocalUnits)
{
    Texture2D& texture = Disc(64, 64, 24);
    const SpriteOutlinePaths given = Paths({{Vector2f(0, 0), Vector2f(50, 0), Vector2f(0, 30)}});
    Sprite& centred = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshFullRect, &given, true);
    ASSERT_EQ(1u, centred.m_PhysicsShape.size());
    ASSERT_EQ(3u, centred.m_PhysicsShape[0].size());
    EXPECT_EQ(Vector2f(0, 0), centred.m_PhysicsShape[0][0]);
    EXPECT_EQ(Vector2f(0.5f, 0), centred.m_PhysicsShape[0][1]);
    Sprite& corner = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0, 0), 100, Sprite::kMeshFullRect, &given, false);
    EXPECT_EQ(Vector2f(0.32f, 0.32f), corner.m_PhysicsShape[0][0]);

    Sprite& traced = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshFullRect, nullptr, true);
    ASSERT_EQ(1u, traced.m_PhysicsShape.size());
    for (const Vector2f& p : traced.m_PhysicsShape[0])
    {
        // The disc of radius 24 pixels, grown and pushed out by a pixel or two, never past the rect.
        const float r = std::sqrt(p.x * p.x + p.y * p.y);
        EXPECT_GT(r, 0.22f);
        EXPECT_LT(r, 0.32f);
    }
    Sprite& none = Create(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f), 100, Sprite::kMeshFullRect, nullptr, false);
    EXPECT_TRUE(none.m_PhysicsShape.empty());
}

// The boundary of a two-triangle quad is its four corners, chained; an inner shared edge is not on
// it; a polygon sprite's shape is its mesh's boundary.
TEST_F(SpriteCreationTest, TheMeshBoundaryOfAQuadIsItsFourCorners)
{
    Texture2D& texture = Disc(64, 64, 24);
    Sprite& quad = MakeSprite(&texture, Rectf(0, 0, 64, 64), Vector2f(0.5f, 0.5f));
    quad.m_IsPolygon = true;
    SpriteOutlinePaths paths(kMemDynamicArray);
    GeneratePhysicsShape(quad, 200, true, paths, 0, 0.25f);
    ASSERT_EQ(1u, paths.size());
    const dynamic_array<Vector2f>& path = paths[0];
    ASSERT_EQ(4u, path.size());
    // The full-rectangle mesh's corners at +-0.32, each once, consecutive ones sharing a side.
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(0.32f, std::fabs(path[i].x));
        EXPECT_FLOAT_EQ(0.32f, std::fabs(path[i].y));
        const Vector2f& next = path[(i + 1) % 4];
        EXPECT_TRUE((path[i].x == next.x) != (path[i].y == next.y)) << i;
    }
}
