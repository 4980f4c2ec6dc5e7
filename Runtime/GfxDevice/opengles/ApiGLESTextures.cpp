// The call layer's textures and samplers: units and binds, storage, sparse storage, sampling
// state and sampler objects.
#include <algorithm>
#include <vector>
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/ContextLevelGLES.h"
#include "Runtime/GfxDevice/opengles/TranslateGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// SetTextureSwizzle indexes this table directly, so a channel number must lie between 0 and 5; 4
// and 5 select the constants zero and one instead of a stored channel.
constexpr GLenum kSwizzleChannels[] = {GL_RED, GL_GREEN, GL_BLUE, GL_ALPHA, GL_ZERO, GL_ONE};
constexpr GLenum kWrapModes[] = {GL_REPEAT, GL_CLAMP_TO_EDGE, GL_MIRRORED_REPEAT, GL_MIRROR_CLAMP_TO_EDGE};
// Magnification has no mip variants, so filter indices 1 and 2 both map to GL_LINEAR.
constexpr GLenum kMagFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr GLenum kMinFilters[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
// Index 1 filters within the nearest mip level, while index 2 also blends between two levels.
constexpr GLenum kMinFiltersMipmapped[] = {GL_NEAREST_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR};
constexpr GLenum kMinFiltersExternal[] = {GL_NEAREST, GL_LINEAR, GL_LINEAR};
constexpr GLenum kSRGBDecode[] = {GL_SKIP_DECODE_EXT, GL_DECODE_EXT};

// Keeps the index inside the three-entry filter tables: -1 becomes 0 and 7 becomes 2.
int32_t FilterIndex(int32_t filter)
{
    return std::clamp(filter, 0, 2);
}

bool IsMultisampleTarget(GLenum target)
{
    return target == GL_TEXTURE_2D_MULTISAMPLE || target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// GL_TEXTURE_CUBE_MAP is left out because its faces are uploaded as separate 2D images, whereas a
// cube map array is addressed by z through the 3D entry points.
bool IsLayeredTarget(GLenum target)
{
    return target == GL_TEXTURE_3D || target == GL_TEXTURE_2D_ARRAY || target == GL_TEXTURE_CUBE_MAP_ARRAY ||
           target == GL_TEXTURE_2D_MULTISAMPLE_ARRAY;
}

// Whether a tile size admits a size: 0 only 0, 0xFFFFFFFF any, otherwise multiples.
bool FitsTile(GLint tile, GLsizei size)
{
    // Testing zero first also keeps the modulo below from dividing by zero.
    if (tile == 0)
        return size == 0;
    // A signed GLint holds 0xFFFFFFFF as -1, so this must be caught before the modulo.
    if (tile == -1)
        return true;
    // With a tile of 128, a size of 256 passes, while 300 leaves 44 and is refused.
    return size % tile == 0;
}
}

// ---- Textures and samplers ---------------------------------------------------------------------

GLuint ApiGLES::GenTexture()
{
    // Zero is what the caller receives if GL generates no name. A fresh name has no target until
    // its first bind.
    GLuint texture = 0;
    glGenTextures(1, &texture);
    return texture;
}

// Takes the name by reference and overwrites it with kGLESInvalidName, so a second call on the
// same variable does nothing.
void ApiGLES::DeleteTexture(GLuint& texture)
{
    if (texture == 0 || texture == kGLESInvalidName)
        return;
    // Must come before the delete. GL may hand the freed name out again, and a unit still caching
    // it would make BindTextureOnActiveUnit skip the bind of the new texture.
    UnbindTextureFromAllUnits(texture);
    glDeleteTextures(1, &texture);
    texture = kGLESInvalidName;
}

// Searches the cached unit records rather than asking GL, and binds 0 to the recorded target
// wherever the name matches.
void ApiGLES::UnbindTextureFromAllUnits(GLuint texture)
{
    // BindTexture switches the active unit, so the current one is remembered here and selected
    // again after the loop.
    const int32_t activeUnit = m_ActiveTextureUnit;
    const int32_t units = TextureUnitCount();
    for (int32_t unit = 0; unit < units; ++unit)
        if (m_TextureUnits[unit].name == texture)
            BindTexture(unit, 0, m_TextureUnits[unit].target);
    ActiveTexture(activeUnit);
}

// While m_CacheValid is false the GL call goes out even for an equal unit, and the record is
// updated either way.
void ApiGLES::ActiveTexture(int32_t unit)
{
    if (m_CacheValid && m_ActiveTextureUnit == unit)
        return;
    m_ActiveTextureUnit = unit;
    glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(unit));
}

