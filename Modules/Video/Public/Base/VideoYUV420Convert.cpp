/*
 * Turns planar YUV 4:2:0 frames into RGBA, either on the CPU or with a shader pass on the GPU, and
 * draws textures as quads with a composite material. On the CPU, ConvertToRGBA picks 256-bit or
 * 128-bit rows, and each row falls from the widest step to narrower ones and ends in scalar code,
 * all giving the same bytes. On the GPU, a table built on first use maps an entry number to a pass
 * of one shared decode material, which Convert sets up before its blit. The materials and the
 * table are file-wide state that lasts until Cleanup, after which the next use builds them again.
 */
#include "Modules/Video/Public/Base/VideoYUV420Convert.h"
#include <algorithm>
#include <immintrin.h>
#include <smmintrin.h>
#include <cstring>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Camera/ImageFilterBlit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderImpl/SubShader.h"
#include "Runtime/Shaders/ShaderPassContext.h"
#include "Runtime/Utilities/Word.h"

namespace
{
inline uint8_t Clamp255(int32_t value)
{
    return uint8_t(value < 0 ? 0 : (value > 255 ? 255 : value));
}

// Fixed-point arithmetic in 64ths. The offsets make y 16 with u and v 128 exactly black: for red,
// 74 * 16 + 102 * 128 - 14240 = 0. With the same chroma, y 235 gives (17390 - 1184) >> 6 = 253.
// The vector versions below repeat these constants, so a change to one must be made in all of
// them.
inline void WritePixel(uint8_t* out, int32_t y, int32_t u, int32_t v, uint8_t alpha)
{
    const int32_t c = 74 * y;
    out[0] = Clamp255((c + 102 * v - 14240) >> 6);
    out[1] = Clamp255((c - 52 * v - 25 * u + 8672) >> 6);
    out[2] = Clamp255((c + 127 * u - 17440) >> 6);
    out[3] = alpha;
}

constexpr const char* kDecodeShaderName = "Hidden/VideoDecode";
constexpr const char* kCompositeShaderName = "Hidden/VideoComposite";
constexpr uint32_t kVideoMaterialHideFlags = 61;
constexpr int32_t kDecodePassCount = 7;
// The position of a name is its entry number in s_Passes, and callers pass those numbers to
// Convert, so reordering the names changes which pass an entry draws.
const char* const kDecodePassNames[kDecodePassCount] = {
    "YCbCr_TO_RGB1",
    "YCbCrA_TO_RGBAFull",
    "YCbCrA_TO_RGBA",
    "Flip_RGBA_To_RGBA",
    "Flip_RGBASplit_To_RGBA",
    "Flip_SemiPlanarYCbCr_To_RGB1",
    "Flip_SemiPlanarYCbCrA_To_RGBA",
};

// A material made from a shader found by name on first use.
struct MaterialHolder
{
    InstanceID shaderID = 0;
    Material* material = nullptr;
    // The material's ID: at shutdown the engine may have destroyed it before the module ends.
    InstanceID materialID = 0;
};

MaterialHolder* s_DecodeHolder = nullptr;
MaterialHolder* s_CompositeHolder = nullptr;
// An entry with a null material means that the pass is not available.
VideoDecodePassEntry s_Passes[kVideoDecodePassTableSize];
bool s_PassesLoaded = false;

// Gives back a holder even when the shader or material can't be made, with a null material inside.
// Callers can therefore read the holder without a check, and the failed search and its error are
// not repeated until the holder is released. A material whose shader is missing or unsupported is
// reported but still kept.
MaterialHolder* CreateMaterialHolder(const char* shaderName)
{
    MaterialHolder* holder = VZ_NEW(MaterialHolder, kMemVideo)();
    ScriptMapper* mapper = GetScriptMapper();
    Shader* shader = mapper != nullptr ? mapper->FindShader(shaderName) : nullptr;
    Material* material = shader != nullptr ? Material::CreateMaterial(shader, kVideoMaterialHideFlags) : nullptr;
    if (material == nullptr)
    {
        VZ_REPORT(kModeError, "Could not find material %s", shaderName);
        return holder;
    }
    holder->shaderID = shader->GetInstanceID();
    holder->material = material;
    holder->materialID = material->GetInstanceID();
    if (material->GetShader() == nullptr)
        VZ_REPORT(kModeError, "Material %s contains no shader.", shaderName);
    else if (!material->GetShader()->IsSupported())
        VZ_REPORT(kModeError, "Shader %s in material %s contains no internal shader.", shaderName, shaderName);
    return holder;
}

// Takes the pointer by reference to null it, so a second release does nothing and the next use
// makes a new holder.
void ReleaseMaterialHolder(MaterialHolder*& holder)
{
    if (holder == nullptr)
        return;
    // The stored pointer only tells whether a material was made. The object to destroy comes from
    // the ID, since the pointer may be stale by now.
    if (Object* material = holder->material != nullptr ? InstanceIDToObjectNoRead(holder->materialID, false) : nullptr)
        DestroySingleObject(material);
    VZ_DELETE(holder, kMemVideo);
    holder = nullptr;
}

// The index of the pass of the name in the shader's active subshader, -1 when none.
int32_t FindPassIndex(const Shader& shader, const char* name)
{
    const ShaderImpl* impl = shader.GetShaderImpl();
    if (impl == nullptr || impl->subShaders.empty())
        return -1;
    // The list is indexed directly, which is why an empty one is turned away above.
    const SubShader& subShader = *impl->subShaders[size_t(shader.GetActiveSubShaderIndex())];
    for (int32_t i = 0; i < subShader.GetPassCount(); ++i)
        if (StrICmp(subShader.GetPass(i).m_Name.c_str(), name) == 0)
            return i;
    return -1;
}

void LoadPassTable()
{
    if (s_PassesLoaded)
        return;
    // Set before the work, so a missing shader or pass is reported once and not at every
    // conversion. Cleanup clears it to allow another try.
    s_PassesLoaded = true;
    if (s_DecodeHolder == nullptr)
        s_DecodeHolder = CreateMaterialHolder(kDecodeShaderName);
    Material* material = s_DecodeHolder->material;
    Shader* shader = material != nullptr ? material->GetShader() : nullptr;
    // Clears the whole table, including the entries beyond the named passes.
    for (int32_t entry = 0; entry < kVideoDecodePassTableSize; ++entry)
        s_Passes[entry] = VideoDecodePassEntry();
    for (int32_t entry = 0; entry < kDecodePassCount; ++entry)
    {
        const int32_t pass = shader != nullptr ? FindPassIndex(*shader, kDecodePassNames[entry]) : -1;
        if (pass < 0)
        {
            VZ_REPORT(kModeError,
                      "Could not find video decode shader pass %s in shader %s",
                      kDecodePassNames[entry],
                      shader != nullptr ? shader->GetName() : "<not found>");
            // A missing pass leaves its own entry cleared and doesn't stop the others from
            // loading.
            continue;
        }
        // The entries all point to the same material, so textures and keywords set for one pass
        // stay in place for the next one.
        s_Passes[entry] = {pass, material};
    }
}
}

