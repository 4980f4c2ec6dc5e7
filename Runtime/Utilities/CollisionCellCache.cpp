/*
 * Reduces a position and a displacement to a 64-bit key and keeps one collision result per key in
 * a hash map. Callers compute the key first and pass it to Store or Fetch, so a result is found
 * again only with the same cell size, cell and direction code.
 */
#include "Runtime/Utilities/CollisionCellCache.h"
#include <cmath>
#include "Runtime/Utilities/CityHash.h"
#include "Runtime/Utilities/Hash128.h"

static_assert(CollisionCellCache::Map::kBucketSize == 48 && CollisionCellCache::Map::kProbeStep == 16,
              "cell cache buckets are {hash word, key, value}, 48 bytes");

uint32_t CollisionDirectionCode(const Vector3f& d)
{
    const float ax = std::fabs(d.x), ay = std::fabs(d.y), az = std::fabs(d.z);
    if (ax >= ay && ax >= az)
        return d.x > 0.0f ? 0 : 1;
    if (ay >= az)
        return d.y > 0.0f ? 2 : 3;
    return d.z > 0.0f ? 4 : 5;
}

uint64_t CollisionCellKey(const Vector3f& position, const Vector3f& displacement, float cellSize)
{
    // Flooring comes before the integer conversion, so -0.1 falls in cell -1 and not in 0. With
    // cellSize 0.5, (10.2, 3.0, -7.5) gives {20, 1, -15}.
    const int32_t cell[3] = {
        FloatToInt32Saturated(std::floor(position.x / cellSize)),
        FloatToInt32Saturated(std::floor(position.y / (4.0f * cellSize))),
        FloatToInt32Saturated(std::floor(position.z / cellSize)),
    };
    return CityHash64(cell, sizeof(cell)) ^ CollisionDirectionCode(displacement);
}

void CollisionCellCache::Store(uint64_t key, const CollisionCellResult& result)
{
    // insert leaves an existing entry as it is, hence the assignment when nothing was inserted.
    auto inserted = m_Map.insert(Map::value_type(key, result));
    if (!inserted.second)
        inserted.first->second = result;
}

bool CollisionCellCache::Fetch(uint64_t key, CollisionCellResult& result) const
{
    auto found = m_Map.find(key);
    if (found == m_Map.end())
        return false;
    result = found->second;
    return true;
}
