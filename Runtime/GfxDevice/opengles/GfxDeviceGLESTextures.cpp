// The OpenGL ES device's textures: binding to units, sampler parameters, uploads of every
// dimension with a fallback to a format the device samples, sub-image updates, mip generation,
// deletion, native and plug-in textures, and copies between textures.
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/GfxDevice/opengles/SparseTexturesGLES.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Every bind made by these functions passes this key, so none of them selects a particular sampler
// for the unit.
constexpr uint32_t kNoSamplerKey = 0xFFFFFFFFu;
constexpr int32_t kGLObjectKindTexture = 7;

// A plain cube map is not an array here. UploadTextureLevels treats it separately, since it has
// six layers to upload but counts as depth 1 when storage is created.
bool IsArrayTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY;
}

// The texture swizzle that reads the format's pixels as uploaded: for each output R, G, B, A the
// GL channel (the byte position of an 8-bit texel) it takes, or a constant. A descriptor that
// names all four channels lists them in stored order, as the format's name does (ARGB8: alpha in
// the first byte), so the swizzle is its inverse; the others already give each output's source
// (the constants, and alpha-only formats whose alpha is stored as red).
void SamplingSwizzle(const GraphicsFormatDesc& desc, int32_t channels[4])
{
    // Entries 0 to 3 name a channel and larger values are constants. For ARGB8 the entries are {3,
    // 0, 1, 2}: alpha in byte 0, then red, green and blue. Inverted, that gives channels {1, 2, 3,
    // 0}, so red is read from byte 1 and alpha from byte 0.
    const uint32_t entries[4] = {desc.swizzleR, desc.swizzleG, desc.swizzleB, desc.swizzleA};
    // One bit per channel named. Four entries can reach 0xF only if each names a different
    // channel, so the inverse below fills every element of channels exactly once.
    uint32_t named = 0;
    for (const uint32_t entry : entries)
        named |= entry < 4 ? 1u << entry : 0u;
    for (int32_t i = 0; i < 4; ++i)
    {
        // With a constant or a repeated channel there is no inverse, and the entries are copied as
        // they stand. {4, 4, 4, 0} sets only bit 0, so alpha reads channel 0 and the other outputs
        // keep their constant.
        if (named == 0xF)
            channels[entries[i]] = i;
        else
            channels[i] = int32_t(entries[i]);
    }
}

// One level of an upload, converted into the upload format when it differs from the source's.
struct LevelConverter
{
    uint32_t source, upload;
    // Stays null when both formats are equal, which is how Convert knows to hand the source pixels
    // through untouched.
    uint8_t* buffer = nullptr;

    // largestLevel is the size in bytes, in the upload format, of the biggest image that will be
    // converted. The one buffer serves every level, so it must hold the largest.
    LevelConverter(uint32_t sourceFormat, uint32_t uploadFormat, uint64_t largestLevel)
        : source(sourceFormat)
        , upload(uploadFormat)
    {
        if (source != upload)
            buffer = static_cast<uint8_t*>(VZ_MALLOC(kMemTempAlloc, size_t(largestLevel)));
    }
    ~LevelConverter()
    {
        if (buffer != nullptr)
            VZ_FREE(kMemTempAlloc, buffer);
    }
    // The destructor frees the buffer, so a copy would free it a second time.
    LevelConverter(const LevelConverter&) = delete;
    LevelConverter& operator=(const LevelConverter&) = delete;

    // The result is either the caller's own pointer or the shared buffer. The next call overwrites
    // that buffer, so each level has to be handed to GL before the next one is converted.
    const void* Convert(const uint8_t* pixels, int32_t width, int32_t height, int32_t depth) const
    {
        // Null pixels stay null even when the formats differ, so a level without source data is
        // never read by the conversion.
        if (buffer == nullptr || pixels == nullptr)
            return pixels;
        ConvertImages(source, pixels, upload, buffer, width, height, depth);
        return buffer;
    }
};
} // namespace

