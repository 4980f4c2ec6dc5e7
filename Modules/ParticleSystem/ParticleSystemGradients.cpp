/*
 * Keeps a colour setting whose gradients live on the heap and exist only once a mode or a caller
 * needs them. SetMode and the Acquire methods create them, FreeGradients releases them, and
 * copying clones them, so two values never share one. Reading goes two ways: Evaluate returns a
 * single colour, while BuildTables bakes the gradients for code that samples many times. Both put
 * a default gradient in place of a missing one, so neither depends on SetMode having run.
 */
#include "Modules/ParticleSystem/ParticleSystemGradients.h"
#include "Runtime/Allocator/MemoryManager.h"

namespace
{
const ColorRGBAf kWhite(1.0f, 1.0f, 1.0f, 1.0f);

// The caller owns the clone and must free it with the same label; a null source stays null.
Gradient* CopyGradient(const Gradient* source, MemLabelId label)
{
    return source != nullptr ? VZ_NEW(Gradient, label)(*source) : nullptr;
}

// a + floor(((b - a)·s + 128) / 256) per channel (an arithmetic shift floors negative values).
uint8_t LerpByte(uint8_t a, uint8_t b, int32_t s)
{
    const int32_t difference = static_cast<int32_t>(b) - static_cast<int32_t>(a);
    // The factor s runs from 0 to 255 but the shift divides by 256, so from a = 0 with s = 255 a
    // target of 100 is reached, while 255 ends at 254.
    return static_cast<uint8_t>(static_cast<int32_t>(a) + ((difference * s + 128) >> 8));
}
}

ColorRGBA32 EvaluateGradient(const Gradient& gradient, float time)
{
    // The sampler works on four times at once, so one time fills all four lanes and the first
    // result is taken.
    const float times[4] = {time, time, time, time};
    ColorRGBA32 colors[4];
    gradient.EvaluateFour(times, colors);
    return colors[0];
}

Gradient* MinMaxGradient::NewGradient(MemLabelId label)
{
    return VZ_NEW(Gradient, label)();
}

MinMaxGradient::MinMaxGradient(MemLabelId label)
    : m_MinColor(kWhite)
    , m_MaxColor(kWhite)
    , m_Label(label)
    , m_MinGradient(nullptr)
    , m_MaxGradient(nullptr)
    , m_MinMaxState(kMinMaxGradientColor)
{
}

MinMaxGradient::MinMaxGradient(const MinMaxGradient& other)
    : m_MinColor(other.m_MinColor)
    , m_MaxColor(other.m_MaxColor)
    , m_Label(other.m_Label)
    , m_MinGradient(CopyGradient(other.m_MinGradient, other.m_Label))
    , m_MaxGradient(CopyGradient(other.m_MaxGradient, other.m_Label))
    , m_MinMaxState(other.m_MinMaxState)
{
}

MinMaxGradient& MinMaxGradient::operator=(const MinMaxGradient& other)
{
    if (this == &other)
        return *this;
    // Both clones are made before the old gradients go, and with this object's own label, which
    // assignment leaves alone because FreeGradients frees with it.
    Gradient* minGradient = CopyGradient(other.m_MinGradient, m_Label);
    Gradient* maxGradient = CopyGradient(other.m_MaxGradient, m_Label);
    FreeGradients();
    m_MinGradient = minGradient;
    m_MaxGradient = maxGradient;
    m_MinColor = other.m_MinColor;
    m_MaxColor = other.m_MaxColor;
    m_MinMaxState = other.m_MinMaxState;
    return *this;
}

MinMaxGradient::~MinMaxGradient()
{
    FreeGradients();
}

void MinMaxGradient::FreeGradients()
{
    if (m_MinGradient != nullptr)
        VZ_DELETE(m_MinGradient, m_Label);
    if (m_MaxGradient != nullptr)
        VZ_DELETE(m_MaxGradient, m_Label);
    // Cleared pointers let a later Acquire call make a new gradient instead of returning a freed
    // one.
    m_MinGradient = nullptr;
    m_MaxGradient = nullptr;
}

void MinMaxGradient::Reset(uint16_t mode)
{
    m_MinColor = kWhite;
    m_MaxColor = kWhite;
    // Existing gradients are overwritten in place, so references from the Acquire methods stay
    // valid.
    if (m_MinGradient != nullptr)
        *m_MinGradient = Gradient();
    if (m_MaxGradient != nullptr)
        *m_MaxGradient = Gradient();
    SetMode(mode);
}

void MinMaxGradient::SetMode(uint16_t mode)
{
    m_MinMaxState = mode;
    // Gradients the new mode does not use are kept, so switching back finds their keys unchanged.
    if (NeedsMaxGradient(mode))
        AcquireMaxGradient();
    if (NeedsMinGradient(mode))
        AcquireMinGradient();
}

Gradient& MinMaxGradient::AcquireMaxGradient()
{
    if (m_MaxGradient == nullptr)
        m_MaxGradient = NewGradient(m_Label);
    return *m_MaxGradient;
}

Gradient& MinMaxGradient::AcquireMinGradient()
{
    if (m_MinGradient == nullptr)
        m_MinGradient = NewGradient(m_Label);
    return *m_MinGradient;
}

void MinMaxGradient::BuildTables(BakedGradient tables[2]) const
{
    switch (m_MinMaxState)
    {
        case kMinMaxGradientGradient:
        case kMinMaxGradientRandomColor: BuildBakedGradient(m_MaxGradient != nullptr ? *m_MaxGradient : Gradient(), tables[0]); break;
        case kMinMaxGradientTwoGradients:
            BuildBakedGradient(m_MaxGradient != nullptr ? *m_MaxGradient : Gradient(), tables[0]);
            BuildBakedGradient(m_MinGradient != nullptr ? *m_MinGradient : Gradient(), tables[1]);
            break;
        default: break;
    }
}

ColorRGBA32 MinMaxGradient::Evaluate(float time, float random) const
{
    const Gradient fallback;
    const Gradient& maxGradient = m_MaxGradient != nullptr ? *m_MaxGradient : fallback;
    const Gradient& minGradient = m_MinGradient != nullptr ? *m_MinGradient : fallback;
    switch (m_MinMaxState)
    {
        case kMinMaxGradientGradient: return EvaluateGradient(maxGradient, time);
        case kMinMaxGradientTwoColors: return ColorRGBA32(m_MinColor + (m_MaxColor - m_MinColor) * random);
        case kMinMaxGradientTwoGradients:
        {
            const ColorRGBA32 a = EvaluateGradient(minGradient, time);
            const ColorRGBA32 b = EvaluateGradient(maxGradient, time);
            // The factor is truncated: random 0.5 gives 127, and between 0 and 255 that yields
            // (255 * 127 + 128) >> 8 = 127.
            const int32_t s = static_cast<int32_t>(random * 255.0f);
            return ColorRGBA32(LerpByte(a.r, b.r, s), LerpByte(a.g, b.g, s), LerpByte(a.b, b.b, s), LerpByte(a.a, b.a, s));
        }
        case kMinMaxGradientRandomColor: return EvaluateGradient(maxGradient, random);
        // Mode 0 and unknown modes both end here, with the max colour.
        default: return ColorRGBA32(m_MaxColor);
    }
}