namespace
{
// The row's pixels from the first to the end, two at a time sharing one chroma sample, an odd last
// column alone.
void ConvertRowScalar(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a, uint8_t* out, int32_t first, int32_t width)
{
    int32_t x = first;
    for (; x + 1 < width; x += 2)
    {
        const int32_t cu = u[x / 2];
        const int32_t cv = v[x / 2];
        WritePixel(out + 4 * x, y[x], cu, cv, a != nullptr ? a[x] : 255);
        WritePixel(out + 4 * (x + 1), y[x + 1], cu, cv, a != nullptr ? a[x + 1] : 255);
    }
    if (x < width)
        WritePixel(out + 4 * x, y[x], u[x / 2], v[x / 2], a != nullptr ? a[x] : 255);
}

// Four pixels (two chroma samples) in 32-bit lanes, the same arithmetic as WritePixel.
inline __m128i ConvertFour(__m128i luma, __m128i cu, __m128i cv, __m128i alpha)
{
    const __m128i c = _mm_mullo_epi32(luma, _mm_set1_epi32(74));
    const __m128i r = _mm_srai_epi32(_mm_add_epi32(c, _mm_add_epi32(_mm_mullo_epi32(cv, _mm_set1_epi32(102)), _mm_set1_epi32(-14240))), 6);
    const __m128i g = _mm_srai_epi32(
        _mm_add_epi32(_mm_sub_epi32(c, _mm_add_epi32(_mm_mullo_epi32(cv, _mm_set1_epi32(52)), _mm_mullo_epi32(cu, _mm_set1_epi32(25)))),
                      _mm_set1_epi32(8672)),
        6);
    const __m128i b = _mm_srai_epi32(_mm_add_epi32(c, _mm_add_epi32(_mm_mullo_epi32(cu, _mm_set1_epi32(127)), _mm_set1_epi32(-17440))), 6);
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_set1_epi32(255);
    const __m128i r8 = _mm_min_epi32(_mm_max_epi32(r, zero), top);
    const __m128i g8 = _mm_min_epi32(_mm_max_epi32(g, zero), top);
    const __m128i b8 = _mm_min_epi32(_mm_max_epi32(b, zero), top);
    // Red ends in the lowest byte and alpha in the highest, so a little-endian store writes R, G,
    // B, A as WritePixel does.
    return _mm_or_si128(_mm_or_si128(r8, _mm_slli_epi32(g8, 8)), _mm_or_si128(_mm_slli_epi32(b8, 16), _mm_slli_epi32(alpha, 24)));
}

inline __m128i LoadFourBytes(const uint8_t* bytes)
{
    int32_t word;
    // The copy reads exactly four bytes at any alignment, so nothing beyond the group is touched.
    std::memcpy(&word, bytes, sizeof(word));
    return _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
}

// Two chroma samples, each for two pixels.
inline __m128i LoadTwoChroma(const uint8_t* bytes)
{
    return _mm_setr_epi32(bytes[0], bytes[0], bytes[1], bytes[1]);
}

// Sixteen pixels (eight chroma samples) in 16-bit lanes, the same values as WritePixel. Red and
// green stay within the signed 16-bit range at every step. Blue does not (up to 33815 before the
// shift), so it is carried unsigned with its offset moved to after the shift:
// (74 y + 127 u - 17440) >> 6 == ((74 y + 127 u + 32) >> 6) - 273, the sum at most 51287.
// The saturating pack to bytes is the clamp to 0..255.
inline void ConvertSixteen(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a, uint8_t* out)
{
    const __m128i zero = _mm_setzero_si128();
    // Loads just the eight samples that sixteen pixels need, then widens them to 16 bits.
    const __m128i cu = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(u)), zero);
    const __m128i cv = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(v)), zero);
    const __m128i redChroma = _mm_add_epi16(_mm_mullo_epi16(cv, _mm_set1_epi16(102)), _mm_set1_epi16(-14240));
    const __m128i greenChroma =
        _mm_sub_epi16(_mm_set1_epi16(8672), _mm_add_epi16(_mm_mullo_epi16(cv, _mm_set1_epi16(52)), _mm_mullo_epi16(cu, _mm_set1_epi16(25))));
    const __m128i blueChroma = _mm_add_epi16(_mm_mullo_epi16(cu, _mm_set1_epi16(127)), _mm_set1_epi16(32));
    const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(y));
    const __m128i scale = _mm_set1_epi16(74);
    const __m128i blueOffset = _mm_set1_epi16(273);
    __m128i red[2], green[2], blue[2];
    // Each half makes eight pixels. Unpacking a chroma term with itself doubles it, so samples 0,
    // 1 become 0, 0, 1, 1 beside the luma of pixels 0 to 3.
    for (int half = 0; half < 2; ++half)
    {
        const __m128i c = _mm_mullo_epi16(half == 0 ? _mm_unpacklo_epi8(luma, zero) : _mm_unpackhi_epi8(luma, zero), scale);
        const __m128i rc = half == 0 ? _mm_unpacklo_epi16(redChroma, redChroma) : _mm_unpackhi_epi16(redChroma, redChroma);
        const __m128i gc = half == 0 ? _mm_unpacklo_epi16(greenChroma, greenChroma) : _mm_unpackhi_epi16(greenChroma, greenChroma);
        const __m128i bc = half == 0 ? _mm_unpacklo_epi16(blueChroma, blueChroma) : _mm_unpackhi_epi16(blueChroma, blueChroma);
        red[half] = _mm_srai_epi16(_mm_add_epi16(c, rc), 6);
        green[half] = _mm_srai_epi16(_mm_add_epi16(c, gc), 6);
        // The shift must be the logical one. For y and u 255 the sum is 51287, which gives 801 -
        // 273 = 528 and packs to 255. An arithmetic shift would read that sum as -14249 and end in
        // 0.
        blue[half] = _mm_sub_epi16(_mm_srli_epi16(_mm_add_epi16(c, bc), 6), blueOffset);
    }
    const __m128i r8 = _mm_packus_epi16(red[0], red[1]);
    const __m128i g8 = _mm_packus_epi16(green[0], green[1]);
    const __m128i b8 = _mm_packus_epi16(blue[0], blue[1]);
    // All bits set is 255 in every byte, so a missing alpha row gives opaque pixels.
    const __m128i a8 = a != nullptr ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(a)) : _mm_set1_epi8(-1);
    // Two rounds of interleaving: bytes into RG and BA pairs, then pairs into whole RGBA pixels.
    // The four stores below hold pixels 0-3, 4-7, 8-11 and 12-15.
    const __m128i rgLow = _mm_unpacklo_epi8(r8, g8);
    const __m128i rgHigh = _mm_unpackhi_epi8(r8, g8);
    const __m128i baLow = _mm_unpacklo_epi8(b8, a8);
    const __m128i baHigh = _mm_unpackhi_epi8(b8, a8);
    __m128i* target = reinterpret_cast<__m128i*>(out);
    _mm_storeu_si128(target, _mm_unpacklo_epi16(rgLow, baLow));
    _mm_storeu_si128(target + 1, _mm_unpackhi_epi16(rgLow, baLow));
    _mm_storeu_si128(target + 2, _mm_unpacklo_epi16(rgHigh, baHigh));
    _mm_storeu_si128(target + 3, _mm_unpackhi_epi16(rgHigh, baHigh));
}
}