// Gets or creates the texture's record and leaves the texture bound to unit 0, ready for calls
// that act on the bound texture. Returns null when no record can be had, and callers must then
// stop.
GLESTexture* GfxDeviceGLES::PrepareTextureUpload(TextureID texture, GLenum target)
{
    GLESTexture* record = TextureIdMapGLES::GetOrCreate(m_Api, target, texture.m_ID);
    if (record == nullptr)
        return nullptr;
    // On devices that need it, the submit comes before the first upload only. The flag makes later
    // uploads skip it for as long as it stays set.
    if (GetGraphicsCaps().gles.requireFinishBeforeUpload && !m_UploadFinishIssued)
    {
        m_Api.Submit(1);
        m_UploadFinishIssued = true;
    }
    // The write stamp ties the barrier to earlier writes to this texture, so it has to be marked
    // before the upload is issued.
    m_Barriers.MarkPending(kBarrierTextureUpdate, record->writeStamp);
    // The bind goes through the device state, not straight to GL, so that the state's own view of
    // unit 0 stays true.
    m_DeviceState.SetTexture(record->name, record->target, 0, kNoSamplerKey);
    return record;
}

// Returns the format itself when the device can sample it, a compatible one otherwise, or 0 after
// logging a message. Callers treat 0 as a reason to give up on the upload.
uint32_t GfxDeviceGLES::FindUploadFormat(uint32_t format) const
{
    const uint32_t upload = GetGraphicsCaps().GetCompatibleFormat(format, kFormatUsageBitSample);
    if (upload == 0)
        PrintConsoleMessage("No supported upload format found for format %s (%d)\n", GetFormatString(format).c_str(), int32_t(format));
    return upload;
}

// The data holds one layer after another, each with its mip chain from the largest level down.
// layerBytes is the distance between layers, and depth is the layer count for arrays but the real
// depth for volumes.
void GfxDeviceGLES::UploadTextureLevels(TextureID texture, GLenum target, TextureLevelLayout layout, const uint8_t* data, uint64_t dataBytes,
                                        uint64_t layerBytes, int32_t width, int32_t height, int32_t depth, uint32_t format, int32_t mipCount)
{
    // The format is settled before anything else is touched, so a format without a substitute
    // leaves an existing texture and its record as they were.
    const uint32_t upload = FindUploadFormat(format);
    if (upload == 0)
        return;
    const bool cube = target == GL_TEXTURE_CUBE_MAP;
    const bool array = IsArrayTarget(target);
    // The flag is looked up for the upload format, since that is what GL will store. A fallback
    // may take storage where the requested format would not, or the other way round.
    const bool storage = (m_Api.GetTranslate().GetFormat(upload).flags & FormatDescGLES::kFlagImmutableStorage) != 0;
    // The level count storage takes: the request cut to the full chain of the size.
    const int32_t storageDepth = cube ? 1 : depth;
    // This count is compared with the one in the record, so it must match what storage really
    // gets. If the full chain has 9 levels, a request for 12 becomes 9; left at 12, it would
    // differ from the record and replace the texture at every upload. A request of 0 becomes 1.
    const int32_t levels =
        (array || storage) && mipCount >= 2 ? std::min(mipCount, ComputeMipCount(width, height, storageDepth, upload)) : std::max(mipCount, 1);
    // Must run before PrepareTextureUpload: it clears the names of a texture whose shape differs,
    // and the record is then prepared with a new one. A cube passes 6 because that is the depth
    // its record ends up with.
    ReplaceTextureOfOtherShape(texture, target, upload, width, height, cube ? 6 : depth, levels);
    GLESTexture* record = PrepareTextureUpload(texture, target);
    if (record == nullptr)
        return;
    // The swizzle describes the source format's stored order, so it applies only to pixels
    // uploaded unconverted. It is set by target and therefore relies on the bind made by
    // PrepareTextureUpload.
    if (upload == format && GetGraphicsCaps().gles.requireExplicitSwizzle)
    {
        int32_t channels[4];
        SamplingSwizzle(GetGraphicsFormatDesc(format), channels);
        m_Api.SetTextureSwizzle(record->target, channels);
    }
    // The record keeps the format GL holds, not the one asked for. Shape comparison, sampler
    // parameters and copies all read it from here.
    record->graphicsFormat = int32_t(upload);
    record->width = width;
    record->height = height;
    record->depth = depth;
    if (upload != format && IsCompressedFormat(format))
        ReportDecompressingUnsupportedFormat(format);

    // A cube array of 2 cubes comes in with depth 12 and gives 12 layers of depth 1. A cube gives
    // 6 layers, and a volume 32 deep gives one layer whose levels start at depth 32.
    const int32_t layerCount = array ? depth : cube ? 6 : 1;
    const int32_t levelDepth = array ? 1 : depth;
    // Arrays take this path whatever the format. CreateTexture gets the uncut request and returns
    // the number of levels made, which then bounds the upload loop. In the other case the levels
    // come into being as they are uploaded.
    if (array || storage)
        record->mipCount = m_Api.CreateTexture(record->name, record->target, upload, mipCount, 1, width, height, storageDepth);
    else
        record->mipCount = levels;
    // Storage was created with depth 1, but the record counts the faces. This has to agree with
    // the 6 given to ReplaceTextureOfOtherShape, or the next identical upload would look like
    // another shape.
    if (cube)
        record->depth = 6;

    // Sized for level 0 of a single layer, as layers and levels are converted one at a time and no
    // later level is larger.
    const LevelConverter converter(format, upload, ComputeTextureSize3D(width, height, levelDepth, upload));
    for (int32_t layer = 0; layer < layerCount; ++layer)
    {
        // Each layer starts at its own multiple of layerBytes, not where the previous one stopped,
        // so a layer may carry more bytes than its uploaded levels use. With 1000 bytes per layer,
        // layer 2 starts at 2000.
        uint64_t offset = uint64_t(layer) * layerBytes;
        for (int32_t level = 0; level < record->mipCount; ++level)
        {
            // The shorter side stops at 1 while the longer one goes on halving: 8x2 is followed by
            // 4x1, 2x1 and 1x1.
            const int32_t w = std::max(width >> level, 1);
            const int32_t h = std::max(height >> level, 1);
            // Only a volume loses depth from level to level. For arrays levelDepth is 1, so every
            // level keeps all its elements.
            const int32_t d = std::max(levelDepth >> level, 1);
            const GLRegion region{0, 0, 0, w, h, d};
            // The source steps by the level as stored; GL is given that size, or the converted level's.
            const uint64_t stored = StoredLevelBytes(layout, format, w, h, d);
            const uint64_t bytes = upload == format ? stored : ComputeTextureSize3D(w, h, d, upload);
            const uint8_t* source = StoredLevelData(data, dataBytes, offset, stored);
            m_Api.UploadTexture(record->name, record->target, layer, upload, level, region, converter.Convert(source, w, h, d), bytes);
            offset += stored;
        }
    }
}

