/*
 * Reads, checks and converts a font's stored data and answers character lookups from the table
 * kept in its FontImpl. Transfer moves the fields of both objects and, when reading, replaces
 * values out of range and converts older versions. AwakeFromLoad completes the work once
 * references can be resolved: grid fonts are scaled by their texture's width, the sorted character
 * set is built, and a dynamic font gets its faces and an empty texture. The lookups search that
 * set, so they depend on AwakeFromLoad or on glyphs packed since.
 */
#include "Modules/TextRendering/Public/Font.h"
#include <limits>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/Material.h"

namespace TextRendering
{
VZ_DEFINE_OBJECT_CLASS(Font)
VZ_IMPLEMENT_OBJECT_SERIALIZE(Font)

namespace
{
int32_t CurrentFrame()
{
    // Without a time manager every glyph is stamped with frame 0.
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// The ranges the text code needs of the stored integers it computes with; a value that passes
// cannot overflow the sums and products it feeds.
// The character code of table index 0: characters are 16-bit codes, so the index (character
// minus the offset) and the character again (offset plus index) stay small.
constexpr int32_t kMaxAsciiStartOffset = 0xFFFF;
// Pixels between and around packed glyphs: a rectangle larger than the largest font texture is
// never placed, and below 0 the glyph's pixels would lie outside its rectangle. The packer's sums
// (a glyph of at most the largest texture plus both) stay far inside the integers.
constexpr int32_t kMaxGlyphSpacing = kMaxFontTextureSize;
// The texture's region side is computed from 8 x the font size.
constexpr int32_t kMaxStoredFontSize = std::numeric_limits<int32_t>::max() / 8;
// The limits are -268435456 and 268435455. 8 x the first is exactly the lowest int32; 8 x
// 268435456 would be one past the highest.
constexpr int32_t kMinStoredFontSize = std::numeric_limits<int32_t>::min() / 8;
// A grid font's cells are table indices of 16-bit character codes.
constexpr int32_t kMaxGridCells = 0x10000;

// A stored integer outside [lowest, highest] is reported, naming the font and the field, and
// read as the field's default.
void ReadInRange(const Font& font, const char* field, int32_t& value, int32_t lowest, int32_t highest, int32_t fallback)
{
    // Both ends are allowed, so a padding of 0 or of 4096 is kept as stored.
    if (value >= lowest && value <= highest)
        return;
    VZ_REPORT_OBJECT(kModeError, font.GetInstanceID(), "Font '%s' has an invalid %s (%d); %d is used", font.GetName(), field, value, fallback);
    value = fallback;
}
}

// The impl receives a reference to a font that is still being constructed, so its constructor may
// store the reference but not use the font through it.
Font::Font(MemLabelId label)
    : NamedObject(label)
    , m_Impl(VZ_NEW(FontImpl, label)(*this, label))
{
}

Font::~Font()
{
    // The font is the sole owner of the impl, whose destructor in turn releases the face cache.
    DeleteObjectWithLabel(m_Impl, GetMemoryLabel());
}

void Font::RegisterClass(const ClassRegistration& row)
{
    ClassTypeRegistration registration = MakeObjectClassRegistration<Font>(row, false);
    registration.initializeClass = &InitializeTextRenderingFonts;
    registration.cleanupClass = &CleanupTextRenderingFonts;
    RegisterClassType(registration);
}

// Restores the line spacing and the impl's tracking, start offset and case conversion. The font
// size, material and texture are not set here.
void Font::Reset()
{
    Super::Reset();
    m_LineSpacing = 0.1f;
    m_Impl->Reset();
}

// One body serves reading, writing and reference remapping. The order of the calls is the stored
// layout, so moving, adding or removing one changes the format and calls for a new version with a
// conversion below.
template<typename TransferFunction>
void Font::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.SetVersion(5);
    transfer.Transfer(m_LineSpacing, "m_LineSpacing");
    transfer.Transfer(m_DefaultMaterial, "m_DefaultMaterial");
    // The size is an integer in memory but a float in the data. It travels through this local in
    // both directions and is converted back and checked only when reading.
    float fontSize = static_cast<float>(m_FontSize);
    transfer.Transfer(fontSize, "m_FontSize");
    transfer.Transfer(m_Texture, "m_Texture");
    transfer.Align();

