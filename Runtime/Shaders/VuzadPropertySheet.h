#pragma once
// The saved property values a material file carries: textures with their scale and offset,
// floats and colours, each keyed by property name, so that values survive shader edits and
// shader changes. The material rebuilds its live ShaderPropertySheet from this block.
//
// Stored form (version 3): "m_TexEnvs", "m_Floats" and "m_Colors", each a "map" of "pair"
// ("first" the property name as "string", "second" the value). Data of version 2 or older keys
// each pair with a "FastPropertyName" record holding "name"; both forms are read. Entries are
// written in byte order of their names, so equal values always give equal bytes; when a file
// holds a name twice, the first entry wins.
#include <cstdint>
#include <map>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Serialize/SerializeTraits.h"

class Texture;
class ShaderPropertySheet;

struct VuzadTexEnv
{
    static constexpr const char* kSerializedTypeName = "VuzadTexEnv";

    PPtr<Texture> m_Texture;
    Vector2f m_Scale{1.0f, 1.0f};
    Vector2f m_Offset{0.0f, 0.0f};

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Texture, "m_Texture");
        transfer.Transfer(m_Scale, "m_Scale");
        transfer.Transfer(m_Offset, "m_Offset");
    }
};

struct TexturePropertyNames;

// Puts the texture's ID, dimension, texel size and decode values into the sheet's entry of the
// names; null leaves the empty texture.
void SetSheetTexture(ShaderPropertySheet& sheet, const TexturePropertyNames& names, const Texture* texture);

class VuzadPropertySheet
{
public:
    static constexpr const char* kSerializedTypeName = "VuzadPropertySheet";

    // Keyed by interned property-name identifier (FastPropertyName), ordered by identifier.
    typedef std::map<int32_t, VuzadTexEnv> TexEnvMap;
    typedef std::map<int32_t, float> FloatMap;
    typedef std::map<int32_t, ColorRGBAf> ColorMap;

    // Adds every float, colour (vector that is no texture companion) and texture of the sheet that
    // the block lacks, with the sheet's values (in gamma space); true when anything was added.
    bool AddNewShaderProperties(const ShaderPropertySheet& sheet);
    // Writes the block's values into the sheet, only for properties the sheet already holds.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& sheet) const;
    // Copies every entry of other whose name this block lacks.
    void AddNewSerializedProperties(const VuzadPropertySheet& other);
    void Clear();

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;
};