// Storage given to a texture keeps its shape: an upload of another size, format, level count or
// target goes to a new GL texture.
void GfxDeviceGLES::ReplaceTextureOfOtherShape(TextureID texture, GLenum target, uint32_t format, int32_t width, int32_t height, int32_t depth,
                                               int32_t levels)
{
    // No record, or a record without a GL name, means there is nothing to replace.
    GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    if (record == nullptr || record->name == 0)
        return;
    // The format compared is the upload format, so repeating an upload that falls back to another
    // format still finds its texture and reuses it.
    if (record->target == target && record->graphicsFormat == int32_t(format) && record->width == width && record->height == height &&
        record->depth == depth && record->mipCount == levels)
        return;
    // The record itself stays in the map with both names set to 0. Only its GL objects go.
    for (GLuint* name : {&record->name, &record->viewName})
        if (*name != 0)
        {
            // GL may hand out a deleted name again. If the device state still remembered it, a
            // bind of the new texture could be taken for one already made and skipped.
            m_DeviceState.ForgetTexture(*name);
            m_Api.DeleteTexture(*name);
            *name = 0;
        }
}

void GfxDeviceGLES::UploadTexture2D(TextureID texture, int32_t dimension, const uint8_t* data, size_t dataSize, int32_t width, int32_t height,
                                    uint32_t format, int32_t mipCount, uint32_t)
{
    // A dimension without a GL target gives 0 and is uploaded as a plain 2D texture. layerBytes is
    // 0 because a single layer always starts at offset 0.
    const GLenum target = m_Api.GetTranslate().GetTarget(dimension, 0);
    UploadTextureLevels(
        texture, target != 0 ? target : GL_TEXTURE_2D, TextureLevelLayout::kTextureFormat, data, dataSize, 0, width, height, 1, format, mipCount);
}

