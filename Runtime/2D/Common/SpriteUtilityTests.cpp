#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "Runtime/2D/Common/SpriteRenderData.h"
#include "Runtime/2D/Common/SpriteUtility.h"
#include "Runtime/Graphics/Mesh/SharedMeshData.h"
#include "Runtime/Graphics/Texture2DTestSupport.h"
#include "Runtime/Math/Color.h"

namespace
{
typedef std::function<bool(int32_t x, int32_t y)> Shape;

bool Ring(int32_t x, int32_t y, int32_t size, int32_t hole)
{
    const int32_t lo = (size - hole) / 2, hi = lo + hole;
    return !(x >= lo && x < hi && y >= lo && y < hi);
}

double Distance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay, lengthSquared = dx * dx + dy * dy;
    const double t = lengthSquared > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / lengthSquared, 0.0, 1.0) : 0.0;
    return std::hypot(px - (ax + t * dx), py - (ay + t * dy));
}

// The distance of a point to a triangle: 0 inside.
double DistanceToTriangle(double px, double py, const double* a, const double* b, const double* c)
{
    const auto side = [&](const double* p, const double* q) { return (q[0] - p[0]) * (py - p[1]) - (q[1] - p[1]) * (px - p[0]); };
    const double s0 = side(a, b), s1 = side(b, c), s2 = side(c, a);
    if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))
        return 0;
    return std::min({Distance(px, py, a[0], a[1], b[0], b[1]), Distance(px, py, b[0], b[1], c[0], c[1]), Distance(px, py, c[0], c[1], a[0], a[1])});
}

class SpriteOutlineTest : public Texture2DCPUTest
{
protected:
    Texture2D& Image(int32_t width, int32_t height, const Shape& opaque)
    {
        Texture2D& texture = Make(width, height, kTexFormatRGBA32);
        std::vector<ColorRGBA32> pixels(size_t(width) * size_t(height), ColorRGBA32(255, 255, 255, 0));
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                if (opaque(x, y))
                    pixels[size_t(x) + size_t(y) * size_t(width)].a = 255;
        EXPECT_TRUE(texture.SetPixels32(pixels.data(), int32_t(pixels.size()), 0));
        return texture;
    }
    struct Traced
    {
        SpriteOutlinePaths paths{kMemDynamicArray};
        Rectf covered{-1, -1, -1, -1};
    };
    static Traced Trace(Texture2D& texture, uint32_t extrude = 1, float detail = -1.0f)
    {
        SpriteOutlineRequest request;
        request.rect = Rectf(0, 0, float(texture.GetDataWidth()), float(texture.GetDataHeight()));
        request.extrude = extrude;
        request.detail = detail;
        Traced traced;
        GenerateSpriteOutline(texture, request, nullptr, &traced.paths, nullptr, &traced.covered, nullptr);
        return traced;
    }
};
}

// No opaque pixel: no path, the whole crop covered, and a mesh request gets a sub-mesh without
// indices (the tight mesh then falls back to the full rectangle).
TEST_F(SpriteOutlineTest, ATransparentImageGivesNoPathAndTheWholeCrop)
{
    Texture2D& texture = Image(40, 24, [](int32_t, int32_t) { return false; });
    const Traced traced = Trace(texture);
    EXPECT_TRUE(traced.paths.empty());
    EXPECT_EQ(Rectf(0, 0, 40, 24), traced.covered);

    SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
    SpriteOutlineRequest request;
    request.rect = Rectf(0, 0, 40, 24);
    GenerateSpriteOutline(texture, request, nullptr, nullptr, mesh, nullptr, nullptr);
    ASSERT_EQ(1u, mesh->m_SubMeshes.size());
    EXPECT_EQ(0u, mesh->m_SubMeshes[0].indexCount);
    mesh->Release();
}

