/*
 * Draws a texture into a GUI rectangle as a plain quad or a nine-slice grid. The immediate GUI
 * first sets the matrices and the pixel size, which are kept in one global state. DrawGUITexture
 * then snaps the rect to target pixels, writes the vertices once into the dynamic buffer, fills
 * the material's properties from the same snapped rect and draws the chunk for each pass asked
 * for. The simple and bordered variants only fill in defaults for it.
 */
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include <algorithm>
#include <cmath>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

namespace
{
// The matrix takes GUI points to device coordinates of -1 to 1, and the inverse must undo exactly
// that matrix. The zero pixel size keeps snapping off until one is set.
struct GUITextureState
{
    Matrix4x4f matrix = kMatrix4x4Identity;
    Matrix4x4f inverse = kMatrix4x4Identity;
    Vector2f pixelSize{0.0f, 0.0f};
};
GUITextureState s_State;
PPtr<Material> s_DefaultMaterial;
PPtr<Material> s_RoundedRectMaterial;
ProfilerMarker s_RenderMarker(kProfilerCategoryRender, "GUITexture.Render");
ProfilerMarker s_DrawMarker(kProfilerCategoryRender, "GUITexture.Draw");
constexpr uint32_t kGUIMaterialHideFlags = 61;

// The vertex layout in DrawGUITexture repeats these offsets by hand: position at 0, colour at 12,
// texture coordinates at 16. Change both together.
struct GUIVertex
{
    float x, y, z;
    ColorRGBA32 color;
    float u, v;
};
static_assert(sizeof(GUIVertex) == 24, "a GUI vertex is 24 bytes");

// The material of the named shader, created once; none while the shader is missing.
void EnsureMaterial(PPtr<Material>& material, const char* shaderName)
{
    // Asked on every draw, so a material that was destroyed is made again and a shader that was
    // missing is looked for again.
    if (material.Get() != nullptr)
        return;
    ScriptMapper* mapper = GetScriptMapper();
    if (Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr)
        material = Material::CreateMaterial(shader, kGUIMaterialHideFlags);
}

// The vertices and indices into the dynamic buffer: one quad, or a 4 x 4 grid with borders.
bool WriteGeometry(DynamicVBO& vbo, const Rectf& rect, const Rectf& uv, const Vector2f& texel, const float borders[4], ColorRGBA32 color)
{
    // The borders come in the order left, right, top, bottom; a single nonzero one is enough for
    // the grid.
    const bool sliced = borders[0] != 0.0f || borders[1] != 0.0f || borders[2] != 0.0f || borders[3] != 0.0f;
    const uint16_t side = sliced ? 4 : 2;
    // The grid has 3 x 3 cells of two triangles, 9 * 6 = 54 indices, over 4 x 4 = 16 vertices.
    const uint32_t indexCount = sliced ? 54 : 6;
    DynamicVBOChunkHandle chunk;
    if (!vbo.GetChunk(sizeof(GUIVertex), side * side, sizeof(uint16_t), indexCount, kPrimitiveTriangles, chunk) || chunk.vertices == nullptr)
        return false;
    // Columns left to right, rows from the bottom (y grows downward, v upward).
    float xs[4] = {rect.x, rect.x + rect.width};
    float ys[4] = {rect.y + rect.height, rect.y};
    float us[4] = {uv.x, uv.x + uv.width};
    float vs[4] = {uv.y, uv.y + uv.height};
    if (sliced)
    {
        const float left = borders[0], right = borders[1], top = borders[2], bottom = borders[3];
        // The outer edges arrive snapped already, but the inner lines need it too, or the slices
        // would meet between pixels. For a rect at (10, 20) of 100 x 50 with left 5 and bottom 6,
        // the first inner point is (15, 64) before snapping.
        const Vector2f inner0 = SnapGUIPoint(Vector2f(rect.x + left, rect.y + rect.height - bottom));
        const Vector2f inner1 = SnapGUIPoint(Vector2f(rect.x + rect.width - right, rect.y + top));
        const float x[4] = {rect.x, inner0.x, inner1.x, rect.x + rect.width};
        const float y[4] = {rect.y + rect.height, inner0.y, inner1.y, rect.y};
        // A border counts GUI units on the screen and texels in the texture: a left border of 8
        // with a texel of 1/64 moves u by 0.125.
        const float u[4] = {uv.x, uv.x + left * texel.x, uv.x + uv.width - right * texel.x, uv.x + uv.width};
        const float v[4] = {uv.y, uv.y + bottom * texel.y, uv.y + uv.height - top * texel.y, uv.y + uv.height};
        std::copy(x, x + 4, xs), std::copy(y, y + 4, ys), std::copy(u, u + 4, us), std::copy(v, v + 4, vs);
    }
    GUIVertex* vertex = static_cast<GUIVertex*>(chunk.vertices);
    // Row by row from the bottom, which gives the vertex at (row, column) the index row * side +
    // column that the cells below rely on.
    for (uint32_t row = 0; row < side; ++row)
        for (uint32_t column = 0; column < side; ++column)
            *vertex++ = GUIVertex{xs[column], ys[row], 0.0f, color, us[column], vs[row]};
    uint16_t* index = static_cast<uint16_t*>(chunk.indices);
    for (uint16_t row = 0; row + 1u < side; ++row)
        for (uint16_t column = 0; column + 1u < side; ++column)
        {
            const uint16_t i = uint16_t(row * side + column);
            // Two triangles sharing the diagonal. In the grid, cell 0 is 0, 4, 1 and 1, 4, 5; in
            // the plain quad it is 0, 2, 1 and 1, 2, 3.
            const uint16_t cell[6] = {i, uint16_t(i + side), uint16_t(i + 1), uint16_t(i + 1), uint16_t(i + side), uint16_t(i + side + 1)};
            index = std::copy(cell, cell + 6, index);
        }
    // The counts must match what was written above; the chunk is released before DrawGUITexture
    // draws it.
    vbo.ReleaseChunk(side * side, indexCount);
    return true;
}

// m × (x, y, z, 1), the first two components.
Vector2f TransformXY(const Matrix4x4f& m, float x, float y, float z)
{
    // The matrix's last row is ignored and nothing is divided by w, so the result holds for affine
    // matrices only.
    return Vector2f(m.Get(0, 0) * x + m.Get(0, 1) * y + m.Get(0, 2) * z + m.Get(0, 3),
                    m.Get(1, 0) * x + m.Get(1, 1) * y + m.Get(1, 2) * z + m.Get(1, 3));
}

// Both dimensions must be above 0, which also keeps the divisions in Snap from dividing by zero.
bool Snapping()
{
    return s_State.pixelSize.x > 0.0f && s_State.pixelSize.y > 0.0f;
}

// The snapped point and, in pixel, the target pixel it went to.
Vector2f Snap(const Vector2f& point, Vector2f& pixel)
{
    const Matrix4x4f& m = s_State.matrix;
    const Vector2f p = TransformXY(m, point.x, point.y, 0.0f);
    // The transformed depth is kept for the way back, since a matrix that tilts the GUI plane
    // makes x and y depend on it. The point's own z is 0, so the third column drops out.
    const float z = m.Get(2, 0) * point.x + m.Get(2, 1) * point.y + m.Get(2, 3);
    // Device -1 to 1 becomes 0 to size. On a target 200 wide, pixel coordinate 40.5 gives
    // floor(40.98) = 40 and 40.525 gives floor(41.005) = 41.
    const Vector2f size = s_State.pixelSize;
    // 0.48, not 0.5: a coordinate exactly between two pixels goes down.
    pixel = Vector2f(std::floor(size.x * (p.x + 1.0f) * 0.5f + 0.48f), std::floor(size.y * (p.y + 1.0f) * 0.5f + 0.48f));
    // The whole pixel goes back to device space and through the inverse: 41 of 200 is -0.59.
    return TransformXY(s_State.inverse, pixel.x / size.x * 2.0f - 1.0f, pixel.y / size.y * 2.0f - 1.0f, z);
}
}

