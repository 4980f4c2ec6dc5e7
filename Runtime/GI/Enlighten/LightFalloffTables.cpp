/*
 * Builds 16-entry falloff tables and shares them between lights through a list keyed by a hash of
 * type and range. A lookup sorts the list if something was appended, searches it by halves and
 * appends a new table when none matches. The list owns one reference per entry, and callers get
 * borrowed pointers that pruning or destroying the cache can end. Apart from the tables' reference
 * counts nothing here is synchronized, so calls on one cache must not overlap.
 */
#include "Runtime/GI/Enlighten/LightFalloffTables.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Camera/LightShaderConstants.h"

namespace
{
// The kit's default table, which entries 0, 1 and 15 keep.
const float kKitDefaultTable[VuzadInputLightFalloffTable::kEntryCount] = {0.0f,
                                                                          0.0f,
                                                                          0.0174546f,
                                                                          0.0370646f,
                                                                          0.0592348f,
                                                                          0.0845498f,
                                                                          0.1136893f,
                                                                          0.1476266f,
                                                                          0.1876626f,
                                                                          0.235455f,
                                                                          0.2937224f,
                                                                          0.3659707f,
                                                                          0.4588278f,
                                                                          0.5810139f,
                                                                          0.7502827f,
                                                                          1.0f};
// The sample distances (as fractions of the range) of entries 2 to 14.
const float kSampleDistances[13] = {0.68138516f,
                                    0.53452247f,
                                    0.44320264f,
                                    0.37796447f,
                                    0.32732683f,
                                    0.2857143f,
                                    0.25f,
                                    0.21821789f,
                                    0.18898223f,
                                    0.1611646f,
                                    0.13363062f,
                                    0.10482848f,
                                    0.07142857f};
// This type lands in the constructor's default case, which ignores the range, so one table serves
// every range.
constexpr int32_t kDefaultTableType = 3;

// The key is made from the raw bits, so two ranges share a table only when they are equal bit for
// bit.
Hash128 TableKey(int32_t falloffType, float range)
{
    uint8_t bytes[8];
    memcpy(bytes, &falloffType, 4);
    memcpy(bytes + 4, &range, 4);
    return ComputeHash128(bytes, sizeof(bytes));
}

bool KeyLess(const Hash128& a, const Hash128& b)
{
    return a.u64[0] != b.u64[0] ? a.u64[0] < b.u64[0] : a.u64[1] < b.u64[1];
}
}

// With d a squared distance and r an inverse squared range, d * r is (distance / range) squared.
// Distance 1 and range 2 give d = 1, r = 0.25, a window of 1 - 0.0625 = 0.9375 and a result of
// about 0.879. At the range and beyond the window is 0, and the floor on d caps the result at
// 10000.
float FalloffInverseSquareWindowed(float d, float r)
{
    const float window = std::min(std::max(1.0f - (d * r) * (d * r), 0.0f), 1.0f);
    return (1.0f / std::max(d, 0.0001f)) * window * window;
}

float FalloffInverseSquare(float d)
{
    return 1.0f / std::max(d, 0.0001f);
}

VuzadInputLightFalloffTable::VuzadInputLightFalloffTable(int32_t falloffType, float range)
    : m_Table(static_cast<float*>(VZ_MALLOC(kMemGI, kEntryCount * sizeof(float))))
    , m_FalloffType(falloffType)
    , m_Range(range)
{
    memcpy(m_Table, kKitDefaultTable, sizeof(kKitDefaultTable));
    for (int i = 2; i <= 14; ++i)
    {
        const float s = kSampleDistances[i - 2];
        // The squared distance at this sample: entry 8 has s = 0.25, so a range of 4 gives d = 1.
        // Samples run from far to near as the index rises.
        const float d = (s * range) * (s * range);
        switch (falloffType)
        {
            // The floor keeps a zero range from dividing by zero.
            case 0: m_Table[i] = FalloffInverseSquareWindowed(d, 1.0f / std::max(range * range, 0.0001f)); break;
            case 1: m_Table[i] = FalloffInverseSquare(d); break;
            case 2: m_Table[i] = float(i - 1) / 13.0f * range; break;
            default: m_Table[i] = ComputeLightFalloff(s * s); break;
        }
    }
    if (falloffType == 2)
        m_Table[0] = m_Table[1] = 0.0f;
}

