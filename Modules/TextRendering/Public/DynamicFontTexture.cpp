/*
 * Keeps a dynamic font's characters in one Alpha8 texture and adds glyphs as text asks for them.
 * CacheFontForText gathers the distinct characters a text needs, and AddCharacterToTexture
 * renders, packs, uploads and records those that are absent. When the packer has no room,
 * GrowFontTexture enlarges its sizes if needed and RebuildFontTexture empties the texture, after
 * which the whole request set is placed again. A rebuild makes earlier texture coordinates stale,
 * which is why it is followed by the change callbacks.
 */
#include "Modules/TextRendering/Public/DynamicFontTexture.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace TextRendering
{
namespace
{
FontTextureChangedFunction s_TextureChanged = nullptr;
FontTextureRebuiltFunction s_TextureRebuilt = nullptr;

// Alpha8 and its graphics format for partial device uploads.
constexpr int32_t kAlpha8 = 1;
constexpr uint32_t kAlpha8GraphicsFormat = 54;

int32_t CurrentFrame()
{
    const TimeManager* time = GetTimeManagerPtr();
    return time != nullptr ? time->GetFrameCount() : 0;
}

// Rounds up: 80 gives 128, 128 stays, 0 gives 1. The value must not exceed 2^31, the largest power
// of two a uint32_t holds.
uint32_t NextPowerOfTwo(uint32_t value)
{
    uint32_t result = 1;
    while (result < value)
        result <<= 1;
    return result;
}

Texture2D* FontTexture2D(Font& font)
{
    Texture* texture = font.GetFontTexture();
    return texture != nullptr && texture->Is<Texture2D>() ? static_cast<Texture2D*>(texture) : nullptr;
}

bool UpdatesThroughCPUCopy()
{
    return GetGraphicsCaps().updatesTexturesThroughCPUCopy;
}

// Writes an Alpha8 block into the texture at (x, y): into its CPU copy, or to the device.
void UploadBlock(Texture2D& texture, const uint8_t* pixels, int32_t x, int32_t y, int32_t width, int32_t height)
{
    // Blocks in the CPU copy need a later Apply, which callers make once after their last block;
    // the other path writes to the device directly. Pixels are tightly packed, width bytes per
    // row.
    if (UpdatesThroughCPUCopy())
    {
        ImageReference target;
        if (!texture.GetWritableImageReference(target, 0, 0))
            return;
        const ImageReference source(width, height, width, kAlpha8, const_cast<uint8_t*>(pixels));
        target.BlitImageAt(x, y, source);
    }
    else if (GfxDevice* device = GetGfxDevice())
        device->UploadTextureSubData2D(texture.GetTextureID(),
                                       pixels,
                                       static_cast<size_t>(width) * static_cast<size_t>(height),
                                       0,
                                       RectInt{x, y, width, height},
                                       kAlpha8GraphicsFormat);
}

// The glyph as stored: a glyph wider than tall is turned (its rows become columns), others
// keep their rows at a pitch of their width.
bool StoreGlyph(const RenderedGlyph& glyph, std::vector<uint8_t>& stored, int32_t& width, int32_t& rows)
{
    const int32_t w = glyph.width;
    const int32_t h = glyph.rows;
    stored.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    // A glyph without pixels is kept as 0 by 0: its character still gets a record with its
    // advance.
    if (glyph.bitmap == nullptr)
    {
        width = rows = 0;
        return false;
    }
    const int32_t pitch = std::abs(glyph.pitch);
    // Turning makes the stored width the smaller side. The stored pixel at column i, row j comes
    // from source column w - 1 - j, row h - 1 - i: for a glyph 3 wide and 2 tall, stored (0, 0) is
    // the source's last pixel, (2, 1). The true result becomes the character's flipped flag.
    if (h < w)
    {
        width = h;
        rows = w;
        for (int32_t j = 0; j < rows; ++j)
            for (int32_t i = 0; i < width; ++i)
                stored[static_cast<size_t>(j * width + i)] = glyph.bitmap[(h - 1 - i) * pitch + (w - 1 - j)];
        return true;
    }
    width = w;
    rows = h;
    for (int32_t j = 0; j < h; ++j)
        std::memcpy(&stored[static_cast<size_t>(j * w)], glyph.bitmap + j * pitch, static_cast<size_t>(w));
    return false;
}
}

void SetFontTextureChangedFunction(FontTextureChangedFunction function)
{
    s_TextureChanged = function;
}

void SetFontTextureRebuiltFunction(FontTextureRebuiltFunction function)
{
    s_TextureRebuilt = function;
}

void NotifyFontTextureChanged()
{
    if (s_TextureChanged != nullptr)
        s_TextureChanged();
}

void InvokeTextureRebuilt(Font& font)
{
    if (s_TextureRebuilt != nullptr)
        s_TextureRebuilt(font);
}

// Changes just the packer's numbers; the texture follows at the next RebuildFontTexture. The
// smaller side doubles, height first when they are equal: 256x256, 256x512, 512x512. A hint of 20
// asks for a region side of 80 rounded up to 128, limited by the texture's width.
void GrowFontTexture(Font& font, int32_t sizeHint)
{
    FontImpl& impl = font.GetImpl();
    if (impl.m_Packer.m_TextureWidth < impl.m_Packer.m_TextureHeight)
        impl.m_Packer.m_TextureWidth *= 2;
    else
        impl.m_Packer.m_TextureHeight *= 2;
    const uint32_t wanted = NextPowerOfTwo(static_cast<uint32_t>(std::max(4 * sizeHint, 1)));
    impl.m_Packer.m_RegionSide = std::min(impl.m_Packer.m_TextureWidth, std::max(impl.m_Packer.m_RegionSide, wanted));
}

bool RebuildFontTexture(Font& font)
{
    if (!font.IsDynamic())
        return true;
    FontImpl& impl = font.GetImpl();
    const int32_t maximum = std::min(GetGraphicsCaps().maxTextureSize, kMaxFontTextureSize);
    // This refusal is what ends the growing in CacheFontForText. The sizes are cut back to the
    // maximum, so a later request starts from the largest allowed texture.
    if (impl.m_Packer.m_TextureWidth > static_cast<uint32_t>(maximum) || impl.m_Packer.m_TextureHeight > static_cast<uint32_t>(maximum))
    {
        VZ_REPORT_OBJECT(kModeError,
                         font.GetInstanceID(),
                         "Failed to update dynamic font (%s) texture; all the needed characters do not fit onto a single texture (max size %i). "
                         "Try using less text or a smaller font size.",
                         font.GetName(),
                         maximum);
        impl.m_Packer.m_TextureWidth = impl.m_Packer.m_TextureHeight = static_cast<uint32_t>(maximum);
        return false;
    }
    impl.ClearCharacters();
    Texture2D* texture = FontTexture2D(font);
    if (texture == nullptr)
        return false;
    texture->MarkAsDynamicFontTexture();

    const int32_t width = static_cast<int32_t>(impl.m_Packer.m_TextureWidth);
    const int32_t height = static_cast<int32_t>(impl.m_Packer.m_TextureHeight);
    const GfxDevice* device = GetGfxDevice();
    const GfxDeviceRenderer renderer = device != nullptr ? device->GetRenderer() : kGfxRendererNull;
    const bool reallocates = renderer == kGfxRendererMetal || renderer == kGfxRendererOpenGLES20 || renderer == kGfxRendererOpenGLES3x ||
                             renderer == kGfxRendererOpenGLCore;
    if (reallocates || texture->GetDataWidth() != width || texture->GetDataHeight() != height || texture->GetSharedTextureData() == nullptr)
    {
        if (!texture->InitTexture(width, height, kAlpha8, 0, 1, -1))
            return false;
        texture->Apply(false, false);
    }

    // AddCharacterToTexture writes the glyph's own pixels but not the padding and gaps around
    // them, so those have to be zero from here.
    const std::vector<uint8_t> zeros(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    UploadBlock(*texture, zeros.data(), 0, 0, width, height);
    if (UpdatesThroughCPUCopy())
        texture->Apply(false, false);

    impl.m_Packer.Reset();
    impl.m_Packer.m_RegionIndex = 0;
    // A font size of 20 asks for a region side of 160 rounded up to 256, again limited by the
    // texture's width.
    const uint32_t wanted = NextPowerOfTwo(static_cast<uint32_t>(std::max(8 * font.GetFontSize(), 1)));
    impl.m_Packer.m_RegionSide = std::min(impl.m_Packer.m_TextureWidth, std::max(impl.m_Packer.m_RegionSide, wanted));
    return true;
}

bool AddCharacterToTexture(Font& font, uint32_t character, int32_t size, int32_t style, float pixelsPerUnit)
{
    FontImpl& impl = font.GetImpl();
    Texture2D* texture = FontTexture2D(font);
    if (texture == nullptr)
        return false;
    RenderedGlyph glyph;
    if (!RenderGlyph(font, glyph, character, size, pixelsPerUnit, style))
    {
        // With an explicit size, a character no face can draw is recorded as an empty glyph.
        // Returning false would look like a full texture to CacheFontForText, which would then
        // rebuild and grow for it up to the maximum.
        if (size == 0)
            return false;
        glyph = RenderedGlyph();
    }
    if (impl.m_ShouldRoundAdvanceValue)
        glyph.advance = std::floor(glyph.advance + 0.5f);

    std::vector<uint8_t> stored;
    int32_t storedWidth = 0;
    int32_t storedRows = 0;
    const bool flipped = StoreGlyph(glyph, stored, storedWidth, storedRows);

    // Padding is in texture pixels and the quad in text units, hence the division. The quad's y is
    // its top and its height is negative: with padding 1 and pixelsPerUnit 2, y 7 and height -8
    // become 7.5 and -9.
    const float d = static_cast<float>(impl.m_CharacterPadding) / pixelsPerUnit;
    Rectf quad = glyph.quad;
    quad.x -= d;
    quad.y += d;
    quad.width += 2.0f * d;
    quad.height -= 2.0f * d;

    const int32_t padding = impl.m_CharacterPadding;
    // The spacing belongs to the packed rectangle but not to the uv below, which keeps neighbours
    // apart.
    const int32_t neededWidth = storedWidth + impl.m_CharacterSpacing + 2 * padding;
    const int32_t neededHeight = storedRows + impl.m_CharacterSpacing + 2 * padding;
    int32_t x = 0;
    int32_t y = 0;
    if (!impl.m_Packer.PackRectangle(neededWidth, neededHeight, x, y))
        return false;
    if (storedWidth * storedRows != 0)
        UploadBlock(*texture, stored.data(), x + padding, y + padding, storedWidth, storedRows);

    const float textureWidth = static_cast<float>(impl.m_Packer.m_TextureWidth);
    const float textureHeight = static_cast<float>(impl.m_Packer.m_TextureHeight);
    // The uv covers the glyph with its padding and has a negative height, starting past the last
    // row: a glyph stored as 10x12 at (0, 0) with padding 1 in a 256x256 texture gets y 14/256 and
    // height -14/256.
    const Rectf uv(static_cast<float>(x) / textureWidth,
                   static_cast<float>(storedRows + y + 2 * padding) / textureHeight,
                   static_cast<float>(storedWidth + 2 * padding) / textureWidth,
                   -static_cast<float>(storedRows + 2 * padding) / textureHeight);
    impl.RecordPackedCharacter(character, uv, quad, glyph.advance, size, style, flipped, pixelsPerUnit, CurrentFrame());
    return true;
}

bool CacheFontForText(Font& font, const uint16_t* characters, int32_t count, int32_t size, int32_t style, const std::vector<RichTextTag>* tags,
                      float pixelsPerUnit)
{
    if (!font.IsDynamic())
        return true;
    FontImpl& impl = font.GetImpl();
    if (font.GetFontTexture() == nullptr && !RebuildFontTexture(font))
        return false;

    std::vector<RichTextCharacter> marked;
    TextFormat base;
    base.style = style;
    base.size = size;
    if (tags != nullptr)
        ClassifyRichText(*tags, count, base, marked);
    // The set drops repeats, so a character that occurs ten times in one format counts once in the
    // area.
    std::set<CharacterInfo, CharacterInfoLess> requests;
    double requestedArea = 0.0;
    int32_t largestSize = 0;
    auto request = [&](const CharacterInfo& key) {
        if (requests.insert(key).second)
        {
            requestedArea += static_cast<double>(key.size) * key.size;
            largestSize = std::max(largestSize, key.size);
        }
    };
    for (int32_t i = 0; i < count; ++i)
    {
        const TextFormat& format = tags != nullptr ? marked[static_cast<size_t>(i)].format : base;
        if (tags != nullptr && marked[static_cast<size_t>(i)].role != RichTextCharacter::kVisible)
            continue;
        CharacterInfo key;
        key.index = font.MapCharacterIndex(characters[i]);
        key.size = std::min(format.size != 0 ? format.size : font.GetFontSize(), Font::kMaxFontSize);
        key.style = format.style;
        key.pixelsPerUnit = pixelsPerUnit;
        request(key);
    }

    const int32_t frame = CurrentFrame();
    bool rebuilt = false;
    bool added = false;
    // A pass either moves on or rebuilds and starts over, since a rebuild clears the characters
    // placed before it. Each rebuild after the first follows a doubling, so the loop ends when
    // everything fits or RebuildFontTexture refuses the size.
    for (auto it = requests.begin(); it != requests.end();)
    {
        const CharacterInfo key = *it;
        const uint32_t character = static_cast<uint32_t>(impl.m_AsciiStartOffset + key.index) & 0xFFFF;
        if (character < 32 || font.HasCharacterInTexture(character, key.size, key.style, nullptr, key.pixelsPerUnit))
        {
            ++it;
            continue;
        }
        if (AddCharacterToTexture(font, character, key.size, key.style, key.pixelsPerUnit))
        {
            added = true;
            ++it;
            continue;
        }
        const int32_t hint = static_cast<int32_t>(std::floor(static_cast<float>(largestSize) * pixelsPerUnit + 0.5f));
        if (rebuilt)
            GrowFontTexture(font, hint);
        else
        {
            // Density is nominal glyph area, size squared, per texel. It can exceed 1 because a
            // glyph may fill less than its nominal square; 2 is the estimate when no characters
            // are recorded yet.
            double density = 2.0;
            if (!impl.GetCharacterSet().empty())
            {
                double usedArea = 0.0;
                const std::vector<CharacterInfo>& existing = impl.GetCharacterSet();
                for (const CharacterInfo& entry : existing)
                {
                    usedArea += static_cast<double>(entry.size) * entry.size;
                    // Characters drawn this frame survive the rebuild.
                    if (entry.lastUsedFrame == frame)
                        request(entry);
                }
                if (usedArea >= 1.0)
                    density = usedArea / (static_cast<double>(impl.m_Packer.m_TextureWidth) * impl.m_Packer.m_TextureHeight);
            }
            // With 400 characters of size 16 in 256x256, density is 102400 / 65536 = 1.5625. If
            // 800 such characters are requested, 204800 / 1.5625 * 1.1 is about 144179 texels, so
            // the texture grows to 512x512. When the area already suffices, the rebuild just drops
            // the characters not used in this frame.
            const double needed = std::trunc(requestedArea / density * 1.1 + 0.5);
            while (static_cast<double>(impl.m_Packer.m_TextureWidth) * impl.m_Packer.m_TextureHeight < needed)
                GrowFontTexture(font, hint);
        }
        if (!RebuildFontTexture(font))
            return false;
        rebuilt = true;
        it = requests.begin();
    }

    if (added && UpdatesThroughCPUCopy())
        if (Texture2D* texture = FontTexture2D(font))
            texture->Apply(false, false);
    if (rebuilt)
    {
        // A listener may call CacheFontForText for this font again and cause another rebuild. That
        // nested call ends with a depth of 1 and skips the rebuilt callback, so the outermost call
        // makes it once.
        ++impl.m_NotificationDepth;
        NotifyFontTextureChanged();
        --impl.m_NotificationDepth;
        if (impl.m_NotificationDepth == 0)
            InvokeTextureRebuilt(font);
    }
    return true;
}

// Leaves the dynamic fonts' textures empty. The single notification comes after the last font, so
// that characters requested by listeners are not cleared again by this loop.
void RebuildAllDynamicFontTextures()
{
    dynamic_array<Object*> fonts(kMemTempAlloc);
    FindObjectsOfType(Font::GetClassTypeStatic(), fonts, false);
    for (Object* object : fonts)
        RebuildFontTexture(static_cast<Font&>(*object));
    NotifyFontTextureChanged();
}
}
