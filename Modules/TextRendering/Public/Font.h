#pragma once
// The font asset: a fixed glyph sheet (a texture and a table of character rectangles) or a
// dynamic font whose TrueType or OpenType data is rendered on demand into a texture of its own.
// Its serialized form (version 5), the conversions of older data, the character lookups every
// text path uses, and the built-in default font. Main thread.
#include <cstdint>
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/Serialize/TransferFunctions/SerializeDeclarations.h"

class Material;
class Texture;

namespace TextRendering
{
class Font : public NamedObject
{
    VZ_DECLARE_OBJECT_CLASS(Font, NamedObject)
    VZ_DECLARE_OBJECT_SERIALIZE()

    // Error bits of the lookups of a font that is not dynamic.
    enum LookupError : uint32_t
    {
        kErrorSizeIgnored = 1,
        kErrorStyleIgnored = 2,
    };
    // Sizes above this are looked up at this size.
    static constexpr int32_t kMaxFontSize = 500;

    explicit Font(MemLabelId label);
    ~Font() override;

    void Reset() override;
    // Old grid fonts converted, the character set built; a dynamic font gets its faces, metrics
    // and a fresh texture.
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    bool IsDynamic() const { return m_Impl->IsDynamic(); }
    FontImpl& GetImpl() { return *m_Impl; }
    const FontImpl& GetImpl() const { return *m_Impl; }

    // m_Texture when it resolves, else the "_MainTex" of the default material, else null.
    Texture* GetFontTexture() const;
    void SetTexture(Texture* texture);
    void SetDefaultMaterial(Material* material);
    Material* GetDefaultMaterial() const;

    float GetLineSpacing() const { return m_LineSpacing; }
    void SetLineSpacing(float spacing) { m_LineSpacing = spacing; }
    int32_t GetFontSize() const { return m_FontSize; }
    void SetFontSize(int32_t size) { m_FontSize = size; }

    int32_t MapCharacterIndex(uint32_t character) const { return m_Impl->MapCharacterIndex(character); }
    // The quad, the texture rectangle and the flipped flag of a character; zeros when absent.
    void GetCharacterRenderInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errorMask,
                                float pixelsPerUnit) const;
    // Whether the character is in the texture; marks it used this frame.
    bool HasCharacterInTexture(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit);
    // The advance times the tracking; 0 when absent.
    float GetCharacterAdvance(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const;
    const float* FindKerning(uint16_t first, uint16_t second) const { return m_Impl->FindKerning(first, second); }
    // Dynamic fonts have every character from 32 on; others those in their table.
    bool HasCharacter(uint32_t character);

private:
    float m_LineSpacing = 0.1f;
    int32_t m_FontSize = 0;
    PPtr<Material> m_DefaultMaterial;
    PPtr<Texture> m_Texture;
    FontImpl* m_Impl = nullptr;
};

// The built-in "Arial.ttf" font, or null when the built-in resources have none.
Font* GetDefaultFont();
}