// With 6144 bytes of data each face takes 1024, so face 2 starts at byte 2048. The depth passed is
// 1, as the face count follows from the target.
void GfxDeviceGLES::UploadTextureCube(TextureID texture, const uint8_t* data, size_t dataSize, int32_t faceSize, uint32_t format, int32_t mipCount,
                                      uint32_t)
{
    // The six faces follow each other, each with its whole mip chain.
    UploadTextureLevels(
        texture, GL_TEXTURE_CUBE_MAP, TextureLevelLayout::kTextureFormat, data, dataSize, dataSize / 6, faceSize, faceSize, 1, format, mipCount);
}

// Depth halves along with width and height: 16x16x4 is followed by 8x8x2 and 4x4x1. All of it is
// one layer, so layerBytes is 0.
void GfxDeviceGLES::UploadTexture3D(TextureID texture, const uint8_t* data, size_t dataSize, int32_t width, int32_t height, int32_t depth,
                                    uint32_t format, int32_t mipCount, uint32_t)
{
    UploadTextureLevels(texture, GL_TEXTURE_3D, TextureLevelLayout::kBlocks, data, dataSize, 0, width, height, depth, format, mipCount);
}

// The elements follow each other, elementSize bytes each.
void GfxDeviceGLES::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height,
                                         int32_t elementCount, uint32_t format, int32_t mipCount, uint32_t)
{
    // The count is clamped before it becomes unsigned. A count of -1 would otherwise turn into an
    // enormous byte size instead of 0.
    const uint64_t dataBytes = uint64_t(elementSize) * uint64_t(std::max(elementCount, 0));
    UploadTextureLevels(
        texture, GL_TEXTURE_2D_ARRAY, TextureLevelLayout::kBlocks, data, dataBytes, elementSize, width, height, elementCount, format, mipCount);
}

void GfxDeviceGLES::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t faceSize, int32_t cubeCount,
                                           uint32_t format, int32_t mipCount, uint32_t)
{
    // elementSize covers one face with its mips, not a whole cube. Two cubes make 12 layers and 12
    // times elementSize, with layer 7 being the second face of the second cube.
    const uint64_t dataBytes = uint64_t(elementSize) * uint64_t(std::max(cubeCount, 0)) * 6;
    UploadTextureLevels(texture,
                        GL_TEXTURE_CUBE_MAP_ARRAY,
                        TextureLevelLayout::kBlocks,
                        data,
                        dataBytes,
                        elementSize,
                        faceSize,
                        faceSize,
                        cubeCount * 6,
                        format,
                        mipCount);
}

// Writes a rectangle of one level and leaves the record's size, format and level count alone, so
// the level must already exist in the texture.
void GfxDeviceGLES::UploadTextureSubData2D(TextureID texture, const uint8_t* data, size_t, int32_t mip, const RectInt& rect, uint32_t format)
{
    GLESTexture* record = PrepareTextureUpload(texture, GL_TEXTURE_2D);
    if (record == nullptr || data == nullptr)
        return;
    const uint32_t upload = FindUploadFormat(format);
    if (upload == 0)
        return;
    // The buffer is sized for the rectangle alone, because data holds just its pixels and not the
    // whole level.
    const LevelConverter converter(format, upload, ComputeTextureSize(rect.width, rect.height, upload));
    const GLRegion region{rect.x, rect.y, 0, rect.width, rect.height, 1};
    m_Api.UploadTextureSubImage(record->name, GL_TEXTURE_2D, upload, mip, region, converter.Convert(data, rect.width, rect.height, 1));
}

