/*
 * Generates the engine's small built-in textures in code and binds them to the built-in shader
 * texture slots. Create builds each one through a texel callback or a byte fill, keeps the
 * pointers in a process-wide State, derives a default texture and record per dimension, and
 * finally walks the binding table. Texel callbacks receive a position and size but no format, so
 * two file-level variables carry the chosen format and must be set before the matching texture is
 * made. Volume and array textures can be null on devices without support, and the lookups then
 * give an empty ID. Release resets the State, after which Create can run again.
 */
#include "Runtime/Graphics/BuiltinTextures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "Runtime/GfxDevice/BuiltinShaderValues.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/ImageReference.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/FloatToHalf.h"
#include "Runtime/Utilities/Word.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/ShaderPropertyResolution.h"

namespace
{
constexpr uint32_t kFormatSRGB = 4;
constexpr uint32_t kFormatLinear = 8;
constexpr uint32_t kFormatR8 = 5;
constexpr uint32_t kFormatA8 = 54;
constexpr uint32_t kFormatR16 = 21;
constexpr uint32_t kFormatR16Half = 45;
constexpr uint32_t kFormatRGBA16Half = 48;
// CreateBuiltinTexture applies this set, while the cubes, the volume and array textures and the
// two 2D dither masks get kDirectHideFlags. The two values differ in the bit worth 64.
constexpr uint32_t kCallbackHideFlags = 125;
constexpr uint32_t kDirectHideFlags = 61;
// Dimensions run from 0 to 6. Create fills 2 for 2D, 3 for 3D, 4 for cube, 5 for 2D array and 6
// for cube array, and points 1 at the 2D texture.
constexpr int32_t kDimensionCount = 7;
constexpr float kPi = 3.14159265358979f;

// Each 2D texture kept by its table position.
enum BuiltinTexture2D
{
    kNormalMap,
    kWhite,
    kBlack,
    kRandomRotation,
    kRed,
    kGrey,
    kLinearGrey,
    kGrayscaleRamp,
    kHalo,
    kAttenuation,
    kDefault2D,
    kNHxRoughness,
    kDitherMask,
    kDitherMask2D,
    kBuiltinTexture2DCount,
};

// The textures of the other dimensions.
enum BuiltinTextureOther
{
    // Continues the numbering of the 2D enum, so a single index can name a texture of either kind
    // and the binding table needs no second field to tell them apart.
    kBlackCube = int32_t(kBuiltinTexture2DCount),
    kDefaultCube,
    kDefault3D,
    kDefault2DArray,
    kDefaultCubeArray,
    kDitherMask3D,
    kBuiltinTextureCount,
};

struct State
{
    bool exist = false;
    // The name the default records go by.
    int32_t recordName = -1;
    Texture2D* textures[kBuiltinTexture2DCount] = {};
    Texture* others[int32_t(kBuiltinTextureCount) - int32_t(kBuiltinTexture2DCount)] = {};
    // Default texture per dimension.
    Texture* defaults[kDimensionCount] = {};
    ShaderTextureProperty records[kDimensionCount];
    ShaderTextureProperty secondVariant2D;
    ShaderTextureProperty secondVariant2DArray;
};

State& GetState()
{
    // Constructed on first use, so a getter called before Create finds null pointers and exist ==
    // false.
    static State state;
    return state;
}

// The generator of "VuzadRandomRotation": set once per process and never reset, so a second
// creation continues the sequence.
struct XorShift128
{
    // An xorshift generator whose four words are all zero would yield zeros for ever; y and z
    // start nonzero. The products wrap modulo 2^32, which is well defined for unsigned values.
    uint32_t x = 0, y = 1, z = 1812433254u, w = 1812433254u * 1812433253u + 1u;
    uint32_t Next()
    {
        const uint32_t t = x ^ (x << 11);
        x = y;
        y = z;
        z = w;
        w = w ^ (w >> 19) ^ t ^ (t >> 8);
        return w;
    }
};
XorShift128 s_Rotation;

uint8_t ToByte(float v)
{
    // Clamps before scaling, so the conversion can't overflow the byte, and rounds to nearest: 0.5
    // gives floor(127.5 + 0.5) = 128.
    return uint8_t(std::floor(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f));
}

void Fill4(uint8_t* texel, uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    texel[0] = r;
    texel[1] = g;
    texel[2] = b;
    texel[3] = a;
}

// The colour is carried in the template arguments because a callback is a plain function with no
// room for extra data; each colour becomes a function of its own.
template<uint8_t R, uint8_t G, uint8_t B, uint8_t A>
void SolidTexel(Texture2D&, uint8_t* texel, int32_t, int32_t, int32_t, int32_t)
{
    Fill4(texel, R, G, B, A);
}

void RampTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t, int32_t, int32_t)
{
    // Holds for a width of up to 256, where x still fits a byte; column 200 stores 200 in all four
    // channels.
    Fill4(texel, uint8_t(x), uint8_t(x), uint8_t(x), uint8_t(x));
}