VuzadInputLightFalloffTable::~VuzadInputLightFalloffTable()
{
    VZ_FREE(kMemGI, m_Table);
}

void VuzadInputLightFalloffTable::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (m_ReferenceCount.fetch_sub(1) <= 1)
        delete this;
}

LightFalloffTableCache::~LightFalloffTableCache()
{
    for (Entry& entry : m_Tables)
        entry.table->Release();
    if (m_Default != nullptr)
        m_Default->Release();
}

void LightFalloffTableCache::Sort()
{
    if (!m_Unsorted)
        return;
    // Being stable, the sort keeps equal keys in the order they were added, which decides the
    // table that stays.
    std::stable_sort(m_Tables.begin(), m_Tables.end(), [](const Entry& a, const Entry& b) { return KeyLess(a.key, b.key); });
    // Later duplicates of a key go; the first stays.
    std::vector<Entry> unique;
    for (Entry& entry : m_Tables)
    {
        // Pruning can list one table several times, each with its own reference, so a dropped
        // entry has to give its reference back.
        if (!unique.empty() && unique.back().key == entry.key)
            entry.table->Release();
        else
            unique.push_back(entry);
    }
    m_Tables.swap(unique);
    m_Unsorted = false;
}

// The pointer refers into m_Tables and is good only until the list is next changed or sorted. Null
// means there is no such key.
LightFalloffTableCache::Entry* LightFalloffTableCache::Find(const Hash128& key)
{
    Sort();
    auto it = std::lower_bound(m_Tables.begin(), m_Tables.end(), key, [](const Entry& e, const Hash128& k) { return KeyLess(e.key, k); });
    return it != m_Tables.end() && it->key == key ? &*it : nullptr;
}

const VuzadInputLightFalloffTable* LightFalloffTableCache::GetFalloffTable(int32_t falloffType, float range)
{
    // The default table lives outside m_Tables, so it is neither counted nor pruned.
    if (falloffType == 3 || falloffType == 4)
    {
        if (m_Default == nullptr)
            m_Default = new VuzadInputLightFalloffTable(kDefaultTableType, 0.0f);
        return m_Default;
    }
    const Hash128 key = TableKey(falloffType, range);
    if (Entry* entry = Find(key))
        return entry->table;
    VuzadInputLightFalloffTable* table = new VuzadInputLightFalloffTable(falloffType, range);
    // The count of 1 from construction becomes the cache's reference. Appending breaks the order,
    // so the flag makes the next Find sort first.
    m_Tables.push_back(Entry{key, table});
    m_Unsorted = true;
    return table;
}

void LightFalloffTableCache::PruneFalloffTables(const std::vector<std::pair<int32_t, float>>& lights)
{
    // With 4 lights, 8 tables stay untouched and 9 trigger the pruning.
    if (m_Tables.size() <= 2 * lights.size())
        return;
    std::vector<Entry> kept;
    for (const auto& light : lights)
    {
        if (Entry* entry = Find(TableKey(light.first, light.second)))
        {
            // The extra reference must come before the release loop below: a kept table goes from
            // 1 to 2 and back to 1, while the others drop to 0 and are freed unless someone else
            // holds them.
            entry->table->AddReference();
            kept.push_back(*entry);
        }
    }
    for (Entry& entry : m_Tables)
        entry.table->Release();
    m_Tables.swap(kept);
    // The kept entries are in the order of the lights, with repeats for lights that share a table,
    // so they need the next Sort.
    m_Unsorted = true;
}

size_t LightFalloffTableCache::GetCount()
{
    Sort();
    return m_Tables.size();
}
