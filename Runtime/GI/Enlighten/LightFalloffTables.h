#pragma once
// The falloff tables point and spot lights carry to the GI kit: 16 samples of a light's falloff
// over its range, built once per (falloff type, range) and shared by every light of that type and
// range while the cache holds them; queued light commands point at their data, so a table lives
// as long as the cache keeps it.
#include <atomic>
#include <cstdint>
#include <utility>
#include <vector>
#include "Runtime/Utilities/Hash128.h"

// The two falloff formulas of the GI light path, of a squared distance d (and an inverse squared
// range r).
float FalloffInverseSquareWindowed(float d, float r);
float FalloffInverseSquare(float d);

class VuzadInputLightFalloffTable
{
public:
    static constexpr int kEntryCount = 16;

    VuzadInputLightFalloffTable(int32_t falloffType, float range);
    VuzadInputLightFalloffTable(const VuzadInputLightFalloffTable&) = delete;
    VuzadInputLightFalloffTable& operator=(const VuzadInputLightFalloffTable&) = delete;

    void AddReference() { m_ReferenceCount.fetch_add(1); }
    // Frees the table once no reference is left.
    void Release();

    const float* GetTable() const { return m_Table; }
    int32_t GetFalloffType() const { return m_FalloffType; }
    float GetRange() const { return m_Range; }

private:
    ~VuzadInputLightFalloffTable();

    std::atomic<int32_t> m_ReferenceCount{1};
    float* m_Table;
    int32_t m_FalloffType;
    float m_Range;
};

class LightFalloffTableCache
{
public:
    LightFalloffTableCache() = default;
    LightFalloffTableCache(const LightFalloffTableCache&) = delete;
    LightFalloffTableCache& operator=(const LightFalloffTableCache&) = delete;
    ~LightFalloffTableCache();

    // Types 3 and 4 share the default table (the legacy attenuation); the others are looked up
    // by SpookyHash128(type, range) and built when missing: type 0 windowed inverse square, 1
    // inverse square, 2 linear up to the range. The cache keeps the reference.
    const VuzadInputLightFalloffTable* GetFalloffTable(int32_t falloffType, float range);
    // When the cache holds more than twice as many tables as the lights (falloff type, range),
    // it keeps only the tables of those lights.
    void PruneFalloffTables(const std::vector<std::pair<int32_t, float>>& lights);
    // The tables the cache holds (after dropping duplicates).
    size_t GetCount();

private:
    struct Entry
    {
        Hash128 key;
        VuzadInputLightFalloffTable* table;
    };
    void Sort();
    Entry* Find(const Hash128& key);

    std::vector<Entry> m_Tables;
    bool m_Unsorted = false;
    VuzadInputLightFalloffTable* m_Default = nullptr;
};