void RandomRotationTexel(Texture2D&, uint8_t* texel, int32_t, int32_t, int32_t, int32_t)
{
    // The low 23 bits divided by 2^23 give a fraction in [0, 1), which is then scaled to a full
    // turn.
    const float angle = float(s_Rotation.Next() & 0x7FFFFFu) * (1.0f / 8388608.0f) * 2.0f * kPi;
    const float c = std::cos(angle), s = std::sin(angle);
    // Stores the rotation matrix entries (c, -s, s, c), each mapped from [-1, 1] to a byte. Angle
    // 0 gives (255, 128, 128, 255).
    Fill4(texel, ToByte(c * 0.5f + 0.5f), ToByte(0.5f - s * 0.5f), ToByte(s * 0.5f + 0.5f), ToByte(c * 0.5f + 0.5f));
}

void HaloTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t y, int32_t width, int32_t height)
{
    const int32_t hw = width / 2, hh = height / 2;
    // The half-texel offset puts the centre between the two middle columns: with a width of 64,
    // columns 31 and 32 lie at -0.5/32 and +0.5/32. Brightness is one minus the squared distance,
    // capped so that the corners end at 0 and don't go negative.
    const float dx = (float(x - hw) + 0.5f) / float(hw);
    const float dy = (float(y - hh) + 0.5f) / float(hh);
    texel[0] = uint8_t(std::floor((1.0f - std::min(dx * dx + dy * dy, 1.0f)) * 255.0f + 0.5f));
}

float Attenuation(int32_t x)
{
    // The last texel is forced to zero. The texture is clamped, so lookups past its end repeat
    // this texel and get no light.
    if (x == 1023)
        return 0.0f;
    const float t = float(x) / 1024.0f;
    // Falls off as 1 / (1 + 25 t), and from t = 0.64 a linear fade also pulls it towards zero.
    // Column 512 has t = 0.5 and gives 1 / 13.5, about 0.074; column 768 has t = 0.75, where 1 /
    // 19.75 times 0.694 is about 0.035.
    float a = 1.0f / (1.0f + 25.0f * t);
    if (t > 1.0f)
        a = 0.0f;
    else if (t >= 0.64f)
        a *= 1.0f - (t - 0.64f) / 0.36f;
    return a;
}

// Writes a value in [0, 1] as a 16-bit or an 8-bit texel.
void StoreUnitValue(uint8_t* texel, uint32_t format, float v)
{
    // Anything other than R16 takes the single-byte path, so callers must handle the half-float
    // formats themselves. A value above 1 would not fit the integer types, hence the range stated
    // above. 0.5 is stored as 32768 or as 128.
    if (format == kFormatR16)
    {
        const uint16_t value = uint16_t(std::floor(v * 65535.0f + 0.5f));
        // Copied bytewise because the texel pointer is a byte pointer with no promise of 16-bit
        // alignment.
        std::memcpy(texel, &value, 2);
    }
    else
        texel[0] = uint8_t(std::floor(v * 255.0f + 0.5f));
}

