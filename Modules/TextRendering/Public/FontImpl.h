#pragma once
// The implementation record of a font: its character table and the sorted character set every
// lookup searches, the kerning table, the embedded font data and names, the packer state of the
// dynamic font texture and the cache of open FreeType faces. Main thread.
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace TextRendering
{
class Font;

// One glyph of a font: where it lies in the texture (uv), its quad relative to the cursor and the
// baseline with y up (vert), its advance, and the key it is found under.
struct CharacterInfo
{
    static constexpr const char* kSerializedTypeName = "CharacterInfo";

    int32_t index = -1; // -1: unset
    Rectf uv = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    Rectf vert = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    float advance = 0.0f;
    int32_t size = 0; // 0: the font's size
    int32_t style = 0;
    float pixelsPerUnit = 1.0f;
    int32_t lastUsedFrame = 0;
    bool flipped = false; // stored rotated in the texture

    // Index, rectangles, advance and the flipped flag; the key's size, style and scale are not
    // stored. Data before version 2 takes its advance from the quad's width.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);
};

// The lookup order of the character set: index (unsigned), size, style descending, pixels per
// unit. Equal keys are one entry.
struct CharacterInfoLess
{
    bool operator()(const CharacterInfo& a, const CharacterInfo& b) const
    {
        if (a.index != b.index)
            return static_cast<uint32_t>(a.index) < static_cast<uint32_t>(b.index);
        if (a.size != b.size)
            return a.size < b.size;
        if (a.style != b.style)
            return a.style > b.style;
        return a.pixelsPerUnit < b.pixelsPerUnit;
    }
};

// A point of the packer's free set, ordered by x + y, then by x.
struct PackerCorner
{
    int32_t x;
    int32_t y;
    bool operator<(const PackerCorner& o) const { return x + y != o.x + o.y ? x + y < o.x + o.y : x < o.x; }
};

struct PackerRect
{
    int32_t x, y, width, height;
};

// The packer of the dynamic font texture: the texture is cut into square regions of the region
// side, numbered row by row, filled one at a time from free corners.
class GlyphPacker
{
public:
    GlyphPacker() { Reset(); }
    GlyphPacker(const GlyphPacker&) = delete;
    GlyphPacker& operator=(const GlyphPacker&) = delete;

    // Back to one free corner at (0, 0), nothing placed.
    void Reset();
    // Places a width × height rectangle: from the cursor through the free corners of the current
    // region (pushed left, then up, as far as it still fits), else in the next region; its
    // position in the texture, or false when no region is left.
    bool PackRectangle(int32_t width, int32_t height, int32_t& x, int32_t& y);

    std::vector<PackerRect> m_PlacedRects;
    std::set<PackerCorner> m_FreeCorners;
    std::set<PackerCorner>::iterator m_Cursor;
    uint32_t m_TextureWidth = 256;
    uint32_t m_TextureHeight = 256;
    uint32_t m_RegionSide = 1;
    uint32_t m_RegionIndex = 0;

private:
    bool Fits(const PackerRect& rect) const;
    bool PlaceInRegion(int32_t width, int32_t height, PackerRect& placed);
};

// The open FreeType faces of a font by (name, style bits); defined by the glyph source.
struct FontFaceCache;
void DestroyFontFaceCache(FontFaceCache* cache);

typedef std::pair<uint16_t, uint16_t> KerningPair;

class FontImpl
{
public:
    // The convert-case value that marks a dynamic font.
    static constexpr int32_t kDynamicFont = -2;

    FontImpl(Font& owner, MemLabelId label);
    ~FontImpl();
    FontImpl(const FontImpl&) = delete;
    FontImpl& operator=(const FontImpl&) = delete;

    void Reset();
    bool IsDynamic() const { return m_ConvertCase == kDynamicFont; }

    // The table index of a character: case conversion, then minus the ASCII start offset.
    int32_t MapCharacterIndex(uint32_t character) const;
    // The entry of (character, size, style, scale), or null. For a font that is not dynamic a size
    // other than its own becomes 0 (error bit 1) and a style other than 0 becomes 0 (error bit 2).
    const CharacterInfo* FindCharacter(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const;
    // The lookup key of a character as the three lookups build it.
    CharacterInfo MakeKey(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const;
    const CharacterInfo* FindKey(const CharacterInfo& key) const;

    // The entry of the first pair not less than (first, second) when both characters match.
    const float* FindKerning(uint16_t first, uint16_t second) const;

    // Rebuilds the sorted set from the table: an unset index becomes the record's position, an
    // unset size the font's; of equal keys the first stays.
    void BuildCharacterSet();
    // Appends a packed glyph to the table and the set, used in the given frame.
    void RecordPackedCharacter(uint32_t character, const Rectf& uv, const Rectf& vert, float advance, int32_t size, int32_t style, bool flipped,
                               float pixelsPerUnit, int32_t frame);
    // Empties the table and the set.
    void ClearCharacters();
    // Marks an entry used in the frame (the set holds copies: the marks live there).
    void MarkUsed(const CharacterInfo& entry, int32_t frame);
    const std::vector<CharacterInfo>& GetCharacterSet() const { return m_CharacterSet; }

    // Version 3 grid fonts: X × Y cells with a per-character kerning; the pixel scale becomes −X.
    void BuildGridCharacters(int32_t countX, int32_t countY, const std::vector<std::pair<int32_t, float>>& kerning);
    // Old grid fonts (negative pixel scale): quads and advances in pixels of the texture.
    void ConvertGridFont(int32_t textureDataWidth, bool hasTexture, float& lineSpacing);

    Font& m_Owner;
    std::map<KerningPair, float> m_KerningValues;
    float m_Tracking = 1.0f;
    int32_t m_CharacterSpacing = 0;
    int32_t m_CharacterPadding = 1;
    int32_t m_AsciiStartOffset = 0;
    bool m_UseLegacyBoundsCalculation = false;
    bool m_ShouldRoundAdvanceValue = true;
    int32_t m_ConvertCase = 0;
    float m_PixelScale = 0.1f;
    dynamic_array<CharacterInfo> m_CharacterRects;
    std::vector<char> m_FontData;
    std::vector<core::string> m_FontNames;
    std::vector<PPtr<Font>> m_FallbackFonts;

    // The dynamic texture's size and packer state.
    GlyphPacker m_Packer;

    uint32_t m_DefaultStyle = 0;
    float m_Ascent = 0.0f;
    float m_Descent = 0.0f;
    int32_t m_FontRenderingMode = 0;
    int32_t m_NotificationDepth = 0;
    FontFaceCache* m_FaceCache = nullptr;

private:
    std::vector<CharacterInfo> m_CharacterSet;
};

template<typename TransferFunction>
void CharacterInfo::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(2);
    uint32_t storedIndex = static_cast<uint32_t>(index);
    transfer.Transfer(storedIndex, "index");
    transfer.Transfer(uv, "uv");
    transfer.Transfer(vert, "vert");
    transfer.Transfer(advance, "advance");
    transfer.Transfer(flipped, "flipped");
    transfer.Align();
    if constexpr (TransferFunction::IsReading())
    {
        index = static_cast<int32_t>(storedIndex);
        if constexpr (requires { transfer.IsVersionAtMost(1); })
        {
            if (transfer.IsVersionAtMost(1))
                advance = vert.width;
        }
    }
}
}