namespace
{
// A row's pixels from the first: sixteen, then four at a time, then one by one.
void ConvertRowRest(const uint8_t* y, const uint8_t* u, const uint8_t* v, const uint8_t* a, uint8_t* out, int32_t first, int32_t width)
{
    const __m128i opaque = _mm_set1_epi32(255);
    int32_t x = first;
    // The test is on the end of the step, so no load or store passes the row's width.
    for (; x + 16 <= width; x += 16)
        ConvertSixteen(y + x, u + x / 2, v + x / 2, a != nullptr ? a + x : nullptr, out + 4 * x);
    for (; x + 4 <= width; x += 4)
    {
        const __m128i alpha = a != nullptr ? LoadFourBytes(a + x) : opaque;
        const __m128i pixels = ConvertFour(LoadFourBytes(y + x), LoadTwoChroma(u + x / 2), LoadTwoChroma(v + x / 2), alpha);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * x), pixels);
    }
    ConvertRowScalar(y, u, v, a, out, x, width);
}
}

namespace
{
// Thirty-two pixels (sixteen chroma samples) with 256-bit vectors, for machines that have them
// (checked at run time): the sixteen-pixel arithmetic on lanes in pixel order, the packs' lane
// order put back by a permute, the stores gathered from both halves.
__attribute__((target("avx2"))) inline __m256i ChromaPairs(const uint8_t* bytes, bool high)
{
    const __m128i samples = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
    return _mm256_cvtepu8_epi16(high ? _mm_unpackhi_epi8(samples, samples) : _mm_unpacklo_epi8(samples, samples));
}

__attribute__((target("avx2"))) inline __m256i PackInOrder(__m256i low, __m256i high)
{
    // The 256-bit pack works on each 128-bit lane alone and leaves the quarters as low 0, high 0,
    // low 1, high 1. 0xD8 picks quarters 0, 2, 1, 3, which puts all of low before all of high.
    return _mm256_permute4x64_epi64(_mm256_packus_epi16(low, high), 0xD8);
}

// The chroma terms of sixteen chroma samples for the thirty-two pixels they cover (in two halves),
// which both luma rows of a chroma row share.
struct ChromaTerms
{
    __m256i red[2], green[2], blue[2];
};

__attribute__((target("avx2"))) inline ChromaTerms ComputeChromaTerms(const uint8_t* u, const uint8_t* v)
{
    ChromaTerms terms;
    for (int half = 0; half < 2; ++half)
    {
        const __m256i cu = ChromaPairs(u, half == 1);
        const __m256i cv = ChromaPairs(v, half == 1);
        terms.red[half] = _mm256_add_epi16(_mm256_mullo_epi16(cv, _mm256_set1_epi16(102)), _mm256_set1_epi16(-14240));
        terms.green[half] = _mm256_sub_epi16(
            _mm256_set1_epi16(8672), _mm256_add_epi16(_mm256_mullo_epi16(cv, _mm256_set1_epi16(52)), _mm256_mullo_epi16(cu, _mm256_set1_epi16(25))));
        // The 32 added here belongs to the 273 subtracted in ConvertThirtyTwo; changing one
        // without the other shifts the blue.
        terms.blue[half] = _mm256_add_epi16(_mm256_mullo_epi16(cu, _mm256_set1_epi16(127)), _mm256_set1_epi16(32));
    }
    return terms;
}

// Reads 32 luma bytes, and 32 alpha bytes when there are any, and writes 128 bytes. The terms must
// come from the chroma samples under these same pixels.
__attribute__((target("avx2"))) inline void ConvertThirtyTwo(const ChromaTerms& terms, const uint8_t* y, const uint8_t* a, uint8_t* out)
{
    __m256i red[2], green[2], blue[2];
    for (int half = 0; half < 2; ++half)
    {
        const __m256i c =
            _mm256_mullo_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(y + 16 * half))), _mm256_set1_epi16(74));
        red[half] = _mm256_srai_epi16(_mm256_add_epi16(c, terms.red[half]), 6);
        green[half] = _mm256_srai_epi16(_mm256_add_epi16(c, terms.green[half]), 6);
        // Blue again needs the logical shift, as its sum can pass 32767, while red and green can
        // be negative and need the arithmetic one.
        blue[half] = _mm256_sub_epi16(_mm256_srli_epi16(_mm256_add_epi16(c, terms.blue[half]), 6), _mm256_set1_epi16(273));
    }
    const __m256i r8 = PackInOrder(red[0], red[1]);
    const __m256i g8 = PackInOrder(green[0], green[1]);
    const __m256i b8 = PackInOrder(blue[0], blue[1]);
    const __m256i a8 = a != nullptr ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)) : _mm256_set1_epi8(-1);
    const __m256i rgLow = _mm256_unpacklo_epi8(r8, g8);
    const __m256i rgHigh = _mm256_unpackhi_epi8(r8, g8);
    const __m256i baLow = _mm256_unpacklo_epi8(b8, a8);
    const __m256i baHigh = _mm256_unpackhi_epi8(b8, a8);
    // Pixels 0-3 and 16-19, 4-7 and 20-23, 8-11 and 24-27, 12-15 and 28-31.
    const __m256i p0 = _mm256_unpacklo_epi16(rgLow, baLow);
    const __m256i p1 = _mm256_unpackhi_epi16(rgLow, baLow);
    const __m256i p2 = _mm256_unpacklo_epi16(rgHigh, baHigh);
    const __m256i p3 = _mm256_unpackhi_epi16(rgHigh, baHigh);
    __m256i* target = reinterpret_cast<__m256i*>(out);
    // 0x20 joins the low halves of two vectors and 0x31 the high halves, so the stores hold pixels
    // 0-7, 8-15, 16-23 and 24-31. Storing p0 as it is would put pixel 16 right after pixel 3.
    _mm256_storeu_si256(target, _mm256_permute2x128_si256(p0, p1, 0x20));
    _mm256_storeu_si256(target + 1, _mm256_permute2x128_si256(p2, p3, 0x20));
    _mm256_storeu_si256(target + 2, _mm256_permute2x128_si256(p0, p1, 0x31));
    _mm256_storeu_si256(target + 3, _mm256_permute2x128_si256(p2, p3, 0x31));
}