void ApiGLES::BindTexture(int32_t unit, GLuint texture, GLenum target)
{
    ActiveTexture(unit);
    BindTextureOnActiveUnit(texture, target);
}

// Compares the name without the target: a nonzero GL texture name keeps the target of its first
// bind, so an equal name implies an equal target.
void ApiGLES::BindTextureOnActiveUnit(GLuint texture, GLenum target)
{
    TextureUnit& unit = m_TextureUnits[m_ActiveTextureUnit];
    if (m_CacheValid && unit.name == texture)
        return;
    unit.name = texture;
    unit.target = target;
    glBindTexture(target, texture);
}

// Works on the active unit and puts its earlier binding back, so callers see no change in the
// cached state.
void ApiGLES::GenerateMipmaps(GLuint texture, GLenum target)
{
    // External images have no mip chain, and GL rejects this target for mipmap generation.
    if (target == GL_TEXTURE_EXTERNAL_OES)
        return;
    // This has to be a copy, because the next bind overwrites the cached entry it is read from.
    // The other methods that restore a binding do the same.
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    BindTextureOnActiveUnit(texture, target);
    glGenerateMipmap(target);
    BindTextureOnActiveUnit(previous.name, previous.target);
}

// Changes the texture currently bound to target on the active unit, so the caller binds first.
// Channels {0, 0, 0, 5}, for example, spread red over the three colours and set alpha to one.
void ApiGLES::SetTextureSwizzle(GLenum target, const int32_t channels[4])
{
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_R, static_cast<GLint>(kSwizzleChannels[channels[0]]));
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_G, static_cast<GLint>(kSwizzleChannels[channels[1]]));
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_B, static_cast<GLint>(kSwizzleChannels[channels[2]]));
    glTexParameteri(target, GL_TEXTURE_SWIZZLE_A, static_cast<GLint>(kSwizzleChannels[channels[3]]));
}

// Zero and kGLESInvalidName are both accepted as having nothing to delete, and the caller's
// variable is invalidated afterwards.
void ApiGLES::DeleteSampler(GLuint& sampler)
{
    if (sampler == 0 || sampler == kGLESInvalidName)
        return;
    glDeleteSamplers(1, &sampler);
    sampler = kGLESInvalidName;
}

// glBindSampler takes the plain unit index, not GL_TEXTURE0 plus the index, and leaves the active
// texture unit alone.
void ApiGLES::BindSampler(int32_t unit, GLuint sampler)
{
    if (m_CacheValid && m_SamplerBindings[unit] == sampler)
        return;
    m_SamplerBindings[unit] = sampler;
    glBindSampler(static_cast<GLuint>(unit), sampler);
}