// Read by AttenuationTexel for every texel; Create sets it just before it makes the texture in the
// same format. A mismatch would write the wrong number of bytes per texel.
uint32_t s_AttenuationFormat = kFormatA8;
void AttenuationTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t, int32_t, int32_t)
{
    const float a = Attenuation(x);
    if (s_AttenuationFormat == kFormatR16Half || s_AttenuationFormat == kFormatRGBA16Half)
    {
        const uint16_t half = FloatToHalf(a);
        // The four-channel format gets the same value in all its channels, the single-channel one
        // a single half.
        for (int channel = 0; channel < (s_AttenuationFormat == kFormatRGBA16Half ? 4 : 1); ++channel)
            std::memcpy(texel + 2 * channel, &half, 2);
    }
    else
        StoreUnitValue(texel, s_AttenuationFormat, a);
}

float LinearToSRGB(float v)
{
    if (v >= 1.0f)
        return 1.0f;
    // The standard sRGB curve: linear near black, a power above that. 0.5 becomes about 0.735.
    return v <= 0.0031308f ? v * 12.92f : 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
}

uint32_t s_RoughnessFormat = kFormatR16;
void NHxRoughnessTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t y, int32_t, int32_t)
{
    const float n = std::pow(float(x) / 255.0f, 0.25f);
    // Dividing by 63.5 keeps r below 1 even in the last row, where 63 / 63.5 is about 0.992.
    const float r = float(y) / 63.5f;
    // The logarithm's argument stays between about 0.038 and 0.998, so the result is finite and
    // never divides by zero. It is negative, but squaring it in the next step drops the sign.
    const float l = 10.0f / std::log2((1.0f - r) * 0.968f + 0.03f);
    const float p = l * l * 0.25f;
    float v = std::pow(n, p) * (p + 2.0f) / (2.0f * kPi) / 445.72195f;
    // Clamped first because low rows give huge exponents: in row 0 the last column comes out far
    // above 1.
    v = LinearToSRGB(std::clamp(v, 0.0f, 1.0f));
    // Fades the last column in over rows 0 to 3, where r is at most 0.05. Row 0 becomes 0 and row
    // 1, with r of about 0.0157, keeps about 31 percent.
    if (x == 255 && r <= 0.05f)
        v *= r / 0.05f;
    StoreUnitValue(texel, s_RoughnessFormat, v);
}

constexpr uint8_t kBayer[16] = {0, 12, 3, 15, 8, 4, 11, 7, 2, 14, 1, 13, 10, 6, 9, 5};
// The same pattern as kBayer with the entries of 8 and more replaced by 9. DitherMask2DValue
// compares against 7 at most, so those texels are never set before the inversion.
constexpr uint8_t kDitherThresholds[16] = {0, 9, 3, 9, 9, 4, 9, 7, 2, 9, 1, 9, 9, 6, 9, 5};

void DitherMaskTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t y, int32_t, int32_t)
{
    // Spreads the sixteen ranks over the byte range in steps of 16, from 0 to 240; x = 1, y = 0
    // has rank 12 and stores 192.
    texel[0] = uint8_t(16 * kBayer[y * 4 + x]);
}

// Mask k sits in rows 4k to 4k + 3; masks 0 to 7 set the texels below their threshold, masks 8 to
// 15 are their inverses in reverse order.
uint8_t DitherMask2DValue(int32_t x, int32_t y)
{
    const int32_t mask = y / 4;
    // Mirrors the upper masks onto the lower ones. Mask 3 sets the 3 texels with thresholds 0, 1
    // and 2; mask 12 also gets i = 3 and sets the other 13. Mask 0 is empty and mask 15 is full.
    const int32_t i = mask < 8 ? mask : 15 - mask;
    const bool set = kDitherThresholds[(y % 4) * 4 + x] < i;
    return (set != (mask >= 8)) ? 255 : 0;
}

void DitherMask2DTexel(Texture2D&, uint8_t* texel, int32_t x, int32_t y, int32_t, int32_t)
{
    texel[0] = DitherMask2DValue(x, y);
}

