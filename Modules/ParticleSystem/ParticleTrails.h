#pragma once
// The trail points of every particle: a ring of maxPointsPerParticle points (four floats each:
// position x, y, z and one value the trail module uses) per particle in one buffer, indexed
// particle × maxPointsPerParticle + slot, with a head, a start and a count per particle.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleTrails
{
public:
    struct Point
    {
        float x, y, z, value;
    };
    static constexpr uint64_t kMinimumPointsPerParticle = 4;
    static constexpr uint32_t kBufferValid = 1; // cleared when the point buffer is reallocated

    explicit ParticleTrails(MemLabelId label);
    ~ParticleTrails();
    ParticleTrails(const ParticleTrails&) = delete;
    ParticleTrails& operator=(const ParticleTrails&) = delete;

    // Grows the indices to capacity particles (new ones empty); when the capacity grew or the
    // point count changed, a new buffer keeps every particle's points in ring order from slot 0.
    void Reserve(uint64_t capacity, uint64_t maxPointsPerParticle);
    // Reserve keeping the current point count (at least 4).
    void Reserve(uint64_t capacity);
    // The indices sized to count; new particles start empty.
    void Resize(uint64_t count);
    // Indices and points of particle src into slot dst, in ring order.
    void CopyTrail(uint64_t dst, uint64_t src);
    void ResetParticle(uint64_t index);
    void Free();

    Point* PointsOf(uint64_t particle) { return m_Points + particle * m_MaxPointsPerParticle; }
    const Point* PointsOf(uint64_t particle) const { return m_Points + particle * m_MaxPointsPerParticle; }

    uint32_t m_Flags = 0;
    dynamic_array<uint64_t> m_HeadIndex;
    dynamic_array<uint64_t> m_StartIndex;
    dynamic_array<uint64_t> m_PointCount;
    uint64_t m_Capacity = 0;
    uint64_t m_MaxPointsPerParticle = 0;

private:
    MemLabelId m_Label;
    Point* m_Points = nullptr;
};
