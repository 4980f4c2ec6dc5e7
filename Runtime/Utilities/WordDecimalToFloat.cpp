#include "Runtime/Utilities/WordDecimalToFloat.h"
#include <cmath>
#include <cstdint>
#include <limits>

namespace
{
// Significant digits kept exactly. Every float and every point half-way between two floats has
// at most 114 significant digits, so the digits after the first 120 only matter as "something
// more": they are replaced by a single 1 one place further on, which rounds the same way.
constexpr int64_t kMaxSignificantDigits = 120;
// A number of 10^39 or more is above the largest float plus half a step (about 3.4028236e38); one
// below 10^-46 is below half the smallest subnormal (2^-150, about 7.0e-46).
constexpr int64_t kOverflowLeadingPower = 39;
constexpr int64_t kUnderflowLeadingPower = -47;
// Scaling so that the quotient holds the 24 bits of a float and one rounding bit.
constexpr int kQuotientBits = 25;
// Exponent of the smallest subnormal's step: 2^-149.
constexpr int kMinBinaryExponent = -149;
constexpr int kMaxBinaryExponent = 127 - 23;

// Unsigned integer in 32-bit limbs, least significant first. The conversion forms values below
// 2^600 (at most 121 digits, a power of ten down to 10^-166, and a shift of up to 150 bits), so
// 24 limbs (768 bits) always suffice.
class WideUnsigned
{
public:
    void MultiplyAdd(uint32_t factor, uint32_t addend)
    {
        uint64_t carry = addend;
        for (int i = 0; i < m_Count; ++i)
        {
            const uint64_t value = uint64_t(m_Limbs[i]) * factor + carry;
            m_Limbs[i] = uint32_t(value);
            carry = value >> 32;
        }
        if (carry != 0)
            m_Limbs[m_Count++] = uint32_t(carry);
    }

    void ShiftLeft(int bits)
    {
        if (m_Count == 0 || bits == 0)
            return;
        const int limbShift = bits / 32;
        const int bitShift = bits % 32;
        const int count = m_Count + limbShift + 1;
        // From the top down, so that every source limb is read before it is overwritten.
        for (int i = count - 1; i >= limbShift; --i)
        {
            const int source = i - limbShift;
            const uint64_t high = source < m_Count ? m_Limbs[source] : 0;
            const uint64_t low = source >= 1 && source - 1 < m_Count ? m_Limbs[source - 1] : 0;
            m_Limbs[i] = bitShift == 0 ? uint32_t(high) : uint32_t((high << bitShift) | (low >> (32 - bitShift)));
        }
        for (int i = 0; i < limbShift; ++i)
            m_Limbs[i] = 0;
        m_Count = count;
        Trim();
    }

    void ShiftRightOne()
    {
        for (int i = 0; i < m_Count; ++i)
            m_Limbs[i] = (m_Limbs[i] >> 1) | (i + 1 < m_Count ? m_Limbs[i + 1] << 31 : 0);
        Trim();
    }

    // Requires *this >= other.
    void Subtract(const WideUnsigned& other)
    {
        int64_t borrow = 0;
        for (int i = 0; i < m_Count; ++i)
        {
            const int64_t value = int64_t(m_Limbs[i]) - (i < other.m_Count ? other.m_Limbs[i] : 0) - borrow;
            borrow = value < 0 ? 1 : 0;
            m_Limbs[i] = uint32_t(value + (borrow << 32));
        }
        Trim();
    }

    int Compare(const WideUnsigned& other) const
    {
        if (m_Count != other.m_Count)
            return m_Count < other.m_Count ? -1 : 1;
        for (int i = m_Count - 1; i >= 0; --i)
            if (m_Limbs[i] != other.m_Limbs[i])
                return m_Limbs[i] < other.m_Limbs[i] ? -1 : 1;
        return 0;
    }

    int BitLength() const { return m_Count == 0 ? 0 : 32 * (m_Count - 1) + (32 - __builtin_clz(m_Limbs[m_Count - 1])); }
    bool IsZero() const { return m_Count == 0; }

private:
    void Trim()
    {
        while (m_Count > 0 && m_Limbs[m_Count - 1] == 0)
            --m_Count;
    }

