// The GI debug texture job of the runtime manager: a standalone texture that shows one kind of a
// system's GI data (albedo, emission, irradiance, directionality or the input lighting), the tiles of a system split
// into tiles laid out side by side.
#include <cstring>
#include <vector>
#include "Runtime/Camera/Lighting/EnlightenSceneMapping.h"
#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/HLRTManager.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Misc/DestroyObjects.h"

namespace
{
// CreateDebugTexture compares the manager's irradiance format with this value; on a match,
// emission and irradiance go through float colours instead of 8-bit ones.
constexpr int32_t kSharedExponentFormat = 22;

// The system's place in its atlas (0, 0 without a record).
void AtlasPosition(const EnlightenSceneMapping& mapping, const Geo::GeoGuid& id, int32_t& x, int32_t& y)
{
    const EnlightenSystemInformation* system = mapping.FindSystem(Hash128(id.A, id.B));
    x = system != nullptr ? system->atlasOffsetX : 0;
    y = system != nullptr ? system->atlasOffsetY : 0;
}
}

// Every return of false comes before the first write, so a failed call leaves the destination as
// it was. For albedo and emission only the first width times height entries are written, while the
// input lighting path also zeroes the rest of the buffer.
bool EnlightenRuntimeManager::CopySystemDebugData(const Geo::GeoGuid& id, int32_t type, uint32_t* destination, size_t count)
{
    if (type == kGITextureInputWorkspace)
        return CopyInputLightingDebugData(id, destination, count);
    if (type != kGITextureAlbedo && type != kGITextureEmissive)
        return false;
    auto mapped = m_IdentifierMap.find(id);
    // A system missing from the identifier map gives null data here and ends at the next check, so
    // the end iterator is not dereferenced.
    RadiosityData* data = mapped != m_IdentifierMap.end() ? FindRadiosityData(mapped->second) : nullptr;
    if (data == nullptr || data->systemCore == nullptr)
        return false;
    const uint8_t* source = type == kGITextureAlbedo ? data->albedoTextureData : data->emissiveTextureData;
    int32_t width = 0;
    int32_t height = 0;
    if (source == nullptr || !Enlighten::GetTextureSize(*data->systemCore, 1, width, height))
        return false;
    const size_t texels = size_t(width) * size_t(height);
    // The size comes from the system's core data while the count comes from the caller, so the two
    // must be compared before anything is copied.
    if (texels > count)
        return false;
    if (type == kGITextureAlbedo)
    {
        // Albedo is already stored as four bytes a texel, the layout of the destination, so it is
        // copied without conversion.
        memcpy(destination, source, texels * 4);
        return true;
    }
    // The emission's texels are four half floats: each becomes an 8-bit colour.
    const uint16_t* halves = reinterpret_cast<const uint16_t*>(source);
    // Texel i starts at half i * 4, so texel 3 reads halves 12 to 15 as red, green, blue and
    // alpha.
    for (size_t i = 0; i < texels; ++i)
        destination[i] = ColorRGBA32(ColorRGBAf(HalfToFloat(halves[i * 4]),
                                                HalfToFloat(halves[i * 4 + 1]),
                                                HalfToFloat(halves[i * 4 + 2]),
                                                HalfToFloat(halves[i * 4 + 3])))
                             .GetUInt32();
    return true;
}

bool EnlightenRuntimeManager::CopyInputLightingDebugData(const Geo::GeoGuid& id, uint32_t* destination, size_t count)
{
    auto mapped = m_IdentifierMap.find(id);
    const Enlighten::InputWorkspace* workspace = nullptr;
    // The order of the tests matters: mapped->second may be read only once the lookup is known to
    // have succeeded.
    if (m_UpdateManager == nullptr || mapped == m_IdentifierMap.end() || !GetSystemInputWorkspace(mapped->second, workspace))
        return false;
    const int32_t points = Enlighten::GetInputWorkspacePointCount(*workspace);
    if (points <= 0 || size_t(points) > count)
        return false;
    // The kit copies the input lighting on its update thread, after the work queued before.
    void* copied = nullptr;
    Enlighten::CopyInputLightingBufferInfo info;
    info.m_SystemId = id;
    // The request carries the address of a local variable that is filled from another thread. The
    // wait below must therefore finish before the pointer is read and before this function
    // returns.
    info.m_Buffer = &copied;
    m_UpdateManager->CopyInputLightingBuffer(info);
    m_UpdateManager->FlushAndWait();
    // The pointer stays null when the copy produced nothing, and then there is no buffer to free
    // either.
    if (copied == nullptr)
        return false;
    const float* lighting = static_cast<const float*>(copied);
    // There may be fewer points than entries; clearing the whole buffer first leaves the entries
    // past the last point at zero.
    memset(destination, 0, count * 4);
    for (int32_t point = 0; point < points; ++point)
    {
        // Consecutive points are kInputLightingFloats floats apart. Only the first three are
        // shown, with alpha fixed at 1.
        const float* value = lighting + size_t(point) * Enlighten::kInputLightingFloats;
        destination[point] = ColorRGBA32(ColorRGBAf(value[0], value[1], value[2], 1.0f)).GetUInt32();
    }
    // The copied buffer belongs to this function once the wait is over, and it goes back through
    // the kit's own aligned free.
    Geo::GeoAlignedFree(copied, "inputBuffer");
    return true;
}