void GfxDeviceGLES::SetTextures(int32_t, int32_t count, const GfxTextureBinding* bindings)
{
    for (int32_t i = 0; i < count; ++i)
    {
        // An ID without a record binds name 0, so the unit does not go on showing the texture of
        // an earlier draw.
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        if (const GLESTexture* record = TextureIdMapGLES::Get(bindings[i].texture.m_ID))
        {
            name = record->name;
            target = record->target;
            // The fetch barrier is only marked here, against the texture's last write. Copies, in
            // contrast, issue theirs at once.
            m_Barriers.MarkPending(kBarrierTextureFetch, record->writeStamp);
        }
        m_DeviceState.SetTexture(name, target, bindings[i].bindIndex, kNoSamplerKey);
    }
}

void GfxDeviceGLES::SetTextureParams(TextureID texture, const GfxTextureParams& params)
{
    // The lookup comes first so that setting parameters never creates a texture. It also means
    // that GetOrCreate below finds an existing record.
    if (params.dimension < kTexDim2D || params.dimension > kTexDimCubeArray || TextureIdMapGLES::Get(texture.m_ID) == nullptr)
        return;
    const GLenum target = m_Api.GetTranslate().GetTarget(params.dimension, 0);
    GLESTexture* record = TextureIdMapGLES::GetOrCreate(m_Api, target, texture.m_ID);
    // The sampler state is set by target, so the texture has to be the one bound at that moment.
    m_DeviceState.SetTexture(record->name, record->target, 0, kNoSamplerKey);
    // Comparison is left as the texture has it (the sampling mode does not ask for it here).
    const GLSamplerSettings settings{
        params.filter, params.wrapU, params.wrapV, params.wrapW, params.anisotropy, params.mipBias, params.hasMipmaps, -1};
    m_Api.SetTextureSamplerState(record->target, uint32_t(record->graphicsFormat), settings, params.colorSpace);
}

void GfxDeviceGLES::GenerateMips(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    if (const GLESTexture* record = TextureIdMapGLES::Get(surface->textureID.m_ID))
    {
        // As with uploads, unit 0 serves as the working unit, and whatever was bound there is
        // displaced.
        m_DeviceState.SetTexture(record->name, record->target, 0, kNoSamplerKey);
        m_Api.GenerateMipmaps(record->name, record->target);
    }
}

GfxSparseTileSize GfxDeviceGLES::CreateSparseTexture(TextureID texture, int32_t width, int32_t height, uint32_t format, int32_t mipCount)
{
    const SparseTileSizeGLES tile = CreateSparseTextureGLES(texture.m_ID, width, height, format, mipCount);
    return GfxSparseTileSize{tile.width, tile.height};
}

void GfxDeviceGLES::UploadSparseTextureTile(TextureID texture, int32_t tileX, int32_t tileY, int32_t mip, const uint8_t* data)
{
    UpdateSparseTextureTileGLES(texture.m_ID, tileX, tileY, mip, data);
}

void GfxDeviceGLES::DeleteTexture(TextureID texture)
{
    GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    if (record == nullptr)
        return;
    // The names are copied out because the record must not be used once Free has run, while the GL
    // objects are deleted after it.
    GLuint names[2] = {record->name, record->viewName};
    // Runs while the ID is still in the map, before its record is freed.
    DestroySparseTextureGLES(texture.m_ID);
    TextureIdMapGLES::Free(texture.m_ID);
    for (GLuint& name : names)
        if (name != 0)
        {
            // The cached binding is dropped and the units are cleared before the name is deleted,
            // so that nothing still refers to it when GL reuses the number.
            m_DeviceState.ForgetTexture(name);
            m_Api.UnbindTextureFromAllUnits(name);
            m_Api.DeleteTexture(name);
        }
}

void GfxDeviceGLES::RegisterNativeTexture(TextureID texture, void* nativeTexture, int32_t dimension)
{
    // The pointer is not an address: its value is the GL name. GetNativeTexturePointer does the
    // reverse.
    const GLuint name = GLuint(reinterpret_cast<uintptr_t>(nativeTexture));
    const GLenum dimensionTarget = m_Api.GetTranslate().GetTarget(dimension, 0);
    const GLenum target = dimensionTarget != 0 ? dimensionTarget : GL_TEXTURE_2D;
    // A known ID keeps its record and is pointed at the plug-in's texture. Its other fields are
    // not touched.
    if (GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID))
    {
        record->name = name;
        record->target = target;
    }
    else
        TextureIdMapGLES::Adopt(texture.m_ID, name, target);
}