    static constexpr int kLimbs = 24;
    uint32_t m_Limbs[kLimbs] = {};
    int m_Count = 0;
};

// The digits of integerDigits followed by fractionDigits, addressed as one sequence.
struct DigitSequence
{
    core::string_ref integerDigits;
    core::string_ref fractionDigits;

    int64_t Size() const { return int64_t(integerDigits.size() + fractionDigits.size()); }
    uint32_t At(int64_t i) const
    {
        const int64_t integers = int64_t(integerDigits.size());
        return uint32_t((i < integers ? integerDigits[size_t(i)] : fractionDigits[size_t(i - integers)]) - '0');
    }
};
}

float DecimalDigitsToFloat(core::string_ref integerDigits, core::string_ref fractionDigits)
{
    const DigitSequence digits{integerDigits, fractionDigits};
    int64_t first = 0;
    int64_t last = digits.Size() - 1;
    while (first <= last && digits.At(first) == 0)
        ++first;
    while (last >= first && digits.At(last) == 0)
        --last;
    if (first > last)
        return 0.0f;

    // The number is significand × 10^exponent; its first digit stands for 10^leadingPower.
    const int64_t leadingPower = int64_t(integerDigits.size()) - 1 - first;
    if (leadingPower >= kOverflowLeadingPower)
        return std::numeric_limits<float>::infinity();
    if (leadingPower <= kUnderflowLeadingPower)
        return 0.0f;
    WideUnsigned numerator;
    const int64_t kept = last - first + 1 <= kMaxSignificantDigits ? last - first + 1 : kMaxSignificantDigits;
    for (int64_t i = first; i < first + kept; ++i)
        numerator.MultiplyAdd(10, digits.At(i));
    int64_t exponent = leadingPower - (kept - 1);
    if (kept < last - first + 1)
    {
        numerator.MultiplyAdd(10, 1);
        --exponent;
    }
    WideUnsigned denominator;
    denominator.MultiplyAdd(1, 1);
    for (int64_t i = 0; i < (exponent < 0 ? -exponent : exponent); ++i)
        (exponent < 0 ? denominator : numerator).MultiplyAdd(10, 0);

    // The quotient numerator × 2^shift / denominator must have kQuotientBits bits; the bit lengths
    // bring it within one bit of that, a comparison settles the last one. Below the normal range
    // the shift stops at the subnormals' fixed exponent and the quotient has fewer bits (a shift
    // estimated beyond it is not even tried: it would not fit the wide integers).
    const int subnormalShift = 1 - kMinBinaryExponent;
    int shift = kQuotientBits - 1 - (numerator.BitLength() - denominator.BitLength());
    WideUnsigned scaledNumerator;
    WideUnsigned scaledDenominator;
    auto scale = [&]() {
        scaledNumerator = numerator;
        scaledDenominator = denominator;
        if (shift >= 0)
            scaledNumerator.ShiftLeft(shift);
        else
            scaledDenominator.ShiftLeft(-shift);
        scaledDenominator.ShiftLeft(kQuotientBits - 1);
    };
    bool scaled = false;
    if (shift <= subnormalShift)
    {
        scale();
        if (scaledNumerator.Compare(scaledDenominator) < 0)
        {
            ++shift;
            scaledNumerator.ShiftLeft(1);
        }
        scaled = shift <= subnormalShift;
    }
    if (!scaled)
    {
        shift = subnormalShift;
        scale();
    }

    // Long division, one quotient bit at a time; the remainder tells whether anything is left.
    uint32_t quotient = 0;
    for (int bit = kQuotientBits - 1; bit >= 0; --bit)
    {
        if (scaledNumerator.Compare(scaledDenominator) >= 0)
        {
            scaledNumerator.Subtract(scaledDenominator);
            quotient |= 1u << bit;
        }
        scaledDenominator.ShiftRightOne();
    }
    uint32_t mantissa = quotient >> 1;
    int binaryExponent = 1 - shift;
    const bool half = (quotient & 1) != 0;
    if (half && (!scaledNumerator.IsZero() || (mantissa & 1) != 0))
        ++mantissa;
    if (mantissa == 1u << (kQuotientBits - 1))
    {
        mantissa >>= 1;
        ++binaryExponent;
    }
    if (binaryExponent > kMaxBinaryExponent)
        return std::numeric_limits<float>::infinity();
    return std::ldexp(float(mantissa), binaryExponent);
}
