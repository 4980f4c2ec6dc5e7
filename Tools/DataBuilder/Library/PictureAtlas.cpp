/*
 * Moves sprites from their own pictures onto one shared page. PackSpriteAtlas turns each sprite's
 * rectangle into a whole-pixel Placement, lets PlaceOnShelves assign page positions at growing
 * page sizes, copies the pixels and builds the page texture, and only then rewrites the sprites.
 * The placements, indexed like the members, carry the result from one step to the next; sorting
 * touches a separate index list. The sprites must still describe their own pictures on entry,
 * because their render data is shifted relative to its current values.
 */
#include "Tools/DataBuilder/Library/PictureAtlas.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/2D/Common/Sprite.h"
#include "Runtime/2D/SpriteAtlas/SpriteAtlas.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Utilities/SpookyV2.h"
#include "Runtime/Utilities/Word.h"
#include "Tools/DataBuilder/Library/PictureContent.h"
#include "Tools/DataBuilder/Library/PictureFile.h"

namespace
{
// The gap between neighbouring areas. Half of it, 1 pixel, belongs to each area and holds its
// repeated edge, so the copy loop's single border pixel depends on this being 2.
constexpr int32_t kPadding = 2;
constexpr int32_t kSmallestPage = 64;
constexpr int32_t kLargestPage = 4096;

// A member's whole-pixel area of its picture and where it goes on the page.
struct Placement
{
    int32_t x, y, width, height; // in the picture
    int32_t pageX = 0, pageY = 0;
};

// Shelves across a page of the side, each area with half the padding around it: false when the
// page is too small.
bool PlaceOnShelves(dynamic_array<Placement>& placements, const dynamic_array<size_t>& order, int32_t side)
{
    // Two areas 30 wide fill a side of 64 exactly: the first is at x 1, the second at 33, and 33 +
    // 30 + 1 = 64. A third starts a new shelf at x 1.
    constexpr int32_t kEdge = kPadding / 2;
    int32_t x = kEdge, y = kEdge, shelf = 0;
    for (size_t index : order)
    {
        Placement& placement = placements[index];
        // An area that is first on its shelf does not wrap, since a new shelf would be no wider;
        // if it is too wide, the next check fails.
        if (x > kEdge && x + placement.width + kEdge > side)
        {
            x = kEdge;
            y += shelf + kPadding;
            shelf = 0;
        }
        if (x + placement.width + kEdge > side || y + placement.height + kEdge > side)
            return false;
        placement.pageX = x;
        placement.pageY = y;
        x += placement.width + kPadding;
        // The tallest area so far sets how far down the next shelf starts.
        shelf = std::max(shelf, placement.height);
    }
    return true;
}

// The settings every picture of an atlas shares with the first; the field of the first
// difference, or null.
const char* DifferentSetting(const PictureSettings& first, const PictureSettings& other)
{
    // Sprite fields are left out of the comparison, as they may differ between members of one
    // atlas.
    return other.format != first.format       ? "format"
           : other.filter != first.filter     ? "filter"
           : other.wrap != first.wrap         ? "wrap"
           : other.mipMaps != first.mipMaps   ? "mipMaps"
           : other.readable != first.readable ? "readable"
                                              : nullptr;
}
}