Texture2D* MakeTexture(const char* name, int32_t width, int32_t height, uint32_t format, BuiltinTexelCallback callback, bool withMipChain,
                       uint32_t hideFlags)
{
    // Creation runs in a fixed order: settings and storage first, then level 0, then the smaller
    // mips, which are computed from level 0, and the upload last.
    Texture2D* texture = Texture2D::NewTexture2D(kAwakeFromLoadCreatedOrInstantiated);
    texture->SetHideFlags(hideFlags);
    texture->InitTextureFromGraphicsFormat(width, height, format, withMipChain ? uint32_t(Texture2D::kMipChain) : 0u, withMipChain ? -1 : 1);
    texture->SetName(name);
    ImageReference image;
    // Without a writable image the fill is skipped, yet the texture is still uploaded and
    // returned, so callers get a pointer either way.
    if (texture->GetWritableImageReference(image, 0, 0))
    {
        // The bytes in one texel of this format. Rows are fetched anew through GetRowPtr, so the
        // fill doesn't depend on how the rows are spaced.
        const int32_t step = int32_t(ComputeRowBytes(1, format));
        for (int32_t y = 0; y < height; ++y)
        {
            uint8_t* texel = image.GetRowPtr(y);
            for (int32_t x = 0; x < width; ++x, texel += step)
                callback(*texture, texel, x, y, width, height);
        }
    }
    if (withMipChain)
        texture->RebuildMipMap();
    texture->UploadTexture();
    return texture;
}

void Clamp(Texture2D* texture)
{
    GLTextureSettings& settings = texture->GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
    // The changed settings are pushed to the texture here; editing the struct alone isn't relied
    // on.
    texture->ApplySettings();
}

void PointFilter(Texture2D* texture)
{
    GLTextureSettings& settings = texture->GetSettings();
    // The dither masks use this: blending neighbouring texels would mix their separate thresholds
    // into values the pattern doesn't contain.
    settings.m_FilterMode = 0;
    settings.m_Aniso = 0;
    texture->ApplySettings();
}

// 16-bit red when the device samples it, else 8-bit red.
uint32_t ChooseSingleChannelFormat()
{
    return GetGraphicsCaps().IsFormatSupported(kFormatR16, 0, 0) ? kFormatR16 : kFormatR8;
}

// The device's preferred attenuation format, else R16 when supported, else R8; a format without a
// texel writer falls back to A8 with a warning.
uint32_t ChooseAttenuationFormat()
{
    const int32_t preferred = GetGraphicsCaps().attenuationFormat;
    // A preference of 0 means that the device names none.
    const uint32_t format = preferred != 0 ? uint32_t(preferred) : ChooseSingleChannelFormat();
    // The accepted formats are the ones AttenuationTexel can write: the two half-float ones in its
    // own branch, the rest through StoreUnitValue. A format added here needs a writer there.
    switch (format)
    {
        case kFormatR16:
        case kFormatR16Half:
        case kFormatRGBA16Half:
        case kFormatR8:
        case kFormatA8: return format;
        default:
            WarningString(Format("TextureFormat %d is not supported as attenuation texture, falling back to Alpha8", int(format)).c_str());
            return kFormatA8;
    }
}

// A hidden, named cubemap of 1 x 1 faces all of one value, clamped and uploaded.
Cubemap* MakeCube(const char* name, uint32_t format, uint8_t value)
{
    Cubemap* cube = VZ_NEW(Cubemap, kMemBaseObject)(kMemBaseObject);
    cube->AllocateAndRegisterInstanceID();
    cube->Reset();
    cube->SetHideFlags(kDirectHideFlags);
    cube->InitTexture(1, 1, format, 0, 1);
    cube->SetName(name);
    for (int32_t face = 0; face < Cubemap::kFaceCount; ++face)
    {
        ImageReference image;
        // One texel's worth of bytes covers a whole face because the faces are 1 x 1. The value
        // goes into every byte, so alpha gets it as well.
        if (cube->GetWritableImageReference(image, face, 0))
            std::memset(image.GetImageData(), value, ComputeRowBytes(1, format));
    }
    GLTextureSettings& settings = cube->GetSettings();
    settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 1;
    cube->UploadTexture();
    return cube;
}