    FontImpl& impl = *m_Impl;
    transfer.Transfer(impl.m_AsciiStartOffset, "m_AsciiStartOffset");
    transfer.Transfer(impl.m_Tracking, "m_Tracking");
    transfer.Transfer(impl.m_CharacterSpacing, "m_CharacterSpacing");
    transfer.Transfer(impl.m_CharacterPadding, "m_CharacterPadding");
    transfer.Transfer(impl.m_ConvertCase, "m_ConvertCase");
    if constexpr (TransferFunction::IsReading())
    {
        // The whole table is read even if it is dropped right after, so that the fields behind it
        // are read from their own place.
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects", kMetaAlignAfter);
        // A dynamic font's table is made at run time.
        if (impl.IsDynamic())
            impl.m_CharacterRects.clear();
    }
    else if (impl.IsDynamic() && !TransferFunction::IsRemapPPtrTransfer())
    {
        // An empty table keeps the field in the layout without storing glyph positions that are
        // valid only for the current texture.
        dynamic_array<CharacterInfo> none(GetMemoryLabel());
        transfer.Transfer(none, "m_CharacterRects", kMetaAlignAfter);
    }
    else
        transfer.Transfer(impl.m_CharacterRects, "m_CharacterRects", kMetaAlignAfter);
    transfer.Transfer(impl.m_KerningValues, "m_KerningValues");
    transfer.Transfer(impl.m_PixelScale, "m_PixelScale");
    transfer.Align();
    transfer.Transfer(impl.m_FontData, "m_FontData", kMetaAlignAfter);
    transfer.Align();
    transfer.Transfer(impl.m_Ascent, "m_Ascent");
    transfer.Transfer(impl.m_Descent, "m_Descent");
    transfer.Transfer(impl.m_DefaultStyle, "m_DefaultStyle");
    transfer.Transfer(impl.m_FontNames, "m_FontNames");
    transfer.Transfer(impl.m_FallbackFonts, "m_FallbackFonts", kMetaAlignAfter);
    transfer.Align();
    transfer.Transfer(impl.m_FontRenderingMode, "m_FontRenderingMode");
    transfer.Transfer(impl.m_UseLegacyBoundsCalculation, "m_UseLegacyBoundsCalculation");
    transfer.Transfer(impl.m_ShouldRoundAdvanceValue, "m_ShouldRoundAdvanceValue");