// Offset, decimation, clipping and rounding put the one outer path of a full image on its border.
TEST_F(SpriteOutlineTest, AnOpaqueImageGivesOnePathOnItsBorder)
{
    Texture2D& texture = Image(64, 64, [](int32_t, int32_t) { return true; });
    const Traced traced = Trace(texture);
    ASSERT_EQ(1u, traced.paths.size());
    ASSERT_GE(traced.paths[0].size(), 4u);
    float minX = 64, minY = 64, maxX = 0, maxY = 0;
    for (const Vector2f& p : traced.paths[0])
    {
        // Pivot-relative: the rectangle's centre is (32, 32).
        const float x = p.x + 32, y = p.y + 32;
        EXPECT_TRUE(x == 0 || x == 64 || y == 0 || y == 64) << x << "," << y;
        minX = std::min(minX, x);
        minY = std::min(minY, y);
        maxX = std::max(maxX, x);
        maxY = std::max(maxY, y);
    }
    EXPECT_EQ(0, minX);
    EXPECT_EQ(0, minY);
    EXPECT_EQ(64, maxX);
    EXPECT_EQ(64, maxY);
    EXPECT_EQ(Rectf(0, 0, 64, 64), traced.covered);
}

// With automatic detail a hole stays only when its traced area is at least a quarter of the
// image (1024 of 64 x 64): a 44-pixel hole stays, a 20-pixel one goes, and without holes even the
// large one goes.
TEST_F(SpriteOutlineTest, ARingKeepsItsHoleOnlyWhenItIsAQuarterOfTheImage)
{
    Texture2D& wide = Image(64, 64, [](int32_t x, int32_t y) { return Ring(x, y, 64, 44); });
    Texture2D& narrow = Image(64, 64, [](int32_t x, int32_t y) { return Ring(x, y, 64, 20); });
    EXPECT_EQ(2u, Trace(wide).paths.size());
    EXPECT_EQ(1u, Trace(narrow).paths.size());
    // A given detail keeps small holes.
    EXPECT_EQ(2u, Trace(narrow, 1, 0.5f).paths.size());

    SpriteOutlineRequest noHoles;
    noHoles.rect = Rectf(0, 0, 64, 64);
    noHoles.holes = false;
    SpriteOutlinePaths paths(kMemDynamicArray);
    GenerateSpriteOutline(wide, noHoles, nullptr, &paths, nullptr, nullptr, nullptr);
    EXPECT_EQ(1u, paths.size());
}

// The growth is clamped to 1..32 pixels: a 2 x 2 dot in a 160 x 160 image grows the same for 0 and
// 1, and for 100 and 32, and differently for 31 and 32.
TEST_F(SpriteOutlineTest, ExtrudeZeroActsAsOneAndAHundredAsThirtyTwo)
{
    Texture2D& dot = Image(160, 160, [](int32_t x, int32_t y) { return x >= 79 && x <= 80 && y >= 79 && y <= 80; });
    const struct
    {
        uint32_t extrude, sameAs, otherThan;
    } cases[] = {{0, 1, 2}, {100, 32, 31}};
    for (const auto& c : cases)
    {
        const Rectf covered = Trace(dot, c.extrude).covered;
        EXPECT_EQ(Trace(dot, c.sameAs).covered, covered) << c.extrude;
        EXPECT_NE(Trace(dot, c.otherThan).covered, covered) << c.extrude;
    }
    // Growth by 32 on each side of the dot, plus the one-pixel push outwards.
    const Rectf grown = Trace(dot, 32).covered;
    EXPECT_NEAR(2 + 2 * 32 + 2, grown.width, 1.5f);
}

