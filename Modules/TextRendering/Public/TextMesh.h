#pragma once
// The mesh of a text-mesh component: the cached layout of its text copied into positions,
// colours, texture coordinates and one 16-bit index list per material, scaled by the character
// size and placed by the anchor. The component itself lives elsewhere: it hands its fields over
// and takes the geometry, and registers itself so that a font texture change rebuilds it.
// Main thread.
#include <cstdint>
#include <vector>
#include "Modules/TextRendering/TextGenerator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"

namespace TextRendering
{
class Font;
class TextMeshGenerator;

struct TextMeshFields
{
    core::string text;
    PPtr<Font> font;
    int32_t anchor = 0;
    int32_t alignment = 0;
    float characterSize = 1.0f;
    float lineSpacing = 1.0f;
    float tabSize = 4.0f;
    int32_t fontSize = 0;
    int32_t style = 0;
    ColorRGBA32 color = ColorRGBA32(255, 255, 255, 255);
    bool richText = true;
    float offsetZ = 0.0f;
};

struct TextMeshGeometry
{
    dynamic_array<Vector3f> positions{kMemDynamicArray};
    dynamic_array<ColorRGBA32> colors{kMemDynamicArray};
    dynamic_array<Vector2f> uvs{kMemDynamicArray};
    std::vector<dynamic_array<uint16_t>> subMeshes;
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
};

class TextMeshComponent
{
public:
    virtual ~TextMeshComponent() = default;
    virtual const TextMeshFields& GetTextMeshFields() const = 0;
    // The rebuilt geometry for the component's mesh (empty when the text could not be meshed);
    // the component creates its mesh on first use and hands it to its renderer.
    virtual void SetTextMeshGeometry(const TextMeshGeometry& geometry) = 0;
};

// The geometry of a generator for these fields; false, with the geometry empty, past 65536
// vertices.
bool BuildTextMeshGeometry(const TextMeshGenerator& generator, const TextMeshFields& fields, const Font& font, TextMeshGeometry& geometry);
void RebuildTextMesh(TextMeshComponent& component);

void RegisterTextMeshComponent(TextMeshComponent& component);
void UnregisterTextMeshComponent(TextMeshComponent& component);
void RebuildAllTextMeshes();
}
