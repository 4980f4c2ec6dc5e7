/*
 * Accumulates light into per-channel coefficients and produces the seven vectors shaders read.
 * SetZero comes before the first Add call on a fresh object, because the class gives its floats no
 * initial value. PackSphericalHarmonicsForShader regroups the coefficients into the seven slots,
 * while GatherSphericalHarmonicsFromSheet fills the same slots from a property sheet. Both
 * functions, the name table and the defaults share one slot order and must change together.
 */
#include "Runtime/Math/SphericalHarmonicsL2.h"
#include <cstring>

namespace
{
// Per-coefficient factors of the directional-light projection.
const float kDirectionalLightFactors[SphericalHarmonicsL2::kCoefficientCount] = {
    0.282094777f, -0.325734973f, 0.325734973f, -0.325734973f, 0.273137093f, -0.273137093f, 0.0788478926f, -0.273137093f, 0.136568546f};
// 16 pi / 17
const float kDirectionalLightScale = 2.956793f;

const int32_t kBuiltinPropertyFlag = 1 << 30;
const int32_t kBuiltinPropertyIndexMask = kBuiltinPropertyFlag - 1;
const uint32_t kDescriptorOffsetMask = (1u << 20) - 1;
}

const char* const SphericalHarmonicsL2::kSerializedFieldNames[kFloatCount] = {
    "sh[ 0]", "sh[ 1]", "sh[ 2]", "sh[ 3]", "sh[ 4]", "sh[ 5]", "sh[ 6]", "sh[ 7]", "sh[ 8]", "sh[ 9]", "sh[10]", "sh[11]", "sh[12]", "sh[13]",
    "sh[14]", "sh[15]", "sh[16]", "sh[17]", "sh[18]", "sh[19]", "sh[20]", "sh[21]", "sh[22]", "sh[23]", "sh[24]", "sh[25]", "sh[26]"};

const char* const kSphericalHarmonicsShaderPropertyNames[kSphericalHarmonicsShaderVectorCount] = {
    "vuzad_SHAr", "vuzad_SHAg", "vuzad_SHAb", "vuzad_SHBr", "vuzad_SHBg", "vuzad_SHBb", "vuzad_SHC"};

// Equals the packing of all-zero coefficients, which also writes 1 to the last component.
const Vector4f kSphericalHarmonicsShaderDefaults[kSphericalHarmonicsShaderVectorCount] = {Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 0),
                                                                                          Vector4f(0, 0, 0, 1)};

void SphericalHarmonicsL2::SetZero()
{
    for (float& c : sh)
        c = 0.0f;
}

void SphericalHarmonicsL2::Add(const SphericalHarmonicsL2& other)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i];
}

void SphericalHarmonicsL2::AddWeighted(const SphericalHarmonicsL2& other, float weight)
{
    for (int i = 0; i < kFloatCount; ++i)
        sh[i] += other.sh[i] * weight;
}

// Alpha is ignored.
void SphericalHarmonicsL2::AddAmbient(const ColorRGBAf& color)
{
    for (int channel = 0; channel < 3; ++channel)
        GetCoefficient(channel, 0) += color[channel];
}

// Each basis value and its factor have matching signs, so coefficient 1 rises with +y. For white
// light along (0, 0, 1), coefficients 0, 2 and 6 gain about 0.235, 0.471 and 0.147. Evaluated at z
// = 1, where 3z² - 1 is 2, they give 0.235 + 0.471 + 0.294 = 1.
void SphericalHarmonicsL2::AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color)
{
    const float x = direction.x, y = direction.y, z = direction.z;
    const float basis[kCoefficientCount] = {
        0.2820948f,
        -0.48860252f * y,
        0.48860252f * z,
        -0.48860252f * x,
        1.0925485f * x * y,
        -1.0925485f * y * z,
        0.9461747f * (z * z - 1.0f / 3.0f),
        -1.0925485f * x * z,
        0.54627424f * (x * x - y * y),
    };
    for (int channel = 0; channel < 3; ++channel)
    {
        const float scaledColor = color[channel] * kDirectionalLightScale;
        for (int i = 0; i < kCoefficientCount; ++i)
            GetCoefficient(channel, i) += basis[i] * kDirectionalLightFactors[i] * scaledColor;
    }
}

// Exact comparison: 0 equals -0, and a NaN makes an object unequal even to itself.
bool SphericalHarmonicsL2::operator==(const SphericalHarmonicsL2& other) const
{
    for (int i = 0; i < kFloatCount; ++i)
        if (sh[i] != other.sh[i])
            return false;
    return true;
}

void PackSphericalHarmonicsForShader(const SphericalHarmonicsL2& sh, Vector4f out[kSphericalHarmonicsShaderVectorCount])
{
    for (int ch = 0; ch < 3; ++ch)
    {
        // The linear band is stored y, z, x, so indices 3, 1, 2 restore x, y, z. Coefficient 6
        // multiplies 3z² - 1: the -1 joins the constant here and the 3z² goes into the next
        // vector. With coefficients 0 and 6 at 1 and 0.25, both parts are 0.75, and at z = 1 they
        // sum to 1.5 = 1 + 0.25 · 2.
        out[ch] = Vector4f(
            sh.GetCoefficient(ch, 3), sh.GetCoefficient(ch, 1), sh.GetCoefficient(ch, 2), sh.GetCoefficient(ch, 0) - sh.GetCoefficient(ch, 6));
        out[3 + ch] = Vector4f(sh.GetCoefficient(ch, 4), sh.GetCoefficient(ch, 5), 3.0f * sh.GetCoefficient(ch, 6), sh.GetCoefficient(ch, 7));
    }
    out[6] = Vector4f(sh.GetCoefficient(0, 8), sh.GetCoefficient(1, 8), sh.GetCoefficient(2, 8), 1.0f);
}

void GatherSphericalHarmonicsFromSheet(Vector4f out[kSphericalHarmonicsShaderVectorCount], const ShaderVectorPropertiesView* sheet)
{
    for (int k = 0; k < kSphericalHarmonicsShaderVectorCount; ++k)
        out[k] = kSphericalHarmonicsShaderDefaults[k];
    // Tested after the defaults are written, so a null sheet still yields a full set.
    if (sheet == nullptr)
        return;
    // There is no early exit, so if a property appears twice the later entry wins.
    for (int i = sheet->first; i < sheet->end; ++i)
    {
        const int32_t name = sheet->names[i];
        if ((name & kBuiltinPropertyFlag) == 0)
            continue;
        // Indices 68 to 74 map to slots 0 to 6; 67 gives -1 and 75 gives 7, and both are skipped.
        const int32_t k = (name & kBuiltinPropertyIndexMask) - kBuiltinShaderVectorSphericalHarmonicsFirst;
        if (k < 0 || k >= kSphericalHarmonicsShaderVectorCount)
            continue;
        // A byte copy needs no float alignment of the offset. The view carries no size, so the
        // caller must ensure that 16 bytes are readable there.
        std::memcpy(&out[k], sheet->valueBytes + (sheet->descriptors[i] & kDescriptorOffsetMask), sizeof(Vector4f));
    }
}
