/*
 * Keeps a font's character records and finds free places for new glyphs in its texture. The
 * records live twice: in a list in table order and in a set sorted for binary search, which the
 * lookups use. A request is first turned into a key with the size, style and index the font really
 * serves. The packer fills square regions of the texture one after another, placing rectangles at
 * free corners and moving on when one does not fit. Its cursor points into the set of corners, so
 * Reset has to run before the first rectangle is packed.
 */
#include "Modules/TextRendering/Public/FontImpl.h"
#include <algorithm>
#include "Modules/TextRendering/Public/Font.h"

namespace TextRendering
{
namespace
{
// Strict comparisons let rectangles touch: one covering 0 to 10 and one starting at 10 do not
// overlap, since 10 < 10 is false.
bool Overlaps(const PackerRect& a, const PackerRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}
}

bool GlyphPacker::Fits(const PackerRect& rect) const
{
    // Signed, so that the positions of -1 tried while sliding compare as negative. Coordinates are
    // relative to the region, not to the texture.
    const int32_t side = static_cast<int32_t>(m_RegionSide);
    if (rect.x < 0 || rect.y < 0 || rect.x + rect.width > side || rect.y + rect.height > side)
        return false;
    for (const PackerRect& placed : m_PlacedRects)
        if (Overlaps(rect, placed))
            return false;
    return true;
}

bool GlyphPacker::PlaceInRegion(int32_t width, int32_t height, PackerRect& placed)
{
    // If the search already starts at the first corner, a second pass would only try the same
    // corners again.
    const bool fromFirst = m_Cursor == m_FreeCorners.begin();
    for (int pass = 0; pass < 2; ++pass)
    {
        for (auto corner = m_Cursor; corner != m_FreeCorners.end(); ++corner)
        {
            PackerRect rect{corner->x, corner->y, width, height};
            if (!Fits(rect))
                continue;
            // Slides the rectangle left a pixel at a time and keeps the last position that fits.
            // It ends at a neighbour or at x = -1, which Fits refuses.
            for (PackerRect left = rect; --left.x, Fits(left);)
                rect = left;
            // Runs from the position reached on the left, closing gaps above in the same way.
            for (PackerRect up = rect; --up.y, Fits(up);)
                rect = up;
            m_PlacedRects.push_back(rect);
            // The used corner is dropped and the next search goes on behind it. Corners that were
            // too tight stay in the set for smaller glyphs.
            m_Cursor = m_FreeCorners.erase(corner);
            const int32_t side = static_cast<int32_t>(m_RegionSide);
            // New corners arise at the right and lower ends, if still inside the region: a 10 x 12
            // rectangle at (0, 0) adds (10, 0) and (0, 12).
            if (rect.x + rect.width < side)
                m_FreeCorners.insert(PackerCorner{rect.x + rect.width, rect.y});
            if (rect.y + rect.height < side)
                m_FreeCorners.insert(PackerCorner{rect.x, rect.y + rect.height});
            placed = rect;
            return true;
        }
        // From the cursor to the end without a fit: once more from the first corner.
        if (fromFirst || pass == 1)
            break;
        m_Cursor = m_FreeCorners.begin();
    }
    return false;
}

FontImpl::FontImpl(Font& owner, MemLabelId label)
    : m_Owner(owner)
    , m_CharacterRects(label)
{
}

FontImpl::~FontImpl()
{
    DestroyFontFaceCache(m_FaceCache);
}

void FontImpl::Reset()
{
    m_Tracking = 1.0f;
    m_AsciiStartOffset = 0;
    m_ConvertCase = 0;
}

int32_t FontImpl::MapCharacterIndex(uint32_t character) const
{
    uint32_t mapped = character;
    const uint32_t low = character & 0xFF;
    if (m_ConvertCase == 2 || m_ConvertCase == 1)
    {
        // Adding 224 is subtracting 32 modulo 256: 'a' is 97, 97 + 224 = 321, and the low byte is
        // 65, 'A'. The mask below drops the carry.
        if (m_ConvertCase == 2 && low >= 'A' && low <= 'Z')
            mapped += 32;
        else if (m_ConvertCase == 1 && low >= 'a' && low <= 'z')
            mapped += 224;
        mapped = static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(mapped & 0xFF)));
    }
    // Unsigned, so that a character from a script far from the offset wraps instead of
    // overflowing; the index is compared unsigned anyway.
    return static_cast<int32_t>(mapped - static_cast<uint32_t>(m_AsciiStartOffset));
}