// A hidden, named volume or array texture whose pixels the filler writes, uploaded with its
// default sampler; null when the device lacks the kind.
template<typename T>
T* MakeElementTexture(const char* name, bool supported, int32_t width, int32_t height, int32_t depth, uint32_t format, void (*fill)(T&))
{
    if (!supported)
        return nullptr;
    T* texture = VZ_NEW(T, kMemBaseObject)(kMemBaseObject);
    texture->AllocateAndRegisterInstanceID();
    texture->Reset();
    texture->SetHideFlags(kDirectHideFlags);
    texture->InitTexture(width, height, depth, format, 0, 1);
    texture->SetName(name);
    if (texture->GetWritablePixelData() != nullptr)
        fill(*texture);
    texture->Apply(false);
    return texture;
}

template<typename T>
void FillMidGrey(T& texture)
{
    // Fills the alpha bytes too, matching the 128 used for the default 2D and default cube
    // textures; "VuzadGrey" holds 127 instead.
    std::memset(texture.GetWritablePixelData(), 128, size_t(texture.GetDataSize()));
}

// The sixteen 2D masks, one per slice.
void FillDitherMask3D(Texture3D& texture)
{
    uint8_t* texel = texture.GetWritablePixelData();
    // Runs straight through the volume's 256 bytes, so rows 4k to 4k + 3 land in slice k: y = 20
    // begins slice 5. This needs one byte per texel and the 4 x 4 x 16 size that Create passes.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 4; ++x)
            *texel++ = DitherMask2DValue(x, y);
}

ShaderTextureProperty Record(Texture* texture, int32_t dimension)
{
    ShaderTextureProperty record;
    // A missing texture is recorded with ID 0, but the record still carries its dimension.
    record.textureID = texture != nullptr ? int32_t(texture->GetTextureID().m_ID) : 0;
    record.dimension = dimension;
    return record;
}

// The built-in texture property names in their table order and the texture each binds; -1 for a
// texture without a class here (the cube, 3D and array ones), with the dimension it would have.
struct BuiltinBinding
{
    int32_t texture;
    int32_t dimension;
};
// The position in this table is the slot number given to SetBuiltinTexture, so entries can't be
// reordered freely. Several slots share one texture, such as the black one, while the halo,
// attenuation and default textures have no slot.
constexpr BuiltinBinding kBindings[24] = {
    {kWhite, 2},      {kBlack, 2},         {kRed, 2},           {kGrey, 2},           {kGrey, 2},         {kLinearGrey, 2},
    {kLinearGrey, 2}, {kGrayscaleRamp, 2}, {kGrayscaleRamp, 2}, {kNormalMap, 2},      {kBlackCube, 4},    {kBlack, 2},
    {kBlack, 2},      {kBlack, 2},         {kWhite, 2},         {kBlack, 2},          {kBlack, 2},        {kBlack, 2},
    {kDitherMask, 2}, {kDitherMask3D, 3},  {kDitherMask2D, 2},  {kRandomRotation, 2}, {kNHxRoughness, 2}, {kBlackCube, 4},
};

Texture*& Other(State& state, int32_t index)
{
    // Takes a BuiltinTextureOther value: kBlackCube, equal to kBuiltinTexture2DCount, maps to
    // element 0. Returning a reference lets Create assign through it.
    return state.others[index - kBuiltinTexture2DCount];
}

Texture* FindBuiltin(const State& state, int32_t index)
{
    // Accepts an index from either enum and may return null, for instance for kDitherMask3D on a
    // device without 3D textures.
    if (index < kBuiltinTexture2DCount)
        return state.textures[index];
    return state.others[index - kBuiltinTexture2DCount];
}
}

Texture2D* CreateBuiltinTexture(const char* name, int32_t width, int32_t height, uint32_t graphicsFormat, BuiltinTexelCallback callback,
                                bool withMipChain)
{
    return MakeTexture(name, width, height, graphicsFormat, callback, withMipChain, kCallbackHideFlags);
}

