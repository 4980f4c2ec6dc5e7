#pragma once
// Sorting by a 32-bit signed key in linear time: a stable least-significant-digit radix sort in
// three passes over 11-bit digits of the key (its sign bit flipped, so that negative keys come
// first). A pass whose digit all keys share is skipped, so keys of a narrow range sort in one or
// two passes. For large arrays of records keyed by an instance ID, where a comparison sort's
// log n steps over the whole array add up.
#include <cstddef>
#include <cstdint>
#include <utility>

// Sorts items[0, count) by key(item) ascending, keeping equal keys in their order; scratch holds
// count items and its contents are left unspecified. count is below 2^32 (the digit counts are
// 32-bit, 24 KiB of stack).
template<typename T, typename KeyOf>
void RadixSortByInt32Key(T* items, T* scratch, size_t count, KeyOf key)
{
    constexpr uint32_t kDigitBits = 11;
    constexpr uint32_t kDigitCount = 1u << kDigitBits;
    constexpr uint32_t kPasses = (32 + kDigitBits - 1) / kDigitBits;
    if (count < 2)
        return;
    const auto sortKey = [&key](const T& item) { return static_cast<uint32_t>(key(item)) ^ 0x80000000u; };
    uint32_t counts[kPasses][kDigitCount] = {};
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t k = sortKey(items[i]);
        for (uint32_t pass = 0; pass < kPasses; ++pass)
            ++counts[pass][(k >> (pass * kDigitBits)) & (kDigitCount - 1)];
    }
    T* source = items;
    T* target = scratch;
    for (uint32_t pass = 0; pass < kPasses; ++pass)
    {
        uint32_t* digitCounts = counts[pass];
        // Every key has the first key's digit: the pass would keep the order.
        if (digitCounts[(sortKey(source[0]) >> (pass * kDigitBits)) & (kDigitCount - 1)] == count)
            continue;
        uint32_t offset = 0;
        for (uint32_t digit = 0; digit < kDigitCount; ++digit)
        {
            const uint32_t digitCount = digitCounts[digit];
            digitCounts[digit] = offset;
            offset += digitCount;
        }
        for (size_t i = 0; i < count; ++i)
        {
            const uint32_t digit = (sortKey(source[i]) >> (pass * kDigitBits)) & (kDigitCount - 1);
            target[digitCounts[digit]++] = std::move(source[i]);
        }
        std::swap(source, target);
    }
    if (source != items)
        for (size_t i = 0; i < count; ++i)
            items[i] = std::move(source[i]);
}