// Rows in pairs that share a chroma row (the last one alone when the height is odd): the chroma
// terms are computed once for both.
__attribute__((target("avx2"))) void ConvertRowsWide(const YUV420Planes& planes)
{
    for (int32_t row = 0; row < planes.height; row += 2)
    {
        // With height 5 the passes take rows 0-1, 2-3 and then row 4 alone, on chroma row 2. Only
        // the first "rows" elements of the arrays below are set.
        const int32_t rows = std::min(2, planes.height - row);
        const uint8_t* u = planes.u + int64_t(row / 2) * planes.uStride;
        const uint8_t* v = planes.v + int64_t(row / 2) * planes.vStride;
        const uint8_t* y[2];
        const uint8_t* a[2];
        uint8_t* out[2];
        for (int32_t r = 0; r < rows; ++r)
        {
            // The row offsets are computed in 64 bits so that a large plane can't overflow the
            // product.
            y[r] = planes.y + int64_t(row + r) * planes.yStride;
            // Without a plane of its own, alpha follows the luma in the same row: at width 64, the
            // alpha of pixel 0 is byte 64. The luma stride then has to cover both parts.
            a[r] = planes.hasAlpha ? (planes.alphaPlane ? planes.a + int64_t(row + r) * planes.aStride : y[r] + planes.width) : nullptr;
            out[r] = planes.destination + int64_t(row + r) * planes.destinationStride;
        }
        int32_t x = 0;
        for (; x + 32 <= planes.width; x += 32)
        {
            const ChromaTerms terms = ComputeChromaTerms(u + x / 2, v + x / 2);
            for (int32_t r = 0; r < rows; ++r)
                ConvertThirtyTwo(terms, y[r] + x, a[r] != nullptr ? a[r] + x : nullptr, out[r] + 4 * x);
        }
        // x is a multiple of 32 here, so the even start that the rest needs is kept. For width 70
        // it starts at 64 and does four pixels, then two.
        for (int32_t r = 0; r < rows; ++r)
            ConvertRowRest(y[r], u, v, a[r], out[r], x, planes.width);
    }
}

