/*
 * Finds the value for a shader property ID. An ID of -1 or one with built-in bits bypasses the
 * sheets; any other is looked up in the material sheet, then the global sheet, and ends at a
 * default. Plain values come back as pointers into sheet, built-in or constant storage, while
 * textures come back as copied records, because their dimension must match and a declared default
 * name may stand in for them. Default textures are reached through installed queries.
 * BindTextureChecked turns a texture record into a slot binding.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderPropertyResolution.h"

#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderParamNames.h"
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgramParameters.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// Either function pointer may be null, and both are until SetDefaultTextureQueries is called; the
// two helpers below then answer with an empty ID or record.
DefaultTextureQueries s_DefaultTextures;

TextureID DefaultTextureID(int32_t dimension)
{
    return s_DefaultTextures.id != nullptr ? s_DefaultTextures.id(dimension) : TextureID();
}

const ShaderTextureProperty& DefaultTextureRecord(int32_t dimension, bool secondVariant)
{
    // The function returns a reference, so the fallback needs an object that outlives the call.
    static const ShaderTextureProperty empty;
    return s_DefaultTextures.record != nullptr ? s_DefaultTextures.record(dimension, secondVariant) : empty;
}

// Resolve takes every ID from the vector bits upwards as built-in, so these must stay the lowest
// of the three kinds.
constexpr uint32_t kBuiltinKindVector = FastPropertyName::kBuiltinVectorBits;
constexpr uint32_t kBuiltinKindMatrix = FastPropertyName::kBuiltinMatrixBits;
constexpr uint32_t kBuiltinKindTexture = FastPropertyName::kBuiltinTextureBits;
constexpr uint32_t kBuiltinIndexMask = ~FastPropertyName::kKindMask;

// Defaults are handed out by pointer, so they need static storage. Sixteen floats cover the
// largest value a reader may take from it, a matrix.
const float kZeroValue[16] = {};
const Matrix4x4f kIdentity = kMatrix4x4Identity;

// The index depends on the source: a byte offset into the sheet's values, a position in the
// built-in table, or -1 for a default.
ShaderPropertyResolution Make(const void* value, int32_t index, int32_t count, ShaderPropertySource source)
{
    ShaderPropertyResolution result;
    result.value = value;
    result.index = index;
    result.count = count;
    result.source = source;
    return result;
}

// A built-in vector's or matrix's current value; textures resolve by dimension instead
// (ResolveShaderTextureWithDimension), and an index outside its table reads the default.
ShaderPropertyResolution ResolveBuiltin(int32_t id, const void* defaultValue)
{
    const uint32_t kind = uint32_t(id) & FastPropertyName::kKindMask;
    const int32_t index = int32_t(uint32_t(id) & kBuiltinIndexMask);
    if (kind == kBuiltinKindVector && index < int32_t(kBuiltinVectorCount))
        return Make(&GetBuiltinVector(index), index, GetBuiltinVectorArrayLength(index), kShaderPropertyFromBuiltin);
    // Vectors need no device, but matrices live in the device state, so without a device a
    // built-in matrix reads its default.
    const GfxDevice* device = GetGfxDevice();
    if (device != nullptr && kind == kBuiltinKindMatrix && index < int32_t(kBuiltinMatrixCount))
        return Make(&device->GetState().builtinMatrices[index], index, GetBuiltinMatrixArrayLength(index), kShaderPropertyFromBuiltin);
    return Make(defaultValue, -1, 1, kShaderPropertyFromDefault);
}

// The material sheet, then the global sheet, searched in the range of the type. Buffer kinds use a
// record only when its first value is set, and otherwise stop at the default.
ShaderPropertyResolution Resolve(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id, int32_t type,
                                 const void* defaultValue, bool needsFirstValue)
{
    // This has to come before the built-in test: as an unsigned number -1 is the largest ID and
    // would pass for a built-in.
    if (id == -1)
        return Make(defaultValue, -1, 1, kShaderPropertyNone);
    if (uint32_t(id) >= kBuiltinKindVector)
        return ResolveBuiltin(id, defaultValue);
    // The position doubles as the source in the result, so material must stay at 0 and global at
    // 1, in step with ShaderPropertySource.
    const ShaderPropertySheet* sheets[2] = {material, global};
    for (int32_t i = 0; i < 2; ++i)
    {
        const ShaderPropertySheet* sheet = sheets[i];
        const int32_t entry = sheet != nullptr ? sheet->FindPropertyIndex(id, type) : -1;
        if (entry < 0)
            continue;
        // One packed word holds both the value's offset and its element count. The pointer made
        // from it goes into the sheet's own storage, so it must be used before the sheet is
        // changed or destroyed.
        const uint32_t word = sheet->GetOffsetWord(entry);
        const uint8_t* value = sheet->GetValueBytes() + ShaderPropertyOffsetWord::Offset(word);
        if (needsFirstValue)
        {
            int32_t first;
            std::memcpy(&first, value, 4);
            // Leaves the loop instead of trying the next sheet, so a material buffer record of 0
            // hides a global one holding 7.
            if (first == 0)
                break;
        }
        return Make(value, int32_t(ShaderPropertyOffsetWord::Offset(word)), ShaderPropertyOffsetWord::Count(word), ShaderPropertySource(i));
    }
    return Make(defaultValue, -1, 1, kShaderPropertyFromDefault);
}

bool IsBuiltinTextureID(int32_t id)
{
    // -1 has every kind bit set, so it is excluded by name and can't be mistaken for a built-in
    // texture.
    return id != -1 && (uint32_t(id) & FastPropertyName::kKindMask) == kBuiltinKindTexture;
}
} // namespace

// Replaces both queries at once; passing an empty structure returns to empty defaults.
void SetDefaultTextureQueries(const DefaultTextureQueries& queries)
{
    s_DefaultTextures = queries;
}

ShaderPropertyResolution ResolveShaderFloat(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyFloat, kZeroValue, false);
}

ShaderPropertyResolution ResolveShaderVector(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyVector, kZeroValue, false);
}

ShaderPropertyResolution ResolveShaderMatrix(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    // The default is the identity, not zero, so an unset matrix leaves what it transforms
    // unchanged.
    return Resolve(material, global, id, kShaderPropertyMatrix, &kIdentity, false);
}

ShaderPropertyResolution ResolveShaderConstantBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    // The last argument makes a record count only when its first four bytes are not zero; the
    // plain value kinds above accept a stored zero as a real value.
    return Resolve(material, global, id, kShaderPropertyConstantBuffer, kZeroValue, true);
}

ShaderPropertyResolution ResolveShaderBuffer(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id)
{
    return Resolve(material, global, id, kShaderPropertyBuffer, kZeroValue, true);
}

// Dimension 1 means any. A built-in vector or matrix ID fits neither branch and gets the default
// texture, as does -1.
ShaderTextureResolution ResolveShaderTextureWithDimension(const ShaderPropertySheet* material, const ShaderPropertySheet* global, int32_t id,
                                                          int32_t dimension, bool secondVariant)
{
    ShaderTextureResolution result;
    if (IsBuiltinTextureID(id))
    {
        // A failed lookup leaves the result untouched, and control drops to the default at the
        // end.
        if (GetBuiltinTexture(id, dimension, result.texture))
        {
            result.source = kShaderPropertyFromBuiltin;
            return result;
        }
    }
    else if (id != -1 && uint32_t(id) < kBuiltinKindVector)
    {
        const ShaderPropertySheet* sheets[2] = {material, global};
        for (int32_t i = 0; i < 2; ++i)
        {
            const int32_t entry = sheets[i] != nullptr ? sheets[i]->FindPropertyIndex(id, kShaderPropertyTexture) : -1;
            if (entry < 0)
                continue;
            const ShaderTextureProperty record = sheets[i]->GetTextureByIndex(entry);
            // The texture must be set and fit the request: one stored with dimension 3 is refused
            // when 2 is asked for, but taken when 1 is.
            if (record.textureID != 0 && (record.dimension == dimension || dimension == 1))
            {
                result.texture = record;
                result.source = ShaderPropertySource(i);
                return result;
            }
            // The record has no usable texture, so the default its shader declared, such as
            // "bump", is tried, under the same dimension rule.
            if (IsBuiltinTextureID(record.defaultTextureName) && GetBuiltinTexture(record.defaultTextureName, dimension, result.texture))
            {
                result.source = kShaderPropertyFromBuiltin;
                return result;
            }
            // The first sheet with a record decides, even if it gave no texture; a texture in the
            // global sheet does not replace an unset material one.
            break;
        }
    }
    result.texture = DefaultTextureRecord(dimension, secondVariant);
    result.source = kShaderPropertyFromDefault;
    return result;
}

// Returns false and leaves the output alone for an ID of another kind, an index beyond the table,
// an unbound texture or a wrong dimension, so callers can go on to their own fallback.
bool GetBuiltinTexture(int32_t id, int32_t dimension, ShaderTextureProperty& out)
{
    const int32_t index = int32_t(uint32_t(id) & kBuiltinIndexMask);
    if (!IsBuiltinTextureID(id) || index >= int32_t(kBuiltinTextureCount))
        return false;
    const TextureID texture = GetBuiltinTextureID(index);
    const int32_t held = GetBuiltinTextureDimension(index);
    if (!texture.IsValid() || (dimension != 1 && held != dimension))
        return false;
    // Starts from a fresh record so that no multisample flag or default name from the caller's
    // earlier use remains. The dimension stored is the one held, not the 1 that may have been
    // asked for.
    out = ShaderTextureProperty();
    out.textureID = int32_t(texture.m_ID);
    out.dimension = held;
    return true;
}

// Looks in one sheet only. When neither the texture nor its declared default fits, the sheet's own
// record is returned, so the caller may receive ID 0 or another dimension.
ShaderTextureProperty GetTextureWithDefault(const ShaderPropertySheet& sheet, int32_t id, int32_t dimension)
{
    const int32_t entry = sheet.FindPropertyIndex(id, kShaderPropertyTexture);
    if (entry < 0)
        return ShaderTextureProperty();
    ShaderTextureProperty record = sheet.GetTextureByIndex(entry);
    if (record.textureID == 0 || (dimension != 1 && record.dimension != dimension))
    {
        ShaderTextureProperty builtin;
        // The name needs no check beforehand, since GetBuiltinTexture refuses IDs that are not
        // built-in textures.
        if (GetBuiltinTexture(record.defaultTextureName, dimension, builtin))
            return builtin;
    }
    return record;
}

// Every path fills in all four binding fields, and the returned ID equals the one in the binding.
TextureID BindTextureChecked(const ShaderTextureProperty& texture, int32_t bindIndex, int32_t samplerIndex, bool samplerMultisampled,
                             GfxTextureBinding& out)
{
    out.bindIndex = bindIndex;
    out.samplerIndex = samplerIndex;
    const bool textureMultisampled = texture.multisampled != 0;
    if (textureMultisampled != samplerMultisampled)
    {
        if (textureMultisampled)
            ErrorString("A multisampled texture being bound to a non-multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please use Texture2DMS in the shader.");
        else
            ErrorString("A non-multisampled texture being bound to a multisampled sampler. Disabling in order to avoid undefined behavior. "
                        "Please enable the bindMS flag on the texture.");
        // The flag describes the texture, not the sampler, and the replacement is chosen by the
        // texture's dimension.
        out.multisampled = textureMultisampled ? 1 : 0;
        out.texture = DefaultTextureID(texture.dimension);
        return out.texture;
    }
    out.multisampled = samplerMultisampled ? 1 : 0;
    // An unset texture, ID 0, gets the default of its dimension without an error, so the slot does
    // not keep a texture from an earlier draw.
    out.texture = texture.textureID != 0 ? TextureID(uint32_t(texture.textureID)) : DefaultTextureID(texture.dimension);
    return out.texture;
}