bool PackSpriteAtlas(SpriteAtlas& atlas, Texture2D& page, const core::string& name, const dynamic_array<AtlasMember>& members)
{
    // members must hold at least one entry; its first picture sets the texture settings for the
    // page.
    const PictureContent& first = *members[0].content;
    dynamic_array<Placement> placements(kMemTempAlloc);
    dynamic_array<size_t> order(kMemTempAlloc);
    for (size_t i = 0; i < members.size(); ++i)
    {
        if (const char* field = DifferentSetting(first.settings, members[i].content->settings))
            return ReportSettingsError(*members[i].content,
                                       field,
                                       FormatToString("the sprites of the atlas '%s' share the texture settings of its first picture, %s",
                                                      name.c_str(),
                                                      first.settingsFile.c_str())
                                           .c_str());
        const Rectf& rect = members[i].sprite->m_Rect;
        // Rounded outwards so that partly covered pixels are copied too: x 1.5 with width 3 spans
        // 1.5 to 4.5, which becomes x 1 and width 4.
        const int32_t x = int32_t(std::floor(rect.x)), y = int32_t(std::floor(rect.y));
        placements.push_back(Placement{x, y, int32_t(std::ceil(rect.x + rect.width)) - x, int32_t(std::ceil(rect.y + rect.height)) - y});
        order.push_back(i);
    }
    // Tallest first, then widest, then in member order: the same members give the same page.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        return placements[a].height != placements[b].height ? placements[a].height > placements[b].height : placements[a].width > placements[b].width;
    });
    // Each try overwrites the page positions of the one before, so the placements end up matching
    // the side that fits. When 4096 fails too, side has become 8192, which is how the failure is
    // recognised below.
    int32_t side = kSmallestPage;
    while (side <= kLargestPage && !PlaceOnShelves(placements, order, side))
        side *= 2;
    if (side > kLargestPage)
        return ReportSettingsError(
            *members.back().content,
            "sprite.atlas",
            FormatToString("the sprites of the atlas '%s' do not fit on a page of %d x %d pixels", name.c_str(), kLargestPage, kLargestPage).c_str());

    PictureImage pixels;
    pixels.width = pixels.height = side;
    pixels.pixels.resize_initialized(size_t(side) * size_t(side) * 4, uint8_t(0));
    // Each area with its edge pixels repeated once around it, so that filtering at its edges reads
    // its own pixels as the picture's clamped texture does, not its neighbours'.
    for (size_t i = 0; i < members.size(); ++i)
    {
        const Placement& placement = placements[i];
        const PictureImage& image = *members[i].image;
        // Runs over height + 2 rows. Rows -1 and height are clamped to the first and last row of
        // the area; the positions start at 1, so row -1 is still on the page.
        for (int32_t row = -1; row <= placement.height; ++row)
        {
            const int32_t sourceRow = placement.y + std::clamp(row, 0, placement.height - 1);
            uint8_t* target = pixels.pixels.data() + (size_t(placement.pageY + row) * size_t(side) + size_t(placement.pageX)) * 4;
            const uint8_t* source = image.pixels.data() + (size_t(sourceRow) * size_t(image.width) + size_t(placement.x)) * 4;
            std::memcpy(target, source, size_t(placement.width) * 4);
            // The pixels left and right of the row. As this is done for the two extra rows as
            // well, the corners are filled too.
            std::memcpy(target - 4, source, 4);
            std::memcpy(target + size_t(placement.width) * 4, source + size_t(placement.width - 1) * 4, 4);
        }
    }
    // A copy of the first picture's content, so an error while building the page names that
    // picture's settings file. The made-up picture path is there for its stem: BuildPictureTexture
    // names the texture "UI" for "Atlas/UI.png".
    PictureContent pageContent = first;
    pageContent.picture = "Atlas/" + name + ".png";
    if (!BuildPictureTexture(page, pageContent, pixels))
        return false;

    atlas.SetName(name.c_str());
    atlas.SetTag(name.c_str());
    for (size_t i = 0; i < members.size(); ++i)
    {
        Sprite& sprite = *members[i].sprite;
        SpriteRenderData& rd = sprite.GetRenderData();
        // The page moves the picture's pixels by this much.
        const float dx = float(placements[i].pageX - placements[i].x), dy = float(placements[i].pageY - placements[i].y);
        // The entry is computed in full from the old render data before any of that data is
        // overwritten below. An area at x 10 in its picture and at 1 on the page has dx -9, so a
        // textureRect.x of 10 becomes 1.
        SpriteAtlasData entry;
        entry.texture = PPtr<Texture2D>(page.GetInstanceID());
        entry.textureRect = Rectf(rd.textureRect.x + dx, rd.textureRect.y + dy, rd.textureRect.width, rd.textureRect.height);
        entry.textureRectOffset = rd.textureRectOffset;
        entry.atlasRectOffset = Vector2f(sprite.m_Rect.x + dx, sprite.m_Rect.y + dy);
        // The shift goes to the second and fourth components, the offsets; the first and third,
        // the scales, stay because the pixels are not resized.
        entry.uvTransform = Vector4f(rd.uvTransform.x, rd.uvTransform.y + dx, rd.uvTransform.z, rd.uvTransform.w + dy);
        entry.downscaleMultiplier = 1.0f;
        entry.settingsRaw = rd.settingsRaw | kSpritePacked;

        // The key: a GUID hashed from the atlas's name and the number, and the number.
        const core::string keyText = FormatToString("%s/%lld", name.c_str(), static_cast<long long>(members[i].renderDataKey));
        // The hash depends on nothing but the name and number, so repeated builds give the same
        // key. Numbers must differ within an atlas: a repeated one would overwrite the earlier
        // entry in the map.
        uint64_t h1 = 0, h2 = 0;
        SpookyHash::Hash128(keyText.data(), keyText.size(), &h1, &h2);
        SpriteRenderDataKey key;
        key.first.data[0] = uint32_t(h1);
        key.first.data[1] = uint32_t(h1 >> 32);
        key.first.data[2] = uint32_t(h2);
        key.first.data[3] = uint32_t(h2 >> 32);
        key.second = members[i].renderDataKey;
        sprite.m_RenderDataKey = key;
        sprite.m_AtlasTags.clear();
        sprite.m_AtlasTags.push_back(name);
        sprite.m_SpriteAtlas = PPtr<SpriteAtlas>(atlas.GetInstanceID());
        atlas.GetRenderDataMap()[key] = entry;
        atlas.GetPackedSprites().push_back(PPtr<Sprite>(sprite.GetInstanceID()));
        atlas.GetPackedSpriteNames().push_back(core::string(sprite.GetName()));

        // The sprite's own render data gets the same values as the atlas entry, so both ways of
        // drawing agree. The UVs are refreshed last because they depend on the rectangle and
        // transform set here.
        rd.texture = entry.texture;
        rd.textureRect = entry.textureRect;
        rd.atlasRectOffset = entry.atlasRectOffset;
        rd.uvTransform = entry.uvTransform;
        rd.settingsRaw = entry.settingsRaw;
        rd.SetDirty();
        rd.RefreshUVs(true, sprite.m_Pivot, sprite.m_Rect);
    }
    return true;
}