CharacterInfo FontImpl::MakeKey(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const
{
    CharacterInfo key;
    key.index = MapCharacterIndex(character);
    const int32_t fontSize = m_Owner.GetFontSize();
    // Size 0 means the font's own size. Requests above the limit share one entry: 800 is looked up
    // as 500.
    key.size = std::min(size != 0 ? size : fontSize, Font::kMaxFontSize);
    key.style = style;
    // A fixed sheet has one rendering, so its key does not depend on the caller's scale.
    key.pixelsPerUnit = IsDynamic() ? pixelsPerUnit : 1.0f;
    if (!IsDynamic())
    {
        if (key.size != fontSize)
        {
            // The table holds the font's own size only (stored as 0, kept as the font's size):
            // the glyph is served at that size and the caller told.
            key.size = fontSize;
            if (errorMask != nullptr)
                *errorMask |= Font::kErrorSizeIgnored;
        }
        if (key.style != 0)
        {
            key.style = 0;
            if (errorMask != nullptr)
                *errorMask |= Font::kErrorStyleIgnored;
        }
    }
    return key;
}

const CharacterInfo* FontImpl::FindKey(const CharacterInfo& key) const
{
    auto found = std::lower_bound(m_CharacterSet.begin(), m_CharacterSet.end(), key, CharacterInfoLess());
    // The search yields the first record not below the key; it is a match only if the key is not
    // below that record either.
    if (found == m_CharacterSet.end() || CharacterInfoLess()(key, *found))
        return nullptr;
    // Points into the set's own storage, so it is good only until a record is added or the set is
    // cleared or rebuilt.
    return &*found;
}

const CharacterInfo* FontImpl::FindCharacter(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const
{
    return FindKey(MakeKey(character, size, style, errorMask, pixelsPerUnit));
}

void FontImpl::MarkUsed(const CharacterInfo& entry, int32_t frame)
{
    // The position is worked out from the address, so the entry has to be one FindCharacter
    // returned from the unchanged set. The copy in m_CharacterRects keeps its old frame.
    const size_t position = static_cast<size_t>(&entry - m_CharacterSet.data());
    if (position < m_CharacterSet.size())
        m_CharacterSet[position].lastUsedFrame = frame;
}

const float* FontImpl::FindKerning(uint16_t first, uint16_t second) const
{
    auto found = m_KerningValues.lower_bound(KerningPair(first, second));
    // The search may stop at a later pair, so both halves are compared. Null means the pair has no
    // value, which differs from a stored 0.
    if (found == m_KerningValues.end() || found->first.first != first || found->first.second != second)
        return nullptr;
    return &found->second;
}

void FontImpl::BuildCharacterSet()
{
    m_CharacterSet.clear();
    for (size_t i = 0; i < m_CharacterRects.size(); ++i)
    {
        CharacterInfo record = m_CharacterRects[i];
        // An index of -1 stands for the record's position in the table, and a size of 0 for the
        // font's own. Both are resolved in the copy, leaving the table as it was stored.
        if (record.index == -1)
            record.index = static_cast<int32_t>(i);
        if (record.size == 0)
            record.size = m_Owner.GetFontSize();
        auto at = std::lower_bound(m_CharacterSet.begin(), m_CharacterSet.end(), record, CharacterInfoLess());
        // Of several records with the same key the first in the table wins.
        if (at == m_CharacterSet.end() || CharacterInfoLess()(record, *at))
            m_CharacterSet.insert(at, record);
    }
}

void FontImpl::RecordPackedCharacter(uint32_t character, const Rectf& uv, const Rectf& vert, float advance, int32_t size, int32_t style, bool flipped,
                                     float pixelsPerUnit, int32_t frame)
{
    CharacterInfo record;
    record.index = static_cast<int32_t>(character) - m_AsciiStartOffset;
    record.uv = uv;
    record.vert = vert;
    record.advance = advance;
    record.size = size != 0 ? size : m_Owner.GetFontSize();
    record.style = style;
    record.flipped = flipped;
    record.pixelsPerUnit = pixelsPerUnit;
    record.lastUsedFrame = frame;
    m_CharacterRects.push_back(record);
    // Inserting at the sorted place keeps binary search valid, but shifts later records, so
    // entries looked up earlier must not be used afterwards.
    auto at = std::lower_bound(m_CharacterSet.begin(), m_CharacterSet.end(), record, CharacterInfoLess());
    if (at == m_CharacterSet.end() || CharacterInfoLess()(record, *at))
        m_CharacterSet.insert(at, record);
}

void FontImpl::ClearCharacters()
{
    m_CharacterRects.clear();
    m_CharacterSet.clear();
}

void FontImpl::BuildGridCharacters(int32_t countX, int32_t countY, const std::vector<std::pair<int32_t, float>>& kerning)
{
    // Parks the negated column count until ConvertGridFont knows the texture's width.
    m_PixelScale = -static_cast<float>(countX);
    m_CharacterRects.clear();
    if (countX <= 0 || countY <= 0)
        return;
    const float x = static_cast<float>(countX);
    const float y = static_cast<float>(countY);
    for (int32_t i = 0; i < countX * countY; ++i)
    {
        CharacterInfo record;
        record.index = i;
        // Cells run from the top row down while the texture's y runs up. In a 16 x 16 grid cell 17
        // is column 1 of row 1: x = 1/16 and y = 1 - 1/16 - 1/16 = 0.875.
        record.uv = Rectf(static_cast<float>(i % countX) / x, 1.0f - static_cast<float>(i / countX) / y - 1.0f / y, 1.0f / x, 1.0f / y);
        record.vert = Rectf(0.0f, 0.0f, 1.0f, -1.0f);
        record.advance = 1.0f;
        // Entries are keyed by character code: with an offset of 32, code 65 sets the advance of
        // cell 33. The first match wins, and the 64-bit difference cannot overflow for any stored
        // code.
        for (const auto& entry : kerning)
            if (static_cast<int64_t>(entry.first) - m_AsciiStartOffset == i)
            {
                record.advance = entry.second;
                break;
            }
        record.size = 0;
        m_CharacterRects.push_back(record);
    }
}

void FontImpl::ConvertGridFont(int32_t textureDataWidth, bool hasTexture, float& lineSpacing)
{
    // 16 columns on a texture 256 wide give 16 / 256 = 0.0625, so each quad becomes 1 / 0.0625 =
    // 16 units wide and an advance of 1 becomes 16. Without a usable texture the scale is 1 and
    // the sizes stay.
    m_PixelScale = hasTexture && textureDataWidth != 0 ? -m_PixelScale / static_cast<float>(textureDataWidth) : 1.0f;
    for (CharacterInfo& record : m_CharacterRects)
    {
        record.vert = Rectf(0.0f, 0.0f, 1.0f / m_PixelScale, -1.0f / m_PixelScale);
        record.advance /= m_PixelScale;
    }
    lineSpacing /= m_PixelScale;
}

bool GlyphPacker::PackRectangle(int32_t width, int32_t height, int32_t& x, int32_t& y)
{
    PackerRect placed;
    // A rectangle larger than a region fails in each one, so the loop uses up the remaining
    // regions before it returns false.
    while (!PlaceInRegion(width, height, placed))
    {
        // 256 x 256 with a side of 128 has 4 regions, so at index 3 the test 4 <= 4 ends the
        // search.
        if ((m_TextureWidth / m_RegionSide) * (m_TextureHeight / m_RegionSide) <= m_RegionIndex + 1)
            return false;
        ++m_RegionIndex;
        Reset();
    }
    // Regions are numbered row by row, which needs a width that is a multiple of the side. Region
    // 3 above starts at 384: 384 % 256 = 128 and 384 / 256 = 1 row, so its origin is (128, 128).
    const uint32_t regionStart = m_RegionSide * m_RegionIndex;
    x = placed.x + static_cast<int32_t>(regionStart % m_TextureWidth);
    y = placed.y + static_cast<int32_t>((regionStart / m_TextureWidth) * m_RegionSide);
    return true;
}

void GlyphPacker::Reset()
{
    m_FreeCorners.clear();
    m_FreeCorners.insert(PackerCorner{0, 0});
    m_PlacedRects.clear();
    // Clearing the corners invalidates the old cursor, so it is set anew last. The region index is
    // left to the caller.
    m_Cursor = m_FreeCorners.begin();
}
}
