#pragma once
// The particle collision module's cache of collision results per spatial cell: a hash_map from
// a 64-bit pre-hashed cell key to the 32-byte cached result, reused between particles.
#include <cstdint>
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Math/Vector3.h"

// The cached collision result: two vectors of three floats, then two 32-bit integers.
struct CollisionCellResult
{
    Vector3f vectors[2];
    int32_t integers[2];
};
static_assert(sizeof(CollisionCellResult) == 32, "cached results are 32 bytes");

// 0 or 1 for a displacement mostly along +x or not +x, 2 or 3 along y, 4 or 5 along z; ties go
// to x before y before z, and a zero displacement gives 1.
uint32_t CollisionDirectionCode(const Vector3f& displacement);
// CityHash64 of the quantised cell {floor(x / c), floor(y / (4c)), floor(z / c)} as three int32,
// XOR the direction code. The code only touches the low bits, so the six keys of a cell share
// their upper half, the hash word.
uint64_t CollisionCellKey(const Vector3f& position, const Vector3f& displacement, float cellSize);

class CollisionCellCache
{
public:
    typedef hash_map<uint64_t, CollisionCellResult, UpperHalfHash> Map;

    CollisionCellCache()
        : m_Map(kMemHashMap)
    {
    }

    // Inserts the result, or overwrites the one stored for the key.
    void Store(uint64_t key, const CollisionCellResult& result);
    // Copies the stored result out and answers true; false (nothing written) when absent.
    bool Fetch(uint64_t key, CollisionCellResult& result) const;

    const Map& GetMap() const { return m_Map; }

private:
    Map m_Map;
};
