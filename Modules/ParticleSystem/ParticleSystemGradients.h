#pragma once
// The colour value of particle settings: a colour, a gradient over normalised time, two colours
// or two gradients picked between by a random number, or a random point of one gradient. The
// colour kernels sample the baked tables of its gradients (BuildTables). Main thread writes only.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"

enum MinMaxGradientState : uint16_t
{
    kMinMaxGradientColor = 0,
    kMinMaxGradientGradient = 1,
    kMinMaxGradientTwoColors = 2,
    kMinMaxGradientTwoGradients = 3,
    kMinMaxGradientRandomColor = 4,
};

class MinMaxGradient
{
public:
    static constexpr const char* kSerializedTypeName = "MinMaxGradient";
    static constexpr int32_t kSerializedVersion = 2;

    // White, mode 0, no gradients.
    explicit MinMaxGradient(MemLabelId label = kMemParticles);
    MinMaxGradient(const MinMaxGradient& other);
    MinMaxGradient& operator=(const MinMaxGradient& other);
    ~MinMaxGradient();

    // Both colours white, existing gradients back to the default, then SetMode.
    void Reset(uint16_t mode);
    // Stores the mode and makes the gradients it needs.
    void SetMode(uint16_t mode);
    Gradient& AcquireMaxGradient();
    Gradient& AcquireMinGradient();
    const Gradient* GetMaxGradient() const { return m_MaxGradient; }
    const Gradient* GetMinGradient() const { return m_MinGradient; }
    uint16_t GetMode() const { return m_MinMaxState; }

    // Modes 1 and 4: table 0 from the max gradient; mode 3: then table 1 from the min gradient.
    // Other modes write nothing.
    void BuildTables(BakedGradient tables[2]) const;
    ColorRGBA32 Evaluate(float time, float random) const;

    static bool NeedsMaxGradient(uint16_t mode) { return mode <= 4 && ((0x1Au >> mode) & 1u) != 0; }
    static bool NeedsMinGradient(uint16_t mode) { return mode == kMinMaxGradientTwoGradients; }

    // "minMaxState" (aligned), "minColor", "maxColor", "maxGradient", "minGradient". Stored
    // version 1 kept the colours packed ("rgba"); a colour missing there is white.
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer);

    ColorRGBAf m_MinColor;
    ColorRGBAf m_MaxColor;

private:
    template<typename TransferFunction>
    void TransferGradient(TransferFunction& transfer, Gradient*& gradient, bool used, const char* name);
    template<typename TransferFunction>
    void TransferLegacyColor(TransferFunction& transfer, ColorRGBAf& color, const char* name);
    void FreeGradients();
    static Gradient* NewGradient(MemLabelId label);

    MemLabelId m_Label;
    Gradient* m_MinGradient;
    Gradient* m_MaxGradient;
    uint16_t m_MinMaxState;
};

// The gradient at one time by its own mode (blend or fixed), as 8-bit colour.
ColorRGBA32 EvaluateGradient(const Gradient& gradient, float time);

// ---------------------------------------------------------------------------------------------

template<typename TransferFunction>
void MinMaxGradient::TransferGradient(TransferFunction& transfer, Gradient*& gradient, bool used, const char* name)
{
    if (used)
    {
        if (gradient == nullptr)
            gradient = NewGradient(m_Label);
        transfer.Transfer(*gradient, name);
        return;
    }
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
        return;
    Gradient unused;
    transfer.Transfer(unused, name);
}

template<typename TransferFunction>
void MinMaxGradient::TransferLegacyColor(TransferFunction& transfer, ColorRGBAf& color, const char* name)
{
    ColorRGBA32 packed(255, 255, 255, 255);
    transfer.Transfer(packed, name);
    color = ColorRGBAf(packed.r / 255.0f, packed.g / 255.0f, packed.b / 255.0f, packed.a / 255.0f);
}

template<typename TransferFunction>
void MinMaxGradient::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_MinMaxState, "minMaxState");
    transfer.Align();
    bool legacy = false;
    if constexpr (requires { transfer.IsVersionAtMost(1); })
        legacy = transfer.IsVersionAtMost(1);
    if (legacy)
    {
        if constexpr (TransferFunction::IsReading())
        {
            TransferLegacyColor(transfer, m_MinColor, "minColor");
            TransferLegacyColor(transfer, m_MaxColor, "maxColor");
        }
    }
    else
    {
        transfer.Transfer(m_MinColor, "minColor");
        transfer.Transfer(m_MaxColor, "maxColor");
    }
    TransferGradient(transfer, m_MaxGradient, NeedsMaxGradient(m_MinMaxState), "maxGradient");
    TransferGradient(transfer, m_MinGradient, NeedsMinGradient(m_MinMaxState), "minGradient");
}