// Allocates storage without contents and returns the mip count in use, which can be lower than
// requested. Callers should go by the result: if 12 levels are asked for and ComputeMipCount gives
// 9, it returns 9 and the maximum level set below is 8.
int32_t ApiGLES::CreateTexture(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t mipCount, int32_t samples, GLsizei width,
                               GLsizei height, GLsizei depth)
{
    const GraphicsCaps::GLES& gles = m_Caps->gles;
    // More levels than the size has would make texture storage fail: the request is cut to the
    // full chain, for storage too.
    const int32_t used = mipCount < 2 ? mipCount : std::min(mipCount, ComputeMipCount(width, height, depth, graphicsFormat));
    // A mipCount of 0 is returned as it came, but storage needs at least one level.
    const int32_t levels = std::max(used, 1);
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    BindTextureOnActiveUnit(texture, target);
    const bool multisample = IsMultisampleTarget(target) && gles.hasMultisampleTexture;

    GLint immutable = 0;
    // Immutable storage cannot be specified again. A texture that already has it skips the whole
    // setup, keeps its parameters, and still gets the level count returned.
    if (gles.hasTextureStorage)
        glGetTexParameteriv(target, GL_TEXTURE_IMMUTABLE_FORMAT, &immutable);
    if (immutable == 0)
    {
        // Multisample textures have no sampler state, and setting filters on them is a GL error.
        if (!multisample)
        {
            // GL's default minification filter expects mipmaps, which would leave a texture with a
            // single level incomplete.
            glTexParameteri(target, GL_TEXTURE_MIN_FILTER, levels > 1 ? GL_NEAREST_MIPMAP_NEAREST : GL_NEAREST);
            glTexParameteri(target, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            if (gles.hasTextureBaseLevel)
                glTexParameteri(target, GL_TEXTURE_BASE_LEVEL, 0);
            // GL's default maximum is 1000; limiting it to the levels that exist lets a shortened
            // chain count as complete.
            if (gles.hasTextureMaxLevel)
                glTexParameteri(target, GL_TEXTURE_MAX_LEVEL, levels - 1);
        }
        const FormatDescGLES& format = m_Translate->GetFormat(graphicsFormat);
        // The format decides between immutable storage and the glTexImage path. A multisample
        // target also needs the device capability, since the storage calls below choose their
        // variant by it.
        const bool canStore = (format.flags & FormatDescGLES::kFlagImmutableStorage) != 0 && (!IsMultisampleTarget(target) || multisample);
        if (canStore)
        {
            if (IsLayeredTarget(target))
            {
                // The multisample variants take a sample count where the others take a level
                // count, because such textures have a single level.
                if (multisample)
                    glTexStorage3DMultisample(target, samples, format.internalFormat, width, height, depth, GL_FALSE);
                else
                    glTexStorage3D(target, levels, format.internalFormat, width, height, depth);
            }
            else if (multisample)
                glTexStorage2DMultisample(target, samples, format.internalFormat, width, height, GL_TRUE);
            else
                glTexStorage2D(target, levels, format.internalFormat, width, height);
        }
        else
        {
            const bool compressed = IsCompressedFormat(graphicsFormat);
            GLenum internal = format.internalFormat;
            // ES2 requires the internal format to equal the external one, so the sized format is
            // replaced. Float formats keep theirs where the device allows it. UploadTexture
            // applies the same rule, so both define an image with the same format.
            if (!compressed && gles.isES2 && !(IsIEEEFloatFormat(graphicsFormat) && gles.hasFloatTextureKeepsInternalFormat))
                internal = format.externalFormat;
            // Defines level 0 alone; the null pointer means no texels are supplied. The lambda
            // takes the target as a parameter because a cube map needs one call per face.
            const auto image2D = [&](GLenum imageTarget) {
                if (compressed)
                    glCompressedTexImage2D(imageTarget, 0, internal, width, height, 0, 0, nullptr);
                else
                    glTexImage2D(imageTarget, 0, static_cast<GLint>(internal), width, height, 0, format.externalFormat, format.type, nullptr);
            };
            // The six face enums are consecutive, and a cube map is complete only once all its
            // faces are defined with equal size.
            if (target == GL_TEXTURE_CUBE_MAP)
                for (GLenum face = GL_TEXTURE_CUBE_MAP_POSITIVE_X; face <= GL_TEXTURE_CUBE_MAP_NEGATIVE_Z; ++face)
                    image2D(face);
            else if (IsLayeredTarget(target))
            {
                if (!compressed)
                    glTexImage3D(target, 0, static_cast<GLint>(internal), width, height, depth, 0, format.externalFormat, format.type, nullptr);
            }
            else if (multisample)
            {
                if (glTexImage2DMultisample != nullptr)
                    glTexImage2DMultisample(target, samples, internal, width, height, GL_TRUE);
            }
            else
                image2D(target);
            // On this path just level 0 has been specified, so the driver is asked to define the
            // smaller levels by generating them.
            if (target != GL_TEXTURE_EXTERNAL_OES && mipCount > 1)
                glGenerateMipmap(target);
        }
    }
    BindTextureOnActiveUnit(previous.name, previous.target);
    return used;
}

// Acts on the texture bound to target on the active unit, so it must be bound beforehand. The tile
// sizes are written on failure too.
bool ApiGLES::CreateSparseTexture(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t mipCount, GLsizei width, GLsizei height,
                                  GLint& tileWidth, GLint& tileHeight, GLint& sparseLevels)
{
    const GLenum internal = m_Translate->GetFormat(graphicsFormat).internalFormat;
    // The zeros matter if a query writes nothing: the tile size then stays 0, and FitsTile refuses
    // any nonzero size.
    tileWidth = tileHeight = 0;
    sparseLevels = 0;
    glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_X_EXT, 1, &tileWidth);
    glGetInternalformativ(target, internal, GL_VIRTUAL_PAGE_SIZE_Y_EXT, 1, &tileHeight);
    if (!FitsTile(tileWidth, width) || !FitsTile(tileHeight, height))
    {
        VZ_REPORT(
            kModeError,
            "Sparse textures on OpenGL must be multiple of tile size. Tile size for this format is %ix%i; trying to create texture of size %ix%i",
            tileWidth,
            tileHeight,
            width,
            height);
        return false;
    }
    // Must be set before storage is allocated, because GL decides at that moment whether the pages
    // start out uncommitted.
    glTexParameteri(target, GL_TEXTURE_SPARSE_EXT, 1);
    glTexStorage2D(target, mipCount, internal, width, height);
    glGetTexParameteriv(target, GL_NUM_SPARSE_LEVELS_EXT, &sparseLevels);
    // Levels from sparseLevels on form the mip tail, which is committed as a unit, so one call on
    // its first level is enough. With a width of 1024, 11 mips and 4 sparse levels, it commits
    // level 4 at width 64. The larger levels stay uncommitted until TexPageCommitment is called
    // for them.
    if (sparseLevels < mipCount)
        TexPageCommitment(target, sparseLevels, 0, 0, 0, std::max(width >> sparseLevels, 1), std::max(height >> sparseLevels, 1), 1, true);
    return true;
}