// The triangles cover every opaque pixel (its centre inside a triangle or within a pixel of one),
// with every index naming a vertex, for shapes with and without a hole and a pivot off centre.
TEST_F(SpriteOutlineTest, TrianglesCoverTheOpaquePixelsWithIndicesInRange)
{
    const Shape shapes[] = {
        [](int32_t x, int32_t y) { return (x - 30) * (x - 30) + (y - 34) * (y - 34) < 400 || (x > 40 && x < 60 && y > 5 && y < 20); },
        [](int32_t x, int32_t y) { return Ring(x, y, 64, 40); },
    };
    for (const Shape& shape : shapes)
    {
        Texture2D& texture = Image(64, 64, shape);
        SharedMeshData* mesh = SharedMeshData::Create(kMemTempAlloc);
        SpriteOutlineRequest request;
        request.rect = Rectf(0, 0, 64, 64);
        request.pivotOffset = Vector2f(-12, 7);
        request.pixelsPerUnit = 50;
        Vector4f uvTransform;
        GenerateSpriteOutline(texture, request, nullptr, nullptr, mesh, nullptr, &uvTransform);
        EXPECT_EQ(Vector4f(50, 20, 50, 39), uvTransform);
        ASSERT_EQ(1u, mesh->m_SubMeshes.size());
        const uint32_t vertexCount = mesh->m_VertexData.GetVertexCount();
        const uint32_t indexCount = mesh->m_SubMeshes[0].indexCount;
        ASSERT_GT(indexCount, 0u);
        EXPECT_EQ(0u, indexCount % 3);
        EXPECT_EQ(vertexCount, mesh->m_SubMeshes[0].vertexCount);
        std::vector<uint16_t> indices(indexCount);
        std::memcpy(indices.data(), mesh->m_IndexBuffer.data(), indexCount * 2);
        // Back to cropped-image pixels: position times pixels per unit plus the pivot (20, 39).
        std::vector<double> pixels;
        for (uint32_t i = 0; i < vertexCount; ++i)
        {
            Vector3f position;
            std::memcpy(&position, mesh->m_VertexData.GetChannelPointer(kVertexAttrPosition, i), sizeof(position));
            pixels.push_back(position.x * 50.0 + 20.0);
            pixels.push_back(position.y * 50.0 + 39.0);
        }
        for (uint16_t index : indices)
            ASSERT_LT(index, vertexCount);
        int32_t uncovered = 0;
        for (int32_t y = 0; y < 64; ++y)
            for (int32_t x = 0; x < 64; ++x)
            {
                if (!shape(x, y))
                    continue;
                double nearest = 1e9;
                for (size_t t = 0; t < indices.size() && nearest > 0; t += 3)
                    nearest = std::min(
                        nearest,
                        DistanceToTriangle(x + 0.5, y + 0.5, &pixels[indices[t] * 2], &pixels[indices[t + 1] * 2], &pixels[indices[t + 2] * 2]));
                if (nearest > 1.0)
                    ++uncovered;
            }
        EXPECT_EQ(0, uncovered);
        mesh->Release();
    }
}

// A rectangle reaching past the texture produces nothing; unreadable pixels log the error.
TEST_F(SpriteOutlineTest, ARectangleOutsideTheTextureOrUnreadablePixelsProduceNothing)
{
    Texture2D& texture = Image(32, 32, [](int32_t, int32_t) { return true; });
    SpriteOutlineRequest request;
    Traced traced;
    request.rect = Rectf(-1, 0, 16, 16);
    GenerateSpriteOutline(texture, request, nullptr, &traced.paths, nullptr, &traced.covered, nullptr);
    request.rect = Rectf(20, 0, 14, 16); // ends two pixels past the right edge
    GenerateSpriteOutline(texture, request, nullptr, &traced.paths, nullptr, &traced.covered, nullptr);
    EXPECT_TRUE(traced.paths.empty());
    EXPECT_EQ(Rectf(-1, -1, -1, -1), traced.covered);

    texture.Apply(false, true);
    ScopedLogCapture capture;
    request.rect = Rectf(0, 0, 32, 32);
    GenerateSpriteOutline(texture, request, nullptr, &traced.paths, nullptr, &traced.covered, nullptr);
    EXPECT_TRUE(traced.paths.empty());
    EXPECT_EQ(
        std::vector<std::string>{
            "Sprite outline generation failed - could not read texture pixel data. Did you forget to make the texture readable?"},
        Messages(capture));
}
