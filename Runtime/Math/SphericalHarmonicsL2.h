#pragma once
// Second-order spherical harmonics for three colour channels: nine coefficients per channel,
// channel c's coefficient i at element c*9 + i. Coefficient order: 0 constant; 1, 2, 3 the
// linear band (y, z, x); 4-8 the quadratic band (xy, yz, 3z^2 - 1, xz, x^2 - y^2).
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class SphericalHarmonicsL2
{
public:
    static constexpr int kCoefficientCount = 9;
    static constexpr int kFloatCount = 27;
    static constexpr const char* kSerializedTypeName = "SphericalHarmonicsL2";
    // Serialized names of the 27 "float" fields in memory order: "sh[ 0]" ... "sh[26]".
    static const char* const kSerializedFieldNames[kFloatCount];

    float sh[kFloatCount];

    float& GetCoefficient(int channel, int index) { return sh[channel * kCoefficientCount + index]; }
    float GetCoefficient(int channel, int index) const { return sh[channel * kCoefficientCount + index]; }

    void SetZero();
    void Add(const SphericalHarmonicsL2& other);
    void AddWeighted(const SphericalHarmonicsL2& other, float weight);
    // Adds the colour to the constant coefficient of each channel, unscaled.
    void AddAmbient(const ColorRGBAf& color);
    // Adds a light arriving along the unit direction, with the colour's r, g, b.
    void AddDirectionalLight(const Vector3f& direction, const ColorRGBAf& color);

    bool operator==(const SphericalHarmonicsL2& other) const;

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        for (int i = 0; i < kFloatCount; ++i)
            transfer.Transfer(sh[i], kSerializedFieldNames[i]);
    }
};

// The seven vectors shaders read, named in kSphericalHarmonicsShaderPropertyNames.
inline constexpr int kSphericalHarmonicsShaderVectorCount = 7;
extern const char* const kSphericalHarmonicsShaderPropertyNames[kSphericalHarmonicsShaderVectorCount];
// No light: all zero except the fourth component of the seventh vector, which is 1.
extern const Vector4f kSphericalHarmonicsShaderDefaults[kSphericalHarmonicsShaderVectorCount];
// Built-in shader property index of the first of the seven vectors; the others follow in order.
inline constexpr int32_t kBuiltinShaderVectorSphericalHarmonicsFirst = 68;

void PackSphericalHarmonicsForShader(const SphericalHarmonicsL2& sh, Vector4f out[kSphericalHarmonicsShaderVectorCount]);

// What the gather reads of a shader property sheet: the name identifiers and descriptors of its
// vector properties (the range [first, end)) and its value bytes. A name with bit 30 set is a
// built-in property whose index is in the low 30 bits; the low 20 bits of a descriptor are the
// value's byte offset; a vector value is four floats.
struct ShaderVectorPropertiesView
{
    const int32_t* names;
    const uint32_t* descriptors;
    int first;
    int end;
    const uint8_t* valueBytes;
};

// Copies the defaults, then replaces each of the seven vectors the properties hold (null: none).
void GatherSphericalHarmonicsFromSheet(Vector4f out[kSphericalHarmonicsShaderVectorCount], const ShaderVectorPropertiesView* sheet);