// Applies to the texture bound to target. Without the entry point the call does nothing and
// reports nothing.
void ApiGLES::TexPageCommitment(GLenum target, GLint level, GLint x, GLint y, GLint z, GLsizei width, GLsizei height, GLsizei depth, bool commit)
{
    if (glTexPageCommitment != nullptr)
        glTexPageCommitment(target, level, x, y, z, width, height, depth, commit ? GL_TRUE : GL_FALSE);
}

// Makes the buffer's storage the texels of the texture; no data is copied, so later writes to the
// buffer show up in the texture.
void ApiGLES::SetTextureBuffer(GLuint texture, uint32_t graphicsFormat, GLuint buffer)
{
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    BindTextureOnActiveUnit(texture, GL_TEXTURE_BUFFER);
    if (glTexBuffer != nullptr)
        glTexBuffer(GL_TEXTURE_BUFFER, m_Translate->GetFormat(graphicsFormat).internalFormat, buffer);
    BindTextureOnActiveUnit(previous.name, previous.target);
}

GLint ApiGLES::WrapMode(GLenum target, int32_t wrap) const
{
    // External textures accept no other wrap mode.
    if (target == GL_TEXTURE_EXTERNAL_OES)
        return GL_CLAMP_TO_EDGE;
    wrap = std::clamp(wrap, 0, 3);
    // Within -1 to 1 mirrored repeat gives the same result as mirror once; beyond that range it
    // goes on repeating instead of clamping.
    if (wrap == 3 && !m_Caps->hasMirrorOnce)
        return GL_MIRRORED_REPEAT;
    return static_cast<GLint>(kWrapModes[wrap]);
}