// The processor is asked once and the answer kept. This must be known before ConvertRowsWide is
// called, because its instructions are invalid on a processor without AVX2.
bool HasWideVectors()
{
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return has;
}
}

// Scalar code for every pixel, with the same results as the vector paths, so their output can be
// compared with it byte for byte.
void VideoYUV420Convert::ConvertToRGBAReference(const YUV420Planes& planes)
{
    for (int32_t row = 0; row < planes.height; ++row)
    {
        const uint8_t* y = planes.y + int64_t(row) * planes.yStride;
        const uint8_t* a = planes.hasAlpha ? (planes.alphaPlane ? planes.a + int64_t(row) * planes.aStride : y + planes.width) : nullptr;
        ConvertRowScalar(y,
                         planes.u + int64_t(row / 2) * planes.uStride,
                         planes.v + int64_t(row / 2) * planes.vStride,
                         a,
                         planes.destination + int64_t(row) * planes.destinationStride,
                         0,
                         planes.width);
    }
}

void VideoYUV420Convert::ConvertToRGBA(const YUV420Planes& planes)
{
    if (HasWideVectors())
        ConvertRowsWide(planes);
    else
        ConvertToRGBA128(planes);
}

// Goes row by row and works out the chroma terms again for each of the two rows that share them.
// The four-pixel step needs SSE4.1.
void VideoYUV420Convert::ConvertToRGBA128(const YUV420Planes& planes)
{
    for (int32_t row = 0; row < planes.height; ++row)
    {
        const uint8_t* y = planes.y + int64_t(row) * planes.yStride;
        const uint8_t* u = planes.u + int64_t(row / 2) * planes.uStride;
        const uint8_t* v = planes.v + int64_t(row / 2) * planes.vStride;
        const uint8_t* a = planes.hasAlpha ? (planes.alphaPlane ? planes.a + int64_t(row) * planes.aStride : y + planes.width) : nullptr;
        ConvertRowRest(y, u, v, a, planes.destination + int64_t(row) * planes.destinationStride, 0, planes.width);
    }
}