// Set as a pair: Snap goes out through one and back through the other, so a mismatch would move
// points even when they already lie on pixels.
void SetGUITextureMatrices(const Matrix4x4f& matrix, const Matrix4x4f& inverseMatrix)
{
    s_State.matrix = matrix;
    s_State.inverse = inverseMatrix;
}

void SetGUITexturePixelSize(float width, float height)
{
    s_State.pixelSize = Vector2f(width, height);
}

Vector2f SnapGUIPoint(const Vector2f& point)
{
    if (!Snapping())
        return point;
    Vector2f pixel;
    return Snap(point, pixel);
}

Rectf SnapGUIRect(const Rectf& rect, Rectf& pixelRect)
{
    // Cleared first, so the caller gets an empty pixel rect while snapping is off.
    pixelRect = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    if (!Snapping())
        return rect;
    Vector2f pixel0, pixel1;
    // Each corner is snapped by itself, so equal edge coordinates of neighbouring rects land on
    // the same pixel. The size can change for it: x 10.3 with width 5.5 becomes 10 to 16, width 6.
    const Vector2f corner0 = Snap(Vector2f(rect.x, rect.y), pixel0);
    const Vector2f corner1 = Snap(Vector2f(rect.x + rect.width, rect.y + rect.height), pixel1);
    // The height is negative where the matrix flips y: GUI rows 21 to 25 of a target 100 high are
    // pixel rows 79 to 75, height -4.
    pixelRect = Rectf(pixel0.x, pixel0.y, pixel1.x - pixel0.x, pixel1.y - pixel0.y);
    return Rectf(corner0.x, corner0.y, corner1.x - corner0.x, corner1.y - corner0.y);
}