// Writes the state into the texture bound to target on the active unit. A sampler object bound to
// the same unit overrides it.
void ApiGLES::SetTextureSamplerState(GLenum target, uint32_t graphicsFormat, const GLSamplerSettings& settings, int32_t srgbDecode)
{
    if (IsMultisampleTarget(target))
        return;
    glTexParameteri(target, GL_TEXTURE_WRAP_S, WrapMode(target, settings.wrapU));
    glTexParameteri(target, GL_TEXTURE_WRAP_T, WrapMode(target, settings.wrapV));
    if (m_Caps->has3DTexture)
        glTexParameteri(target, GL_TEXTURE_WRAP_R, WrapMode(target, settings.wrapW));

    // Float formats the device cannot filter are sampled with point filtering.
    int32_t filter = FilterIndex(settings.filter);
    // Linear filtering on such a format would make the texture incomplete. A filter of 2 with
    // mipmaps thus ends up as GL_NEAREST_MIPMAP_NEAREST.
    if (IsIEEEFloatFormat(graphicsFormat) && !m_Caps->HasUsage(graphicsFormat, kFormatUsageBitSampleCompanion))
        filter = 0;
    glTexParameteri(target, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kMagFilters[filter]));
    // The external case is tested first so that hasMipmaps cannot select a mipmapped filter for
    // it.
    const GLenum minFilter = target == GL_TEXTURE_EXTERNAL_OES ? kMinFiltersExternal[filter]
                             : settings.hasMipmaps             ? kMinFiltersMipmapped[filter]
                                                               : kMinFilters[filter];
    glTexParameteri(target, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter));

    // A request of 16 on a device limited to 8 sets 8. A value of 0 leaves the texture's present
    // anisotropy untouched.
    if (settings.anisotropy > 0 && m_Caps->hasAnisoFilter)
        glTexParameterf(target, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(std::min(settings.anisotropy, m_Caps->maxAnisoLevel)));
    if (m_Caps->gles.hasLodBias)
        glTexParameterf(target, GL_TEXTURE_LOD_BIAS, settings.lodBias);
    if (m_Caps->gles.hasShadowSamplers)
    {
        // Here 1 turns depth comparison off and 0 turns it on with less-or-equal; other values
        // leave the texture as it was.
        if (settings.comparison == 1)
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_NONE);
        else if (settings.comparison == 0)
        {
            glTexParameteri(target, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glTexParameteri(target, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        }
    }
    // Both values are written explicitly, since the texture may still carry the opposite setting
    // from an earlier call.
    if (m_Caps->gles.hasSRGBDecode)
        glTexParameteri(target, GL_TEXTURE_SRGB_DECODE_EXT, static_cast<GLint>(kSRGBDecode[srgbDecode != 0 ? 1 : 0]));
}

// Builds a sampler object without binding it; the caller owns the returned name and releases it
// with DeleteSampler.
GLuint ApiGLES::CreateSampler(GLenum target, int32_t filter, int32_t wrapU, int32_t wrapV, int32_t wrapW, int32_t anisotropy, bool srgbDecode)
{
    GLuint sampler = 0;
    glGenSamplers(1, &sampler);
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, WrapMode(target, wrapU));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, WrapMode(target, wrapV));
    if (m_Caps->has3DTexture)
        glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, WrapMode(target, wrapW));
    filter = FilterIndex(filter);
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, static_cast<GLint>(kMagFilters[filter]));
    // The tables without mipmaps are used here, so while this sampler is bound a texture is read
    // from its base level even if it has a chain.
    glSamplerParameteri(
        sampler, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(target == GL_TEXTURE_EXTERNAL_OES ? kMinFiltersExternal[filter] : kMinFilters[filter]));
    if (anisotropy > 0 && m_Caps->hasAnisoFilter)
        glSamplerParameteri(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT, std::min(anisotropy, m_Caps->maxAnisoLevel));
    // A new sampler decodes by default, so just the skip case needs a call.
    if (!srgbDecode && m_Caps->gles.hasSRGBDecode)
        glSamplerParameteri(sampler, GL_TEXTURE_SRGB_DECODE_EXT, GL_SKIP_DECODE_EXT);
    return sampler;
}