// The first call builds the table, which may create the decode material. An entry outside the
// table gives a cleared result instead of reading past the array.
VideoDecodePassEntry VideoYUV420Convert::GetPass(int32_t entry)
{
    LoadPassTable();
    if (entry < 0 || entry >= kVideoDecodePassTableSize)
        return VideoDecodePassEntry();
    return s_Passes[entry];
}

// Judges the shader by this one pass; the other passes may still be missing.
bool VideoYUV420Convert::IsDecodeShaderAvailable()
{
    return GetPass(kVideoDecodeYCbCrToRGB1).material != nullptr;
}

bool VideoYUV420Convert::Convert(int32_t entry, Texture* source, RenderTexture* target, bool sRGB, Texture* second, Texture* third)
{
    const VideoDecodePassEntry pass = GetPass(entry);
    // Leaves before any material or render state is changed, so the caller can fall back to
    // another way.
    if (pass.material == nullptr)
        return false;
    Material& material = *pass.material;
    // Later entries don't set the third texture, and whatever an earlier conversion bound there
    // stays.
    if (entry <= kVideoDecodeYCbCrAToRGBA)
        material.SetTexture(FastPropertyName("_ThirdTex"), PPtr<Texture>(third));
    material.SetTexture(FastPropertyName("_SecondTex"), PPtr<Texture>(second));
    // Both cases are written out because the keyword stays on the shared material; without the
    // disable, one sRGB conversion would affect all later ones.
    if (sRGB)
        material.EnableKeyword("ADJUST_TO_LINEARSPACE");
    else
        material.DisableKeyword("ADJUST_TO_LINEARSPACE");
    if (target != nullptr && !target->IsCreated())
        target->Create();
    // The blit changes the active render target, so the caller's is kept and put back afterwards.
    RenderTexture* previous = RenderTexture::GetActive();
    ImageFilterBlit::BlitWithMaterial(
        GetGlobalPassContext(), source, target, 0, material, pass.pass, kBlitSetRenderTarget, -1, Vector2f(1, 1), Vector2f(0, 0));
    RenderTexture::SetActive(previous);
    return true;
}