void GfxDeviceGLES::UnregisterNativeTexture(TextureID texture)
{
    GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    if (record == nullptr)
        return;
    // The GL texture stays: the plug-in owns it.
    m_DeviceState.ForgetTexture(record->name);
    m_Api.UnbindTextureFromAllUnits(record->name);
    // Freed last, since the two calls above still read the name from the record.
    TextureIdMapGLES::Free(texture.m_ID);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    if (const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID))
        m_Api.SetObjectLabel(kGLObjectKindTexture, record->name, name);
}

void* GfxDeviceGLES::GetNativeTexturePointer(TextureID texture)
{
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    // A record whose name is 0 also comes out as null, so callers cannot tell it from an unknown
    // ID.
    return record != nullptr ? reinterpret_cast<void*>(uintptr_t(record->name)) : nullptr;
}

// ---- Plug-in texture updates -------------------------------------------------------------------

namespace
{
// Byte offsets in the plug-in's block: data pointer, texture ID, format, width, height, bytes
// per pixel; the second layout carries a 64-bit texture ID.
struct PluginUpdateLayout
{
    // All of these are byte offsets except textureIDSize, which is the number of bytes the ID
    // takes up.
    size_t textureID, textureIDSize, format, width, height, bytesPerPixel;
    int32_t beginEvent, endEvent;
};
// In the first row the ID fills bytes 12 to 15 and the format follows at 16. In the second it
// fills bytes 8 to 15 and the format is at 20. Each layout also has its own pair of begin and end
// events.
constexpr PluginUpdateLayout kPluginUpdateLayouts[2] = {{12, 4, 16, 20, 24, 28, 7, 8}, {8, 8, 20, 24, 28, 32, 9, 10}};

void WriteU32(uint8_t* block, size_t offset, uint32_t value)
{
    // A byte copy works at any alignment of the block, where a store through a uint32_t pointer
    // would need a suitable one.
    std::memcpy(block + offset, &value, sizeof(value));
}
} // namespace

void GfxDeviceGLES::IssuePluginCustomTextureUpdate(GfxPluginTextureUpdateCallback callback, const GfxTextureUpdateParams& params)
{
    if (callback == nullptr)
        return;
    const PluginUpdateLayout& layout = kPluginUpdateLayouts[params.layout != 0 ? 1 : 0];
    // The callback writes into the block, so it gets a copy and the caller's parameters stay
    // unchanged.
    GfxTextureUpdateParams update = params;
    uint8_t* block = update.block;
    // Starts at zero because the first layout fills only 4 of the 8 bytes.
    uint64_t textureID = 0;
    std::memcpy(&textureID, block + layout.textureID, layout.textureIDSize);
    GLESTexture* record = TextureIdMapGLES::Get(uint32_t(textureID));
    if (record == nullptr)
        return;
    const uint32_t format = uint32_t(record->graphicsFormat);
    WriteU32(block, layout.format, format);
    WriteU32(block, layout.width, uint32_t(record->width));
    WriteU32(block, layout.height, uint32_t(record->height));
    WriteU32(block, layout.bytesPerPixel, uint32_t(GetGraphicsFormatDesc(format).blockSize));
    // Clears the data pointer, so a callback that supplies no pixels leaves null behind and not a
    // stale value.
    std::memset(block, 0, sizeof(void*));
    callback(layout.beginEvent, block);
    const uint8_t* pixels = nullptr;
    std::memcpy(&pixels, block, sizeof(pixels));
    // Without pixels the upload is skipped, but the end event is still sent, so each begin event
    // has its counterpart.
    if (pixels != nullptr)
    {
        m_Barriers.MarkPending(kBarrierTextureUpdate, record->writeStamp);
        const GLRegion region{0, 0, 0, record->width, record->height, 1};
        m_Api.UploadTextureSubImage(record->name, record->target, format, 0, region, pixels);
    }
    // Sent after the upload has been issued from the plug-in's pixels, which must therefore remain
    // valid between the two events.
    callback(layout.endEvent, block);
}

// ---- Copies ------------------------------------------------------------------------------------