// Needs both device support and the format's flag. UploadTexture relies on the answer to choose
// between updating a level and defining it.
bool ApiGLES::HasImmutableStorage(uint32_t graphicsFormat) const
{
    return m_Caps->gles.hasTextureStorage && (m_Translate->GetFormat(graphicsFormat).flags & FormatDescGLES::kFlagImmutableStorage) != 0;
}

// Updates part of an existing level of the bound texture. For a cube map, imageTarget has to be
// the face's own enum. The byte count matters for compressed data alone, as GL derives the
// uncompressed size from region, format and type; r.z and r.depth are ignored for targets that are
// not layered.
void ApiGLES::SubImage(GLenum imageTarget, uint32_t graphicsFormat, int32_t level, const GLRegion& r, const void* data, uint64_t bytes)
{
    const FormatDescGLES& format = m_Translate->GetFormat(graphicsFormat);
    const bool layered = IsLayeredTarget(imageTarget);
    if (IsCompressedFormat(graphicsFormat))
    {
        const GLsizei size = static_cast<GLsizei>(bytes);
        if (layered)
            glCompressedTexSubImage3D(imageTarget, level, r.x, r.y, r.z, r.width, r.height, r.depth, format.internalFormat, size, data);
        else
            glCompressedTexSubImage2D(imageTarget, level, r.x, r.y, r.width, r.height, format.internalFormat, size, data);
    }
    else if (layered)
        glTexSubImage3D(imageTarget, level, r.x, r.y, r.z, r.width, r.height, r.depth, format.externalFormat, format.type, data);
    else
        glTexSubImage2D(imageTarget, level, r.x, r.y, r.width, r.height, format.externalFormat, format.type, data);
}

void ApiGLES::UploadTexture(GLuint texture, GLenum target, int32_t faceOrLayer, uint32_t graphicsFormat, int32_t level, const GLRegion& region,
                            const void* data, uint64_t bytes)
{
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    BindTextureOnActiveUnit(texture, target);
    // The face enums follow the order +X, -X, +Y, -Y, +Z, -Z, so a faceOrLayer of 3 gives negative
    // Y.
    const GLenum imageTarget = target == GL_TEXTURE_CUBE_MAP ? GL_TEXTURE_CUBE_MAP_POSITIVE_X + static_cast<GLenum>(faceOrLayer) : target;
    GLRegion placed = region;
    // Array layers are addressed through z: layer 2 with a region z of 0 writes at z 2. A 3D
    // texture already carries its slice in region.z.
    if (IsLayeredTarget(target) && target != GL_TEXTURE_3D)
        placed.z += faceOrLayer;
    // Immutable storage can be filled but not redefined. The other path defines the level anew
    // from the region's size and does not use its offsets, so there the region has to cover the
    // whole level.
    if (HasImmutableStorage(graphicsFormat))
        SubImage(imageTarget, graphicsFormat, level, placed, data, bytes);
    else
    {
        const FormatDescGLES& format = m_Translate->GetFormat(graphicsFormat);
        const bool compressed = IsCompressedFormat(graphicsFormat);
        GLenum internal = format.internalFormat;
        if (!compressed && m_Caps->gles.isES2 && !(IsIEEEFloatFormat(graphicsFormat) && m_Caps->gles.hasFloatTextureKeepsInternalFormat))
            internal = format.externalFormat;
        if (IsLayeredTarget(target))
        {
            // Without immutable storage only uncompressed layered images exist (see CreateTexture).
            if (!compressed)
                glTexImage3D(target,
                             level,
                             static_cast<GLint>(internal),
                             region.width,
                             region.height,
                             region.depth,
                             0,
                             format.externalFormat,
                             format.type,
                             data);
        }
        else if (compressed)
            glCompressedTexImage2D(imageTarget, level, internal, region.width, region.height, 0, static_cast<GLsizei>(bytes), data);
        else
            glTexImage2D(imageTarget, level, static_cast<GLint>(internal), region.width, region.height, 0, format.externalFormat, format.type, data);
    }
    BindTextureOnActiveUnit(previous.name, previous.target);
}

