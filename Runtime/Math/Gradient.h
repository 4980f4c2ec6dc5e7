#pragma once
// A colour ramp over [0, 1]: up to eight colour keys and eight alpha keys, each at a time stored
// as a 16-bit fraction (0..65535 for 0..1), blended linearly or stepped. Evaluation takes four
// times at once and gives 8-bit or unquantised float colours; particle kernels sample the baked
// form instead.
#include <cstdint>
#include <cstring>
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Math/Color.h"

enum GradientMode : int32_t
{
    kGradientModeBlend = 0,
    kGradientModeFixed = 1, // evaluation treats every non-zero mode as fixed; baking only 1
};

class Gradient
{
public:
    static constexpr int kMaxKeys = 8;
    static constexpr const char* kSerializedTypeName = "Gradient";
    static constexpr int32_t kSerializedVersion = 2;
    // Serialized fields in file order ("key0".."key7" are "ColorRGBA", the times "UInt16",
    // "m_Mode" "int", the counts "UInt8"), then alignment to 4 bytes. The file puts the mode
    // before the counts although memory keeps the counts first.
    static const char* const kSerializedFieldNames[3 * kMaxKeys + 3];

    struct ColorKey
    {
        ColorRGBAf color; // the alpha is ignored
        float time;
    };
    struct AlphaKey
    {
        float alpha;
        float time;
    };

    // Key i holds the colour (r, g, b) of colour key i and the alpha (a) of alpha key i.
    ColorRGBAf m_Keys[kMaxKeys];
    uint16_t m_ColorTimes[kMaxKeys];
    uint16_t m_AlphaTimes[kMaxKeys];
    uint8_t m_NumColorKeys;
    uint8_t m_NumAlphaKeys;
    int32_t m_Mode;

    // White at times 0 and 1 for both colour and alpha, blend mode.
    Gradient();

    // Keep the first eight keys (a negative count is none), sort them by time, and fill up to two.
    void SetColorKeys(const ColorKey* keys, int count);
    void SetAlphaKeys(const AlphaKey* keys, int count);
    // After reading: counts are brought into [2, 8]; a missing second key repeats the first at times 0 and 1.
    void ValidateColorKeys();
    void ValidateAlphaKeys();

    bool Equals(const Gradient& other) const;
    void EvaluateFour(const float times[4], ColorRGBA32 out[4]) const;
    // The same four colours unquantised (channels as blended, not clamped).
    void EvaluateFour(const float times[4], ColorRGBAf out[4]) const;

    int GetColorKeyCount() const { return m_NumColorKeys < kMaxKeys ? m_NumColorKeys : kMaxKeys; }
    int GetAlphaKeyCount() const { return m_NumAlphaKeys < kMaxKeys ? m_NumAlphaKeys : kMaxKeys; }

    // Whether the stored key field holds the packed form (a node whose child is "rgba").
    template<typename TolerantRead>
    static bool StoredKeyIsPacked(TolerantRead& transfer, const char* name)
    {
        if (transfer.BeginTransfer(name, ColorRGBAf::kSerializedTypeName, nullptr, true) == TolerantRead::kNotFound)
            return false;
        const auto child = transfer.GetCurrentStoredNode().Children();
        const bool packed = !child.IsNull() && std::strcmp(child.Name(), "rgba") == 0;
        transfer.EndTransfer();
        return packed;
    }

    // Both key sets are validated after every read.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(kSerializedVersion);
        const char* const* name = kSerializedFieldNames;
        for (ColorRGBAf& key : m_Keys)
        {
            // Version 1 stored a key as a packed colour ("rgba"): its bytes divided by 255.
            if constexpr (requires { transfer.IsVersionAtMost(1); })
            {
                if (transfer.IsVersionAtMost(1) && StoredKeyIsPacked(transfer, *name))
                {
                    ColorRGBA32 packed(key);
                    transfer.Transfer(packed, *name++, kMetaInternalNode);
                    key = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
                    continue;
                }
            }
            transfer.Transfer(key, *name++, kMetaInternalNode);
        }
        for (uint16_t& time : m_ColorTimes)
            transfer.Transfer(time, *name++);
        for (uint16_t& time : m_AlphaTimes)
            transfer.Transfer(time, *name++);
        transfer.Transfer(m_Mode, *name++);
        transfer.Transfer(m_NumColorKeys, *name++);
        transfer.Transfer(m_NumAlphaKeys, *name++);
        transfer.Align();
        if (transfer.IsReading())
        {
            ValidateColorKeys();
            ValidateAlphaKeys();
        }
    }
};

// A time in [0, 1] (clamped) as the stored 16-bit fraction, rounded to nearest.
uint16_t QuantizeGradientTime(float time);

// Samples of a gradient at its key times, for particle kernels that interpolate them.
struct BakedGradient
{
    static constexpr int kMaxSamples = 16;
    ColorRGBA32 colors[kMaxSamples];
    float times[kMaxSamples];
    float inverseDeltas[kMaxSamples]; // 0 first, then 1 / max(times[i] - times[i - 1], 1e-6)
    int32_t count;
};

void BuildBakedGradient(const Gradient& gradient, BakedGradient& baked);