void BuiltinTextures::Create()
{
    State& state = GetState();
    // A second call starts from an empty State, so no pointer or record of the earlier set is left
    // behind.
    if (state.exist)
        Release();
    state.exist = true;
    // The queries are handed over before the textures exist; until the defaults are filled in
    // below, they answer with an empty ID or an empty record.
    SetDefaultTextureQueries({&BuiltinTextures::GetDefaultTextureID, &BuiltinTextures::GetDefaultTextureForDimension});
    // Colour textures take the sRGB format in linear colour space. The normal map, random
    // rotations, linear grey and ramp hold plain data and use kFormatLinear in both cases.
    const uint32_t color = GetQueriedActiveColorSpace() == kLinearColorSpace ? kFormatSRGB : kFormatLinear;
    Texture2D** t = state.textures;

    t[kNormalMap] = CreateBuiltinTexture("VuzadNormalMap", 4, 4, kFormatLinear, SolidTexel<127, 127, 255, 255>, false);
    t[kWhite] = CreateBuiltinTexture("VuzadWhite", 4, 4, color, SolidTexel<255, 255, 255, 255>, false);
    t[kBlack] = CreateBuiltinTexture("VuzadBlack", 4, 4, color, SolidTexel<0, 0, 0, 0>, false);
    t[kRandomRotation] = CreateBuiltinTexture("VuzadRandomRotation", 16, 16, kFormatLinear, RandomRotationTexel, false);
    // The one texture in this function made with a mip chain. Its alpha is 0, unlike the white
    // one's.
    t[kRed] = CreateBuiltinTexture("VuzadRed", 4, 4, color, SolidTexel<255, 0, 0, 0>, true);
    t[kGrey] = CreateBuiltinTexture("VuzadGrey", 4, 4, color, SolidTexel<127, 127, 127, 127>, false);
    t[kLinearGrey] = CreateBuiltinTexture("VuzadLinearGrey", 4, 4, kFormatLinear, SolidTexel<127, 127, 127, 127>, false);
    t[kGrayscaleRamp] = CreateBuiltinTexture("VuzadGrayscaleRamp", 256, 2, kFormatLinear, RampTexel, false);
    Clamp(t[kGrayscaleRamp]);
    t[kHalo] = CreateBuiltinTexture("VuzadHalo", 64, 64, kFormatA8, HaloTexel, false);
    Clamp(t[kHalo]);

    // Must precede the next line, whose callback reads this format. The width of 1024 there
    // matches the constants in Attenuation.
    s_AttenuationFormat = ChooseAttenuationFormat();
    t[kAttenuation] = CreateBuiltinTexture("VuzadAttenuation", 1024, 1, s_AttenuationFormat, AttenuationTexel, false);
    Clamp(t[kAttenuation]);

    Other(state, kBlackCube) = MakeCube("VuzadBlackCube", color, 0);
    t[kDefault2D] = CreateBuiltinTexture("VuzadDefault2D", 16, 16, color, SolidTexel<128, 128, 128, 128>, false);
    state.defaults[2] = t[kDefault2D];

    // Each missing capability leaves a null pointer here, which the records and bindings below
    // accept.
    const GraphicsCaps& caps = GetGraphicsCaps();
    Other(state, kDefault3D) = MakeElementTexture<Texture3D>("VuzadDefault3D", caps.has3DTexture, 1, 1, 1, color, FillMidGrey<Texture3D>);
    Other(state, kDefault2DArray) =
        MakeElementTexture<Texture2DArray>("VuzadDefault2DArray", caps.has2DArrayTexture, 1, 1, 1, color, FillMidGrey<Texture2DArray>);
    Other(state, kDefaultCubeArray) =
        MakeElementTexture<CubemapArray>("VuzadDefaultCubeArray", caps.hasCubeArrayTexture, 1, 1, 1, color, FillMidGrey<CubemapArray>);
    Other(state, kDefaultCube) = MakeCube("VuzadDefaultCube", color, 128);
    state.defaults[3] = Other(state, kDefault3D);
    state.defaults[4] = Other(state, kDefaultCube);
    state.defaults[5] = Other(state, kDefault2DArray);
    state.defaults[6] = Other(state, kDefaultCubeArray);

    state.recordName = FastPropertyName("default TexEnvs").index;
    // Runs after the defaults are set, as a record copies the texture's ID and doesn't follow
    // later changes.
    for (int32_t dimension = 0; dimension < kDimensionCount; ++dimension)
        state.records[dimension] = Record(state.defaults[dimension], dimension);
    state.secondVariant2D = Record(state.defaults[2], 2);
    state.secondVariant2DArray = Record(state.defaults[5], 5);

    t[kDitherMask] = MakeTexture("VuzadDitherMask", 4, 4, kFormatA8, DitherMaskTexel, false, kDirectHideFlags);
    PointFilter(t[kDitherMask]);
    t[kDitherMask2D] = MakeTexture("VuzadDitherMask2D", 4, 64, kFormatA8, DitherMask2DTexel, false, kDirectHideFlags);
    PointFilter(t[kDitherMask2D]);
    Other(state, kDitherMask3D) = MakeElementTexture<Texture3D>("VuzadDitherMask3D", caps.has3DTexture, 4, 4, 16, kFormatA8, FillDitherMask3D);

    // Chosen before the texture is made, for the same reason as the attenuation format. The size
    // 256 x 64 fits the divisors in NHxRoughnessTexel.
    s_RoughnessFormat = ChooseSingleChannelFormat();
    t[kNHxRoughness] = CreateBuiltinTexture("VuzadNHxRoughness", 256, 64, s_RoughnessFormat, NHxRoughnessTexel, false);
    Clamp(t[kNHxRoughness]);

    // Set after the records were made, so the two queries differ for dimension 1:
    // GetDefaultTextureID returns the 2D texture, while the record keeps ID 0.
    state.defaults[1] = state.defaults[2];

    // Comes last because it reads the finished pointers. A null texture binds an empty ID with the
    // dimension from the table, so slot 19 keeps dimension 3 even without 3D support.
    for (int32_t i = 0; i < 24; ++i)
    {
        const Texture* texture = FindBuiltin(state, kBindings[i].texture);
        SetBuiltinTexture(i, texture != nullptr ? texture->GetTextureID() : TextureID(), kBindings[i].dimension);
    }
}