// The target serves for both the bind and the image call, which fits 2D and layered textures; cube
// map faces go through UploadTexture, which works out the face enum.
void ApiGLES::UploadTextureSubImage(GLuint texture, GLenum target, uint32_t graphicsFormat, int32_t level, const GLRegion& region, const void* data)
{
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    BindTextureOnActiveUnit(texture, target);
    SubImage(target, graphicsFormat, level, region, data, ComputeTextureSize3D(region.width, region.height, region.depth, graphicsFormat));
    BindTextureOnActiveUnit(previous.name, previous.target);
}

// Copies directly between two named textures, so neither the unit bindings nor their cache are
// involved. Without device support it returns and the destination keeps its contents.
void ApiGLES::CopyTextureImage(const GLImageLocation& source, const GLImageLocation& destination, GLsizei width, GLsizei height, GLsizei layers,
                               int32_t mipCount)
{
    if (m_Caps->copyTextureSupport == 0)
        return;
    const bool volume = source.target == GL_TEXTURE_3D;
    for (int32_t mip = 0; mip < mipCount; ++mip)
    {
        // Halves the size per level but stops at 1: at mip 5, a 64 by 16 image copies as 2 by 1,
        // since 16 >> 5 would be 0.
        const GLsizei w = std::max(width >> mip, 1);
        const GLsizei h = std::max(height >> mip, 1);
        if (volume)
        {
            // For a volume, layers is the depth, which shrinks with each mip like width and
            // height, so one call covers the level.
            glCopyImageSubData(source.texture,
                               source.target,
                               source.level + mip,
                               source.x,
                               source.y,
                               source.z,
                               destination.texture,
                               destination.target,
                               destination.level + mip,
                               destination.x,
                               destination.y,
                               destination.z,
                               w,
                               h,
                               std::max(layers >> mip, 1));
            continue;
        }
        // An array keeps its layer count at every mip, so the loop bound is not shifted.
        for (GLsizei layer = 0; layer < layers; ++layer)
            glCopyImageSubData(source.texture,
                               source.target,
                               source.level + mip,
                               source.x,
                               source.y,
                               source.z + layer,
                               destination.texture,
                               destination.target,
                               destination.level + mip,
                               destination.x,
                               destination.y,
                               destination.z + layer,
                               w,
                               h,
                               1);
    }
}

// Finds which GL target a texture name belongs to when its dimension allows several. Returns 0 for
// a dimension outside the table or when the chosen method finds no match.
GLenum ApiGLES::GetTextureTarget(int32_t dimension, GLuint texture)
{
    if (dimension < kTexDim2D || dimension > kTexDimBuffer)
        return 0;
    // The first call for a dimension probes the driver; the chosen method is stored, so later
    // calls go straight to the query.
    if (m_TextureTargetQueries[dimension] == TargetQuery::kSelfConfiguring)
        ConfigureTextureTargetQuery(dimension);
    return QueryTextureTarget(m_TextureTargetQueries[dimension], dimension, texture);
}