// Irradiance and directionality are read from the atlas as one rectangle covering all tiles, while
// the other kinds are built from the system's own data. The caller owns the returned texture; null
// means the system is unknown, its size could not be found or the pixels could not be filled.
Texture2D* EnlightenRuntimeManager::CreateDebugTexture(const Geo::GeoGuid& id, int32_t type)
{
    const EnlightenSceneMapping& mapping = CurrentMapping();
    const Hash128 inputHash(id.A, id.B);
    const EnlightenSystemInformation* system = mapping.FindSystem(inputHash);
    if (system == nullptr)
        return nullptr;
    RadiosityData* data = FindRadiosityData(system->radiositySystemHash);
    int32_t width = 0;
    int32_t height = 0;
    if (data == nullptr ||
        !GetSystemTextureSize(
            data->inputWorkspace, data->systemCore, data->albedoTextureData != nullptr, data->emissiveTextureData != nullptr, type, width, height))
        return nullptr;
    const bool atlasOutput = type == kGITextureIrradiance || type == kGITextureDirectionality;
    Texture2D* source = atlasOutput ? GetSystemAtlasTexture(system->radiositySystemHash, type == kGITextureIrradiance ? 0 : 1) : nullptr;
    int32_t tilesX = 1;
    int32_t tilesY = 1;
    const bool tiled = mapping.GetTerrainChunksByInputSystemHash(inputHash, tilesX, tilesY) && tilesX > 0 && tilesY > 0;
    // A failed lookup or a zero count falls back to a 1 by 1 grid, so the size arithmetic below
    // works for untiled systems too.
    if (!tiled)
        tilesX = tilesY = 1;
    // Neighbouring tiles share their border texels in the atlas outputs.
    const int32_t imageWidth = atlasOutput ? tilesX * (width - 1) + 1 : tilesX * width;
    const int32_t imageHeight = atlasOutput ? tilesY * (height - 1) + 1 : tilesY * height;
    Texture2D* result = BuildSystemTexture(imageWidth, imageHeight, type);
    if (result == nullptr)
        return nullptr;
    const size_t texels = size_t(imageWidth) * size_t(imageHeight);
    bool filled = false;
    int32_t atlasX = 0;
    int32_t atlasY = 0;
    AtlasPosition(mapping, id, atlasX, atlasY);
    // In this format the two kinds are passed on as float colours, so they are not reduced to 8
    // bits on the way to the result.
    if ((type == kGITextureEmissive || type == kGITextureIrradiance) && m_IrradianceFormat == kSharedExponentFormat)
    {
        std::vector<ColorRGBAf> colours(texels);
        if (type == kGITextureIrradiance)
            filled = source != nullptr && source->GetPixels(atlasX, atlasY, imageWidth, imageHeight, 0, 0, colours.data());
        else if (data->emissiveTextureData != nullptr && data->systemCore != nullptr)
        {
            int32_t emissiveWidth = 0;
            int32_t emissiveHeight = 0;
            // The emission's size is fetched separately from the image's, so it must be shown to
            // fit the colour buffer before the loop writes to it.
            if (Enlighten::GetTextureSize(*data->systemCore, 1, emissiveWidth, emissiveHeight) &&
                size_t(emissiveWidth) * size_t(emissiveHeight) <= texels)
            {
                const uint16_t* halves = reinterpret_cast<const uint16_t*>(data->emissiveTextureData);
                for (size_t i = 0; i < size_t(emissiveWidth) * size_t(emissiveHeight); ++i)
                    colours[i] = ColorRGBAf(
                        HalfToFloat(halves[i * 4]), HalfToFloat(halves[i * 4 + 1]), HalfToFloat(halves[i * 4 + 2]), HalfToFloat(halves[i * 4 + 3]));
                filled = true;
            }
        }
        filled = filled && result->SetPixels(0, 0, imageWidth, imageHeight, colours.data(), int32_t(texels), 0, 0);
    }
    else
    {
        std::vector<ColorRGBA32> image(texels);
        if (atlasOutput)
            filled = source != nullptr && source->GetPixels32Rect(atlasX, atlasY, imageWidth, imageHeight, 0, 0, image.data());
        else
        {
            // Tile j lies at column (j mod X) and row (j div X) of the grid.
            std::vector<uint32_t> tile(size_t(width) * size_t(height));
            filled = true;
            // The loop stops at the first tile that fails, and the whole image is then dropped.
            for (int32_t j = 0; filled && j < tilesX * tilesY; ++j)
            {
                filled = CopySystemDebugData(id, type, tile.data(), tile.size());
                // With 3 tiles across and a width of 64, tile 4 starts at column (4 % 3) * 64 = 64
                // and at row (4 / 3) * height, the second row of tiles.
                const int32_t column = (j % tilesX) * width;
                const int32_t row = (j / tilesX) * height;
                // A row of the image is tilesX tiles wide, so a tile's rows are not contiguous in
                // it and must be copied one at a time.
                for (int32_t y = 0; filled && y < height; ++y)
                    memcpy(&image[size_t(row + y) * size_t(imageWidth) + size_t(column)], &tile[size_t(y) * size_t(width)], size_t(width) * 4);
            }
        }
        filled = filled && result->SetPixels32(image.data(), int32_t(texels), 0);
    }
    // The texture was created before its pixels were known to be available, so it has to be
    // destroyed here or it would leak.
    if (!filled)
    {
        DestroySingleObject(result);
        return nullptr;
    }
    result->Apply(false, false);
    return result;
}