void BuiltinTextures::Release()
{
    State& state = GetState();
    // Clears the pointers, defaults, records and the exist flag in one assignment. The random
    // generator lives outside State and carries on from where it was.
    state = State();
}

bool BuiltinTextures::Exist()
{
    return GetState().exist;
}

Texture2D* BuiltinTextures::GetWhiteTexture()
{
    // Null before Create and after Release, as with the other pointer getters; the two black ID
    // getters assert instead because they dereference the pointer.
    return GetState().textures[kWhite];
}

Texture2D* BuiltinTextures::GetBlackTexture()
{
    return GetState().textures[kBlack];
}

Texture2D* BuiltinTextures::GetAttenuationTexture()
{
    return GetState().textures[kAttenuation];
}

Texture2D* BuiltinTextures::GetHaloTexture()
{
    return GetState().textures[kHalo];
}

TextureID BuiltinTextures::GetBlackTextureID()
{
    VZ_ASSERT(GetState().exist, "the built-in textures exist");
    return GetState().textures[kBlack]->GetTextureID();
}

Cubemap* BuiltinTextures::GetBlackCubeTexture()
{
    // The cast holds because Create stores nothing but MakeCube's result in this element.
    return static_cast<Cubemap*>(Other(GetState(), kBlackCube));
}

TextureID BuiltinTextures::GetBlackCubeTextureID()
{
    VZ_ASSERT(GetState().exist, "the built-in textures exist");
    return GetBlackCubeTexture()->GetTextureID();
}

TextureID BuiltinTextures::GetDefaultTextureID(int32_t dimension)
{
    // An out-of-range dimension yields an empty ID, as does 0, for which no default is set.
    if (dimension < 0 || dimension >= kDimensionCount)
        return TextureID();
    const Texture* texture = GetState().defaults[dimension];
    return texture != nullptr ? texture->GetTextureID() : TextureID();
}

const ShaderTextureProperty& BuiltinTextures::GetDefaultTextureForDimension(int32_t dimension, bool secondVariant)
{
    const State& state = GetState();
    // The second variant exists for two kinds: dimension 5 gets the array record, and any other
    // value, even one out of range, gets the 2D record.
    if (secondVariant)
        return dimension == 5 ? state.secondVariant2DArray : state.secondVariant2D;
    // Static so that the returned reference stays valid after the call. The other results refer
    // into State, where a later Release or Create changes their contents.
    static const ShaderTextureProperty empty;
    return dimension >= 0 && dimension < kDimensionCount ? state.records[dimension] : empty;
}