    // These checks come before the conversions of older versions, because BuildGridCharacters
    // computes with the start offset. The size is compared as a double against open limits one
    // further out, since the cast truncates: 268435455 passes, 268435456 is refused, and NaN fails
    // both comparisons.
    if constexpr (TransferFunction::IsReading())
    {
        // Only a size 8 x of which an int32 holds converts; a damaged one (NaN, infinite, too
        // large) is refused and the size kept.
        if (static_cast<double>(fontSize) > kMinStoredFontSize - 1.0 && static_cast<double>(fontSize) < kMaxStoredFontSize + 1.0)
            m_FontSize = static_cast<int32_t>(fontSize);
        else
            VZ_REPORT_OBJECT(kModeError, GetInstanceID(), "Font '%s' has an invalid font size (%g)", GetName(), static_cast<double>(fontSize));
        ReadInRange(*this, "m_AsciiStartOffset", impl.m_AsciiStartOffset, 0, kMaxAsciiStartOffset, 0);
        ReadInRange(*this, "m_CharacterSpacing", impl.m_CharacterSpacing, 0, kMaxGlyphSpacing, 0);
        // A stored padding of 0 is valid and kept; the fallback of 1 replaces only a value out of
        // range.
        ReadInRange(*this, "m_CharacterPadding", impl.m_CharacterPadding, 0, kMaxGlyphSpacing, 1);
    }
    // Compiled only for transfer types that can be asked for the version of their data.
    if constexpr (requires { transfer.IsVersionAtMost(1); })
    {
        // Version 1 stored the spacing without the line itself: 0.1 becomes 1.1.
        if (transfer.IsVersion(1))
            m_LineSpacing += 1.0f;
        // Has to follow the correction above, since it uses the corrected spacing. With an ascent
        // of 1 and a spacing of 1.1 the descent becomes -0.1.
        if (transfer.IsVersionAtMost(4))
            impl.m_Descent = impl.m_Ascent - m_LineSpacing;
        if (transfer.IsVersionAtMost(3))
        {
            bool gridFont = false;
            transfer.Transfer(gridFont, "m_GridFont");
            if (gridFont)
            {
                int32_t countX = 0;
                int32_t countY = 0;
                std::vector<std::pair<int32_t, float>> kerning;
                transfer.Transfer(countX, "m_FontCountX");
                transfer.Transfer(countY, "m_FontCountY");
                transfer.Transfer(kerning, "m_PerCharacterKerning");
                // The columns are checked first because the limit for the rows depends on them: 16
                // columns allow 4096 rows, keeping the product at 65536 or less. With 0 columns
                // the division is avoided.
                ReadInRange(*this, "m_FontCountX", countX, 0, kMaxGridCells, 0);
                ReadInRange(*this, "m_FontCountY", countY, 0, countX != 0 ? kMaxGridCells / countX : kMaxGridCells, 0);
                // Leaves the negated column count in m_PixelScale, which AwakeFromLoad takes as
                // the sign that the scaling is still to be done.
                impl.BuildGridCharacters(countX, countY, kerning);
            }
        }
    }
}

void Font::AwakeFromLoad(AwakeFromLoadMode mode)
{
    Super::AwakeFromLoad(mode);
    FontImpl& impl = *m_Impl;
    // A negative scale marks a grid font not yet converted. The conversion makes it positive, so
    // waking the same font again does not scale its records twice.
    if (impl.m_PixelScale < 0.0f)
    {
        const Texture* texture = GetFontTexture();
        impl.ConvertGridFont(texture != nullptr ? texture->GetDataWidth() : 0, texture != nullptr, m_LineSpacing);
    }
    // Has to follow the grid conversion, because the set holds copies of the records and would
    // otherwise keep the unscaled quads and advances.
    impl.BuildCharacterSet();
    // The lowest bit of the mode marks a load from disk.
    const bool fromDisk = (static_cast<int32_t>(mode) & 1) != 0;
    if (impl.IsDynamic())
    {
        // Setup is never left without a name: the lack is reported and one is filled in before
        // SetupDynamicFont runs.
        if (impl.m_FontNames.empty())
        {
            ErrorStringObject("Font does not contain font names!", GetInstanceID());
            impl.m_FontNames.push_back(core::string("Arial"));
        }
        SetupDynamicFont(*this);
        RebuildFontTexture(*this);
        if (mode == kAwakeFromLoadDefault || fromDisk)
            InvokeTextureRebuilt(*this);
    }
    // Cached text meshes may still refer to the earlier state of a font changed in memory; a load
    // from disk skips this notice.
    if (!fromDisk)
        NotifyFontTextureChanged();
}

Texture* Font::GetFontTexture() const
{
    if (Texture* texture = m_Texture.Get())
        return texture;
    if (Material* material = m_DefaultMaterial.Get())
        return material->GetTexture(FastPropertyName("_MainTex")).Get();
    return nullptr;
}

void Font::SetTexture(Texture* texture)
{
    m_Texture = texture;
}

Material* Font::GetDefaultMaterial() const
{
    return m_DefaultMaterial.Get();
}

void Font::SetDefaultMaterial(Material* material)
{
    m_DefaultMaterial = material;
}

void Font::GetCharacterRenderInfo(uint32_t character, int32_t size, int32_t style, Rectf& vert, Rectf& uv, bool& flipped, uint32_t* errorMask,
                                  float pixelsPerUnit) const
{
    // A plain lookup that does not stamp the glyph with the current frame, so drawing through it
    // does not mark the glyph as in use.
    const CharacterInfo* entry = m_Impl->FindCharacter(character, size, style, errorMask, pixelsPerUnit);
    vert = entry != nullptr ? entry->vert : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    uv = entry != nullptr ? entry->uv : Rectf(0.0f, 0.0f, 0.0f, 0.0f);
    flipped = entry != nullptr && entry->flipped;
}

bool Font::HasCharacterInTexture(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit)
{
    const CharacterInfo* entry = m_Impl->FindCharacter(character, size, style, errorMask, pixelsPerUnit);
    if (entry == nullptr)
        return false;
    // The stamp tells a later rebuild which glyphs are still in use.
    m_Impl->MarkUsed(*entry, CurrentFrame());
    return true;
}

float Font::GetCharacterAdvance(uint32_t character, int32_t size, int32_t style, uint32_t* errorMask, float pixelsPerUnit) const
{
    const CharacterInfo* entry = m_Impl->FindCharacter(character, size, style, errorMask, pixelsPerUnit);
    // The stored advance is left untouched and scaled on the way out: 8 with a tracking of 1.5
    // returns 12.
    return entry != nullptr ? entry->advance * m_Impl->m_Tracking : 0.0f;
}

bool Font::HasCharacter(uint32_t character)
{
    // Answers from the code alone, without asking the face whether it has a glyph.
    if (IsDynamic())
        return character >= 32;
    // Size 0 and style 0 select the font's own entry. As a side effect the character is marked
    // used.
    return HasCharacterInTexture(character, 0, 0, nullptr, 1.0f);
}

Font* GetDefaultFont()
{
    Object* found = GetBuiltinResourceManager().GetResource(&Font::GetClassTypeStatic(), core::string("Arial.ttf", kMemString));
    // The type is checked before the cast, so a resource of another class gives null, just as a
    // missing one does.
    return found != nullptr && found->Is<Font>() ? static_cast<Font*>(found) : nullptr;
}
}