GLenum ApiGLES::QueryTextureTarget(TargetQuery method, int32_t dimension, GLuint texture)
{
    const TranslateGLES& translate = *m_Translate;
    const int32_t candidates = translate.GetTargetCount(dimension);
    switch (method)
    {
        case TargetQuery::kSelfConfiguring:
        // Answers with the first candidate without looking at the texture, which is exact when the
        // dimension has a single target.
        case TargetQuery::kTrivial: return translate.GetTarget(dimension, 0);
        case TargetQuery::kByQuery:
        {
            // Returning 0 matches no candidate, so ConfigureTextureTargetQuery drops this method
            // and tries the next.
            if (!m_Caps->gles.hasDirectStateAccess || glGetTextureParameteriv == nullptr)
                return 0;
            GLint target = 0;
            glGetTextureParameteriv(texture, GL_TEXTURE_TARGET, &target);
            // A reported target of another dimension is replaced by the first candidate of the one
            // asked for.
            return translate.GetTextureDimension(static_cast<GLenum>(target)) == dimension ? static_cast<GLenum>(target)
                                                                                           : translate.GetTarget(dimension, 0);
        }
        case TargetQuery::kByBinding:
        {
            // Errors left over from earlier calls must be drained, or the first candidate would be
            // rejected for a failure it did not cause.
            while (glGetError() != GL_NO_ERROR)
            {
            }
            GLenum found = 0;
            for (int32_t k = 0; k < candidates && found == 0; ++k)
            {
                const GLenum target = translate.GetTarget(dimension, k);
                // GL raises an error when an existing texture is bound to a target other than its
                // own, so the bind that succeeds reveals the target. The raw call leaves the
                // cached record alone, and that record is what the unit is restored from below.
                glBindTexture(target, texture);
                if (glGetError() == GL_NO_ERROR)
                    found = target;
            }
            const TextureUnit& unit = m_TextureUnits[m_ActiveTextureUnit];
            glBindTexture(unit.target, unit.name);
            return found;
        }
        case TargetQuery::kByAttaching:
        {
            if (dimension != kTexDim2D && dimension != kTexDim3D)
                return 0;
            // Framebuffer objects are not shared between contexts, so the probe is created again
            // once the current context differs from the one it was made in.
            if (m_ProbeFramebuffer.name == kGLESInvalidName || m_ProbeFramebuffer.context != m_CurrentContext)
                m_ProbeFramebuffer = CreateFramebuffer();
            const GLObjectPair previousRead = m_FramebufferBindings[kGLFramebufferRead];
            BindFramebuffer(kGLFramebufferRead, m_ProbeFramebuffer);
            GLenum found = 0;
            for (int32_t k = 0; k < candidates && found == 0; ++k)
            {
                const GLenum target = translate.GetTarget(dimension, k);
                // Attaching under the wrong target fails and leaves the attachment point empty,
                // which the completeness check then shows.
                if (dimension == kTexDim2D)
                    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0);
                else if (glFramebufferTexture3D != nullptr)
                    glFramebufferTexture3D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, texture, 0, 0);
                else
                    continue;
                if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
                    found = target;
                // Detaching clears the point for the next candidate and keeps the probe
                // framebuffer from holding on to the texture.
                if (dimension == kTexDim2D)
                    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0);
                else
                    glFramebufferTexture3D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, target, 0, 0, 0);
            }
            BindFramebuffer(kGLFramebufferRead, previousRead);
            return found;
        }
    }
    return 0;
}

void ApiGLES::ConfigureTextureTargetQuery(int32_t dimension)
{
    // Set up front as the answer for a dimension with at most one candidate, and as the fallback
    // if no method below passes.
    m_TextureTargetQueries[dimension] = TargetQuery::kTrivial;
    const int32_t candidates = m_Translate->GetTargetCount(dimension);
    if (candidates <= 1)
        return;
    const TextureUnit previous = m_TextureUnits[m_ActiveTextureUnit];
    std::vector<GLuint> textures(static_cast<size_t>(candidates), 0);
    // Creates one small texture per candidate target, so the right answer to each later query is
    // known in advance.
    for (int32_t k = 0; k < candidates; ++k)
    {
        const GLenum target = m_Translate->GetTarget(dimension, k);
        textures[k] = GenTexture();
        // An external texture cannot be given storage by these calls; binding it is enough to fix
        // its target.
        if (target == GL_TEXTURE_EXTERNAL_OES)
            BindTextureOnActiveUnit(textures[k], target);
        else
            CreateTexture(textures[k], target, 7, 1, 1, 1, 1, 1);
    }
    for (TargetQuery method : {TargetQuery::kByQuery, TargetQuery::kByBinding, TargetQuery::kByAttaching})
    {
        bool all = true;
        // A method has to identify all the textures. With 2D and external candidates, one that
        // reports 2D for both passes the first and fails on the second.
        for (int32_t k = 0; k < candidates && all; ++k)
            all = QueryTextureTarget(method, dimension, textures[k]) == m_Translate->GetTarget(dimension, k);
        if (all)
        {
            m_TextureTargetQueries[dimension] = method;
            break;
        }
    }
    // Deleting also unbinds the textures from the cached units; the earlier binding is put back
    // after that.
    for (GLuint& texture : textures)
        DeleteTexture(texture);
    BindTextureOnActiveUnit(previous.name, previous.target);
}