// Does the shader lookups and material creation ahead of time, so the first conversion or draw
// doesn't have to.
void VideoYUV420Convert::Initialize()
{
    LoadPassTable();
    VideoComposite::GetMaterial();
}

// The named passes fill entries 0 to 6, and those stay as loaded; only the two after them are
// cleared.
void VideoYUV420Convert::ResetCachedPasses()
{
    LoadPassTable();
    s_Passes[7] = VideoDecodePassEntry();
    s_Passes[8] = VideoDecodePassEntry();
}

void VideoYUV420Convert::Cleanup()
{
    ReleaseMaterialHolder(s_DecodeHolder);
    ReleaseMaterialHolder(s_CompositeHolder);
    // The entries point to the decode material just released, so they must be cleared with it.
    // Resetting the flag lets the next GetPass build everything again.
    for (VideoDecodePassEntry& entry : s_Passes)
        entry = VideoDecodePassEntry();
    s_PassesLoaded = false;
}

// Null when the shader wasn't found. The holder exists even then, so the search isn't repeated
// until Cleanup.
Material* VideoComposite::GetMaterial()
{
    if (s_CompositeHolder == nullptr)
        s_CompositeHolder = CreateMaterialHolder(kCompositeShaderName);
    return s_CompositeHolder->material;
}

// Corner (x0, y0) gets (uMin, vMin) and corner (x1, y1) gets (uMax, vMax), so swapping vMin and
// vMax flips the picture. Nothing is drawn without a material or a device.
void VideoComposite::DrawQuad(Texture* texture, float x0, float y0, float x1, float y1, float z, float uMin, float vMin, float uMax, float vMax)
{
    Material* material = GetMaterial();
    GfxDevice* device = GetGfxDevice();
    if (material == nullptr || device == nullptr)
        return;
    const FastPropertyName mainTexture("_MainTex");
    material->SetTexture(mainTexture, PPtr<Texture>(texture));
    material->SetFloat(FastPropertyName("_AlphaParam"), 1.0f);
    material->SetVector(FastPropertyName("_RightEyeUVOffset"), Vector4f(0.0f, 0.0f, 0.0f, 0.0f));
    const int32_t channels = material->SetPass(0, GetGlobalPassContext(), -1, 0);
    // A negative result means the pass couldn't be set; the drawing is skipped, but the texture is
    // still unbound below.
    if (channels >= 0)
    {
        device->ImmediateBegin(kPrimitiveQuads, uint32_t(channels));
        device->ImmediateColor(1.0f, 1.0f, 1.0f, 1.0f);
        // Each texture coordinate is set before its vertex, which takes the current one. The
        // corners run round the edge of the quad; another order would make it cross itself.
        device->ImmediateTexCoordAll(uMin, vMin, 0.0f);
        device->ImmediateVertex(x0, y0, z);
        device->ImmediateTexCoordAll(uMin, vMax, 0.0f);
        device->ImmediateVertex(x0, y1, z);
        device->ImmediateTexCoordAll(uMax, vMax, 0.0f);
        device->ImmediateVertex(x1, y1, z);
        device->ImmediateTexCoordAll(uMax, vMin, 0.0f);
        device->ImmediateVertex(x1, y0, z);
        device->ImmediateEnd();
    }
    // The material outlives this call, so the texture is unbound to keep no link to one the caller
    // may destroy.
    material->SetTexture(mainTexture, PPtr<Texture>());
}
