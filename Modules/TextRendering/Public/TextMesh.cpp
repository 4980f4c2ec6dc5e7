/*
 * Turns cached text layouts into mesh geometry for registered components. A rebuild reads the
 * component's fields, asks the generator cache for a layout, copies it into vertex arrays and
 * per-material index lists, and hands the result back. Layouts run y down and geometry y up, so
 * the conversion flips y. Registration keeps bare pointers in one shared list, so a component must
 * unregister before it is destroyed.
 */
#include "Modules/TextRendering/Public/TextMesh.h"
#include <algorithm>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/TextUtil.h"

namespace TextRendering
{
namespace
{
constexpr size_t kMaxTextMeshVertices = 65536;
constexpr int32_t kTextMeshMaxAge = 5;

std::vector<TextMeshComponent*>& Components()
{
    static std::vector<TextMeshComponent*> components;
    return components;
}
}

bool BuildTextMeshGeometry(const TextMeshGenerator& generator, const TextMeshFields& fields, const Font& font, TextMeshGeometry& geometry)
{
    geometry = TextMeshGeometry();
    const size_t count = generator.m_Vertices.size();
    // Indices are 16-bit: 65536 vertices use indices 0 to 65535, and one more quad could not be
    // addressed.
    if (count > kMaxTextMeshVertices)
    {
        ErrorString("Text mesh generation is limited to 64K vertices!");
        return false;
    }
    const Rectf& block = generator.m_Bounds;
    Vector2f offset = generator.GetRectOffset(Rectf(0.0f, 0.0f, -block.width, 2.0f * block.height));
    // The anchor offset leaves out the alignment: a block 10 wide moves right by 5 for alignment 1
    // and by 10 for alignment 2, before scaling.
    if (generator.m_Alignment == 1)
        offset.x += block.width / 2.0f;
    else if (generator.m_Alignment == 2)
        offset.x += block.width;
    // Offset and layout share one scale, while offsetZ is added unscaled. With s = 0.1 and no
    // offset, a point 20 down in the layout lands at y = -2.
    const float s = fields.characterSize * font.GetImpl().m_PixelScale;
    auto transform = [&](const Vector3f& p) { return Vector3f(s * offset.x + s * p.x, s * offset.y - s * p.y, fields.offsetZ + s * p.z); };

    geometry.positions.reserve(count);
    geometry.colors.reserve(count);
    geometry.uvs.reserve(count);
    for (const TextVertex& vertex : generator.m_Vertices)
    {
        geometry.positions.push_back(transform(vertex.position));
        geometry.colors.push_back(vertex.color);
        geometry.uvs.push_back(vertex.uv);
    }
    // The counter runs on across materials because the vertices are stored material after
    // material. With counts 2 and 1, the second list holds quad 2: 9, 10, 8, 10, 11, 8.
    uint32_t quad = 0;
    for (int32_t quads : generator.m_MaterialCounts)
    {
        dynamic_array<uint16_t> indices(kMemDynamicArray);
        indices.reserve(static_cast<size_t>(quads) * 6);
        for (int32_t q = 0; q < quads; ++q, ++quad)
            for (uint32_t corner : {1u, 2u, 0u, 2u, 3u, 0u})
                indices.push_back(static_cast<uint16_t>(quad * 4 + corner));
        geometry.subMeshes.push_back(std::move(indices));
    }
    // The y flip turns the block's top into its larger y, and a negative character size swaps x
    // too, so the corners are sorted per axis.
    const Vector3f a = transform(Vector3f(block.x, block.y, 0.0f));
    const Vector3f b = transform(Vector3f(block.x + block.width, block.y + block.height, 0.0f));
    geometry.boundsMin = Vector3f(std::min(a.x, b.x), std::min(a.y, b.y), std::min(a.z, b.z));
    geometry.boundsMax = Vector3f(std::max(a.x, b.x), std::max(a.y, b.y), std::max(a.z, b.z));
    return true;
}

void RebuildTextMesh(TextMeshComponent& component)
{
    const TextMeshFields& fields = component.GetTextMeshFields();
    Font* font = fields.font.Get();
    if (font == nullptr)
        font = GetDefaultFont();
    TextMeshGeometry geometry;
    if (font == nullptr)
    {
        component.SetTextMeshGeometry(geometry);
        return;
    }
    UTF16String text(fields.text.c_str(), kMemUTF16String);
    int32_t length = text.length();
    // At four vertices a character, 16383 characters make 65532 vertices, which stays under the
    // mesh limit.
    if (length > kMaxTextMeshLength)
    {
        VZ_REPORT(kModeError, "String too long for TextMesh (length %zu). Cutting off characters.", static_cast<size_t>(length));
        length = kMaxTextMeshLength;
    }
    TextMeshGenerator* generator = GetTextMeshGenerator(text.data(),
                                                        length,
                                                        font,
                                                        fields.anchor,
                                                        fields.alignment,
                                                        fields.richText,
                                                        false,
                                                        fields.color,
                                                        fields.fontSize,
                                                        0.0f,
                                                        fields.tabSize,
                                                        fields.lineSpacing,
                                                        1.0f,
                                                        fields.style,
                                                        kTextMeshMaxAge);
    // The result can be ignored: on failure the geometry is left empty and is handed over as such.
    BuildTextMeshGeometry(*generator, fields, *font, geometry);
    component.SetTextMeshGeometry(geometry);
}

void RegisterTextMeshComponent(TextMeshComponent& component)
{
    // Registering twice has no effect, so a component is rebuilt once per pass.
    std::vector<TextMeshComponent*>& components = Components();
    if (std::find(components.begin(), components.end(), &component) == components.end())
        components.push_back(&component);
}

void UnregisterTextMeshComponent(TextMeshComponent& component)
{
    std::vector<TextMeshComponent*>& components = Components();
    components.erase(std::remove(components.begin(), components.end(), &component), components.end());
}

void RebuildAllTextMeshes()
{
    // A copy: a rebuild may register or unregister components.
    const std::vector<TextMeshComponent*> components = Components();
    for (TextMeshComponent* component : components)
        RebuildTextMesh(*component);
}
}
