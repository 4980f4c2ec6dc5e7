/*
 * Stores each particle's trail as a ring of points inside one shared block, with parallel arrays
 * giving the ring's head, start and count. Reserve allocates the block and fixes the ring length,
 * while Resize only changes how many particles have entries. Reserve must therefore come first,
 * because resetting a particle and finding its points both depend on the ring length.
 */
#include "Modules/ParticleSystem/ParticleTrails.h"
#include <algorithm>
#include "Runtime/Allocator/MemoryManager.h"

ParticleTrails::ParticleTrails(MemLabelId label)
    : m_HeadIndex(label)
    , m_StartIndex(label)
    , m_PointCount(label)
    , m_Label(label)
{
}

ParticleTrails::~ParticleTrails()
{
    Free();
}

// The ring length survives, so a later one-argument Reserve allocates rings of the same length
// again.
void ParticleTrails::Free()
{
    if (m_Points != nullptr)
        VZ_FREE(m_Label, m_Points);
    m_Points = nullptr;
    m_Capacity = 0;
    m_HeadIndex.free_storage();
    m_StartIndex.free_storage();
    m_PointCount.free_storage();
}

void ParticleTrails::ResetParticle(uint64_t index)
{
    // The head sits one slot before 0, so a step forward with wrap-around lands on slot 0.
    m_HeadIndex[index] = m_MaxPointsPerParticle - 1;
    m_StartIndex[index] = 0;
    m_PointCount[index] = 0;
}

void ParticleTrails::Reserve(uint64_t capacity)
{
    Reserve(capacity, std::max(m_MaxPointsPerParticle, kMinimumPointsPerParticle));
}

void ParticleTrails::Reserve(uint64_t capacity, uint64_t maxPoints)
{
    // A ring of zero points would make the modulo below divide by zero.
    maxPoints = std::max<uint64_t>(maxPoints, 1);
    m_HeadIndex.reserve(capacity);
    m_StartIndex.reserve(capacity);
    m_PointCount.reserve(capacity);
    if (capacity <= m_Capacity && maxPoints == m_MaxPointsPerParticle && m_Points != nullptr)
        return;
    const uint64_t newCapacity = std::max(capacity, m_Capacity);
    Point* points = static_cast<Point*>(VZ_MALLOC_ALIGNED(m_Label, newCapacity * maxPoints * sizeof(Point), 16));
    const uint64_t count = m_PointCount.size();
    for (uint64_t p = 0; p < count; ++p)
    {
        const uint64_t kept = std::min(m_PointCount[p], maxPoints);
        // The newest points are kept when the ring shrinks.
        const uint64_t skip = m_PointCount[p] - kept;
        // A full ring of 5 starting at slot 3 and cut to 4 has skip 1, so slots 4, 0, 1, 2 move to
        // 0 to 3.
        for (uint64_t i = 0; i < kept; ++i)
            points[p * maxPoints + i] = m_Points[p * m_MaxPointsPerParticle + (m_StartIndex[p] + skip + i) % m_MaxPointsPerParticle];
        m_PointCount[p] = kept;
        m_StartIndex[p] = 0;
        m_HeadIndex[p] = (kept + maxPoints - 1) % maxPoints;
    }
    if (m_Points != nullptr)
        VZ_FREE(m_Label, m_Points);
    m_Points = points;
    m_Capacity = newCapacity;
    // Changed only after the loop, which still needs the old length to read the old block.
    m_MaxPointsPerParticle = maxPoints;
    m_Flags &= ~kBufferValid;
}

void ParticleTrails::Resize(uint64_t count)
{
    const uint64_t old = m_PointCount.size();
    m_HeadIndex.resize_uninitialized(count);
    m_StartIndex.resize_uninitialized(count);
    m_PointCount.resize_uninitialized(count);
    // The arrays grow without being initialised, so the new entries must be reset here.
    for (uint64_t i = old; i < count; ++i)
        ResetParticle(i);
}

void ParticleTrails::CopyTrail(uint64_t dst, uint64_t src)
{
    if (dst == src)
        return;
    const uint64_t count = m_PointCount[src];
    for (uint64_t i = 0; i < count; ++i)
    {
        const uint64_t slot = (m_StartIndex[src] + i) % m_MaxPointsPerParticle;
        // Points keep their slot numbers because head and start are copied unchanged.
        PointsOf(dst)[(m_StartIndex[src] + i) % m_MaxPointsPerParticle] = PointsOf(src)[slot];
    }
    m_HeadIndex[dst] = m_HeadIndex[src];
    m_StartIndex[dst] = m_StartIndex[src];
    m_PointCount[dst] = count;
}
