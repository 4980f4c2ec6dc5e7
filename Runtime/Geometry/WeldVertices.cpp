#include "Runtime/Geometry/WeldVertices.h"
#include <cmath>
#include <cstring>
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr uint32_t kNoVertex = 0xFFFFFFFFu;
constexpr float kAttributeTolerance = 1e-6f;

uint32_t Bits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

uint32_t BucketCountFor(size_t vertexCount)
{
    uint32_t count = 1;
    while (count < vertexCount)
        count <<= 1;
    return count;
}

uint32_t Bucket(const Vector3f& position, uint32_t mask)
{
    const uint32_t h = (Bits(position.x) + 11u * Bits(position.y) - 17u * Bits(position.z)) & 0x7FFFFFFFu;
    return (h ^ (h >> 12) ^ (h >> 22)) & mask;
}

bool AttributesMatch(const float* a, const float* b)
{
    for (int32_t k = 0; k < 4; ++k)
        if (Bits(a[4 + k]) != Bits(b[4 + k]) || !(std::fabs(a[k] - b[k]) <= kAttributeTolerance))
            return false;
    return true;
}

bool InputsFit(size_t vertexCount, const dynamic_array<float>* attributes, const dynamic_array<uint32_t>& indices)
{
    if (attributes != nullptr && attributes->size() != vertexCount * kWeldAttributeCount)
    {
        ErrorString("WeldVertices: the attribute count does not match the vertex count");
        return false;
    }
    for (uint32_t index : indices)
    {
        if (index >= vertexCount)
        {
            ErrorString("WeldVertices: an index refers to a vertex that does not exist");
            return false;
        }
    }
    return true;
}
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<float>* attributes, dynamic_array<uint32_t>& indices,
                  dynamic_array<uint32_t>& remap)
{
    const size_t n = positions.size();
    remap.resize_uninitialized(n);
    if (!InputsFit(n, attributes, indices))
    {
        for (size_t i = 0; i < n; ++i)
            remap[i] = uint32_t(i);
        return false;
    }

    const uint32_t mask = BucketCountFor(n) - 1;
    dynamic_array<uint32_t> heads(size_t(mask) + 1, kNoVertex, kMemGeometry);
    dynamic_array<uint32_t> next(n, kNoVertex, kMemGeometry);
    float* attributeData = attributes != nullptr ? attributes->data() : nullptr;
    uint32_t kept = 0;
    for (size_t i = 0; i < n; ++i)
    {
        const Vector3f position = positions[i];
        const uint32_t bucket = Bucket(position, mask);
        uint32_t match = kNoVertex;
        for (uint32_t g = heads[bucket]; g != kNoVertex; g = next[g])
        {
            const Vector3f& other = positions[g];
            if (other.x != position.x || other.y != position.y || other.z != position.z)
                continue;
            if (attributeData != nullptr &&
                !AttributesMatch(attributeData + i * kWeldAttributeCount, attributeData + size_t(g) * kWeldAttributeCount))
                continue;
            match = g;
            break;
        }
        if (match != kNoVertex)
        {
            remap[i] = match;
            continue;
        }
        remap[i] = kept;
        positions[kept] = position;
        if (attributeData != nullptr && kept != i)
            std::memmove(
                attributeData + size_t(kept) * kWeldAttributeCount, attributeData + i * kWeldAttributeCount, kWeldAttributeCount * sizeof(float));
        next[kept] = heads[bucket];
        heads[bucket] = kept;
        ++kept;
    }
    if (kept == n)
        return false;
    positions.resize_uninitialized(kept);
    if (attributes != nullptr)
        attributes->resize_uninitialized(size_t(kept) * kWeldAttributeCount);
    for (uint32_t& index : indices)
        index = remap[index];
    return true;
}

bool WeldVertices(dynamic_array<Vector3f>& positions, dynamic_array<uint32_t>& indices, dynamic_array<uint32_t>& remap)
{
    return WeldVertices(positions, nullptr, indices, remap);
}