bool GfxDeviceGLES::FindCopyTextures(TextureID source, TextureID destination, const GLESTexture*& outSource, const GLESTexture*& outDestination)
{
    // Both pointers are for use only when this returns true. A record with name 0 counts as
    // missing, as there is no GL object to copy.
    outSource = TextureIdMapGLES::Get(source.m_ID);
    outDestination = TextureIdMapGLES::Get(destination.m_ID);
    if (outSource == nullptr || outSource->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    if (outDestination == nullptr || outDestination->name == 0)
    {
        ErrorString("Graphics.CopyTexture could not find destination GL texture object. Maybe it is a RenderTexture that is not created yet?");
        return false;
    }
    // Formats may differ as long as their blocks are equally large: RGBA8 and R32F, both 4 bytes,
    // can be copied to each other, while a 4-byte and an 8-byte format are refused.
    const uint32_t sourceBlock = GetGraphicsFormatDesc(uint32_t(outSource->graphicsFormat)).blockSize;
    const uint32_t destinationBlock = GetGraphicsFormatDesc(uint32_t(outDestination->graphicsFormat)).blockSize;
    if (sourceBlock != destinationBlock)
    {
        const TranslateGLES& translate = m_Api.GetTranslate();
        VZ_REPORT(kModeError,
                  "Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=%i, blockSize=%i ; dst=%i, "
                  "blockSize=%i)",
                  int32_t(translate.GetFormat(uint32_t(outSource->graphicsFormat)).internalFormat),
                  int32_t(sourceBlock),
                  int32_t(translate.GetFormat(uint32_t(outDestination->graphicsFormat)).internalFormat),
                  int32_t(destinationBlock));
        return false;
    }
    // The copy reads what shaders wrote into the source.
    m_Barriers.IssueNow(m_Api, kBarrierTextureUpdate, outSource->writeStamp);
    return true;
}

// The destination comes first here, unlike in the other two copies and in FindCopyTextures.
void GfxDeviceGLES::CopyTexture(TextureID destination, TextureID source)
{
    const GLESTexture *from, *to;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    const bool volume = from->target == GL_TEXTURE_3D;
    // Copies every level and layer of the source, starting at level 0. For a cube the recorded
    // depth of 6 takes in all faces, and a recorded depth of 0 still copies one layer.
    m_Api.CopyTextureImage(GLImageLocation{from->name, from->target, 0, 0, 0, 0},
                           GLImageLocation{to->name, to->target, 0, 0, 0, 0},
                           from->width,
                           from->height,
                           volume ? from->depth : std::max(from->depth, 1),
                           from->mipCount);
}

void GfxDeviceGLES::CopyTextureElement(TextureID source, int32_t sourceElement, int32_t sourceMip, TextureID destination, int32_t destinationElement,
                                       int32_t destinationMip)
{
    const GLESTexture *from, *to;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    // The extent comes from the source level: a 256 wide texture at mip 3 copies 32 texels, and at
    // mip 9 the shift gives 0, which is raised to 1. The element goes in as the layer, with one
    // layer and one level copied.
    m_Api.CopyTextureImage(GLImageLocation{from->name, from->target, sourceMip, 0, 0, sourceElement},
                           GLImageLocation{to->name, to->target, destinationMip, 0, 0, destinationElement},
                           std::max(from->width >> sourceMip, 1),
                           std::max(from->height >> sourceMip, 1),
                           1,
                           1);
}

void GfxDeviceGLES::CopyTextureRegion(TextureID source, int32_t sourceElement, int32_t sourceMip, const RectInt& sourceRect, TextureID destination,
                                      int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    const GLESTexture *from, *to;
    if (!FindCopyTextures(source, destination, from, to))
        return;
    // The rectangle and the destination position are in texels of their own mip levels and are
    // passed on as given, so the caller has to keep them within both levels.
    m_Api.CopyTextureImage(GLImageLocation{from->name, from->target, sourceMip, sourceRect.x, sourceRect.y, sourceElement},
                           GLImageLocation{to->name, to->target, destinationMip, destinationX, destinationY, destinationElement},
                           sourceRect.width,
                           sourceRect.height,
                           1,
                           1);
}