GUITextureShaderValues ComputeGUITextureShaderValues(const Rectf& snappedRect, const Vector4f& borderWidths, const Vector4f& cornerRadii)
{
    const float width = snappedRect.width;
    const float height = snappedRect.height;
    GUITextureShaderValues values;
    values.rect = Vector4f(snappedRect.x, snappedRect.y, std::max(width, 0.0f), std::max(height, 0.0f));
    // A 20 x 10 rect allows radii up to 5. The floor of 0 matters for negative sizes, as
    // std::clamp needs its upper bound not below its lower one.
    const float maxRadius = std::max(std::min(width, height) * 0.5f, 0.0f);
    const float radii[4] = {cornerRadii.x, cornerRadii.y, cornerRadii.z, cornerRadii.w};
    float clamped[4];
    for (int i = 0; i < 4; ++i)
        clamped[i] = std::clamp(radii[i], 0.0f, maxRadius);
    values.cornerRadii = Vector4f(clamped[0], clamped[1], clamped[2], clamped[3]);
    // The first and third widths are measured against the rect's width, the second and fourth
    // against its height. For 20 x 10, widths 1, 30, -2, 9 with radii 0, 2, 4, 5 become 1, 8, 0,
    // 5: 30 is cut to 10 - 2, 9 to 10 - 5.
    if (borderWidths.x == 0.0f && borderWidths.y == 0.0f && borderWidths.z == 0.0f && borderWidths.w == 0.0f)
        values.borderWidths = Vector4f(width, height, width, height);
    else
        values.borderWidths = Vector4f(std::clamp(borderWidths.x, 0.0f, std::max(width - clamped[0], 0.0f)),
                                       std::clamp(borderWidths.y, 0.0f, std::max(height - clamped[1], 0.0f)),
                                       std::clamp(borderWidths.z, 0.0f, std::max(width - clamped[2], 0.0f)),
                                       std::clamp(borderWidths.w, 0.0f, std::max(height - clamped[3], 0.0f)));
    return values;
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                    int32_t bottomBorder, ColorRGBA32 color, const Vector4f& borderWidths, const Vector4f& cornerRadii, Material* material,
                    int32_t pass)
{
    EnsureMaterial(s_DefaultMaterial, "Hidden/Internal-GUITexture");
    EnsureMaterial(s_RoundedRectMaterial, "Hidden/Internal-GUIRoundedRect");
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    GfxDevice* device = GetGfxDevice();
    // Without a device or a dynamic buffer the draw ends silently, unlike a missing texture or
    // material.
    DynamicVBO* vbo = device != nullptr ? device->GetDynamicVBO() : nullptr;
    if (vbo == nullptr)
        return;
    const Vector2f texel = texture->GetTexelSize();
    // Scales 0..1 source coordinates by texel size times GL size. It is 1 where the texel is one
    // over the GL size; a texel of 1/128 with a GL width of 100 gives 0.78125.
    const Vector2f uvScale(texel.x * float(texture->GetGLWidth()), texel.y * float(texture->GetGLHeight()));
    const Rectf uv(sourceRect.x * uvScale.x, sourceRect.y * uvScale.y, sourceRect.width * uvScale.x, sourceRect.height * uvScale.y);
    Rectf pixelRect;
    const Rectf rect = SnapGUIRect(screenRect, pixelRect);
    const float borders[4] = {float(leftBorder), float(rightBorder), float(topBorder), float(bottomBorder)};
    if (!WriteGeometry(*vbo, rect, uv, texel, borders, color))
        return;
    if (material == nullptr)
        material = s_DefaultMaterial;
    // Still null when the default material's shader has not been found.
    if (material == nullptr)
    {
        ErrorString("DrawGUITexture: material is null");
        return;
    }
    // The values are written into the material itself, the caller's own if one was passed, so they
    // stay there after the draw. They must be set before SetPass below.
    material->SetTexture(FastPropertyName("_MainTex"), PPtr<Texture>(texture));
    material->SetVector(FastPropertyName("_MainTex_ST"), Vector4f(1.0f, 1.0f, 0.0f, 0.0f));
    material->SetFloat(FastPropertyName("_ManualTex2SRGB"), GetQueriedActiveColorSpace() == kLinearColorSpace ? 1.0f : 0.0f);
    const GUITextureShaderValues values = ComputeGUITextureShaderValues(rect, borderWidths, cornerRadii);
    material->SetVector(FastPropertyName("_Rect"), values.rect);
    material->SetVector(FastPropertyName("_CornerRadiuses"), values.cornerRadii);
    material->SetVector(FastPropertyName("_BorderWidths"), values.borderWidths);
    const int32_t passCount = material->GetPassCount();
    // Reported without returning: the loop below finds no matching pass and so draws nothing.
    if (pass >= passCount)
        VZ_REPORT(kModeError, "Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, material->GetName(), passCount);
    VertexChannelsInfo layout;
    // In each entry the second number is the field's byte offset in GUIVertex and the last its
    // component count: three floats, four colour bytes, two floats.
    layout.channels[0] = {0, 0, 0, 3};
    layout.channels[3] = {0, 12, 2, 4};
    layout.channels[4] = {0, 16, 0, 2};
    for (int32_t p = 0; p < passCount; ++p)
    {
        if (pass >= 0 && p != pass)
            continue;
        const int32_t channels = material->SetPass(p, GetGlobalPassContext(), -1, 0);
        // A pass that cannot be set is skipped, and the remaining ones still draw.
        if (channels < 0)
            continue;
        DynamicVBODrawParams params;
        params.declaration = device->GetVertexDeclaration(layout);
        params.channelMask = uint32_t(channels);
        s_DrawMarker.BeginSample();
        device->PushDebugGroup(s_DrawMarker);
        // Every pass draws the same chunk, which is why the geometry is written just once, ahead
        // of the loop.
        vbo->DrawChunk(params);
        device->PopDebugGroup();
        s_DrawMarker.EndSample();
    }
}

// Takes the whole texture without slicing. Four zero border widths mean filled, not borderless:
// the shader values then span the whole rect.
void DrawGUITextureSimple(const Rectf& screenRect, Texture* texture, ColorRGBA32 color, Material* material, int32_t pass)
{
    DrawGUITexture(screenRect,
                   texture,
                   Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                   0,
                   0,
                   0,
                   0,
                   color,
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   material,
                   pass);
}

// The borders slice the texture into the grid; the shader's border widths stay zero, so the rect
// is still filled.
void DrawGUITextureWithBorders(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                               int32_t bottomBorder, ColorRGBA32 color, Material* material, int32_t pass)
{
    DrawGUITexture(screenRect,
                   texture,
                   Rectf(0.0f, 0.0f, 1.0f, 1.0f),
                   leftBorder,
                   rightBorder,
                   topBorder,
                   bottomBorder,
                   color,
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   Vector4f(0.0f, 0.0f, 0.0f, 0.0f),
                   material,
                   pass);
}
