#pragma once
// The live particles of one system as a structure of arrays: one 4-byte array per attribute
// (vectors as three separate arrays), all of one size, aligned for four-wide loads. Arrays only
// some modules need exist while their presence flag is set. Capacity is reserved in multiples
// of 32 particles and new particles start at a multiple of 4, so kernels work on whole blocks of
// four and may write the slots between the count and the next multiple of 4. Removal copies the
// last particle into the hole. One thread at a time (the system's update job, or the main
// thread after it); only the reference count is atomic.
#include <array>
#include <atomic>
#include <boost/dynamic_bitset.hpp>
#include <cstdint>
#include "Modules/ParticleSystem/ParticleCollisionEvents.h"
#include "Modules/ParticleSystem/ParticleTrails.h"
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Utilities/dynamic_array.h"

class ParticleSystemParticles
{
public:
    typedef dynamic_array<float, 16> FloatArray;
    typedef dynamic_array<uint32_t, 16> UIntArray;
    typedef dynamic_array<int32_t, 16> IntArray;
    typedef boost::dynamic_bitset<uint32_t> BitSet;

    static constexpr size_t kCapacityStep = 32;
    static constexpr size_t kBlock = 4;

    // Where ReserveForEmission lets new particles be written.
    struct EmissionRange
    {
        size_t start;    // the count rounded up to 4
        size_t allowed;  // how many may be written from start on
        size_t oldCount; // the count before
    };

    explicit ParticleSystemParticles(MemLabelId label = kMemParticles);
    ParticleSystemParticles(const ParticleSystemParticles&) = delete;
    ParticleSystemParticles& operator=(const ParticleSystemParticles&) = delete;

    size_t GetCount() const { return m_Position[0].size(); }
    size_t GetCapacity() const { return m_Position[0].capacity(); }

    // Every present array, the bit sets and the trails hold exactly capacity particles when
    // they held fewer; sizes are unchanged.
    void Reserve(size_t capacity);
    // Every present array sized to count; new slots are uninitialised except trail indices
    // (empty), custom data (0) and bits (0).
    void Resize(size_t count);
    // Every present attribute of src into dst, with its light bit and whole trail.
    void CopyParticle(size_t dst, size_t src);
    // Room for up to requested new particles from the count rounded up to 4. Without a ring
    // buffer (mode 0) the count stays within maxParticles; ring buffers are not capped here.
    EmissionRange ReserveForEmission(size_t requested, size_t maxParticles, int32_t ringBufferMode);
    // Moves the last min(added, start - oldCount) new particles into [oldCount, ...) so that the
    // new block follows the old particles; the count becomes oldCount + added.
    void CloseEmissionGap(size_t start, size_t oldCount, size_t added);
    // The last particle into slot index; the count shrinks by one.
    void RemoveParticle(size_t index);
    // Count 0 (capacity kept), the trigger lists emptied, the trigger bits cleared.
    void Clear();
    // The slots from the count up to the next multiple of 4 become copies of the last particle
    // (position, velocities, sizes, rotation, age), before bounds and rendering.
    void PadToBlock();

    void EnableAxisOfRotation();
    void EnableRotationalSpeed();
    void Enable3DRotation();
    void Enable3DSize();
    void EnableCurrentSize();
    void EnableInitialVelocity();
    void EnableNoiseSum();
    void EnableNoiseImpulse();
    void EnableSpeedModifier();
    void EnableRibbonId();
    void EnableCustomData(int stream);
    void EnableMeshIndex();
    void SetNumEmitAccumulators(int32_t count);
    void SetUsesTriggerBits(bool on);
    void SetUsesCollisionEvents(bool on);
    void EnableLightBits();
    void EnableTrails();
    // Drops the 3D components' use (the arrays are kept for a later enable).
    void Disable3DSize() { m_Uses3DSize = false; }
    void Disable3DRotation() { m_Uses3DRotation = false; }
    void DisableTrails() { m_UsesTrails = false; }

    // Shared ownership with the renderer's geometry work: 1 for the owning system.
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // True when this release dropped the last reference (the caller then destroys the record).
    bool Release() { return m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1; }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_relaxed); }

    // The size stream modules and writers read: the current sizes once a module writes them
    // (size over lifetime, size by speed, noise on the size), else the start sizes.
    const FloatArray* GetSizes() const { return m_UsesCurrentSize ? m_CurrentSize : m_StartSize; }
    // The axes of that stream: x, and y and z when the particles keep 3D sizes (else null).
    std::array<const float*, 3> GetSizeAxes() const
    {
        const FloatArray* sizes = GetSizes();
        return {sizes[0].data(), m_Uses3DSize ? sizes[1].data() : nullptr, m_Uses3DSize ? sizes[2].data() : nullptr};
    }

    // Calls visit(array) for every present 4-byte array.
    template<typename Visit>
    void ForEachPresentArray(Visit visit);

    FloatArray m_Position[3];
    FloatArray m_Velocity[3];
    FloatArray m_AnimatedVelocity[3];
    FloatArray m_InitialVelocity[3];
    FloatArray m_AxisOfRotation[3];
    FloatArray m_Rotation[3];
    FloatArray m_RotationalSpeed[3];
    FloatArray m_StartSize[3];
    FloatArray m_CurrentSize[3];
    UIntArray m_StartColor;
    UIntArray m_RandomSeed;
    IntArray m_RibbonId;
    FloatArray m_AgePercent;
    FloatArray m_InvStartLifetime;
    FloatArray m_NoiseSum[3];
    FloatArray m_NoiseImpulse[3];
    FloatArray m_SpeedModifier;
    FloatArray m_EmitAccumulator[2];
    BitSet m_LightBits;
    // The trigger module's particle-index lists: inside, outside, enter, exit.
    IntArray m_TriggerLists[4];
    BitSet m_TriggerBits;
    // The collision module's events of the update (while it collects them).
    ParticleCollisionEventList m_CollisionEvents;
    ParticleTrails m_Trails;
    FloatArray m_CustomData[2][4];
    IntArray m_MeshIndex;

    bool m_UsesAxisOfRotation = false;
    bool m_UsesRotationalSpeed = false;
    bool m_UsesCurrentSize = false;
    bool m_Uses3DRotation = false;
    bool m_Uses3DSize = false;
    bool m_UsesInitialVelocity = false;
    bool m_UsesNoiseSum = false;
    bool m_UsesNoiseImpulse = false;
    bool m_UsesSpeedModifier = false;
    bool m_UsesLightBits = false;
    bool m_UsesTrails = false;
    bool m_UsesCustomData[2] = {false, false};
    bool m_UsesCollisionEvents = false;
    bool m_UsesTriggerBits = false;
    bool m_UsesRibbonId = false;
    bool m_UsesMeshIndex = false;
    int32_t m_NumEmitAccumulators = 0;

private:
    // A newly enabled array: capacity and size as the others, value in every existing particle
    // (up to the end of the last block where the capacity allows).
    template<typename Array, typename Value>
    void EnableArray(Array& array, Value value);
    template<typename Array>
    void EnableArrayCopying(Array& array, const Array& source);

    std::atomic<int32_t> m_RefCount{1};
};

inline size_t RoundUpToMultiple(size_t value, size_t step)
{
    return (value + step - 1) / step * step;
}

template<typename Visit>
void ParticleSystemParticles::ForEachPresentArray(Visit visit)
{
    for (int i = 0; i < 3; ++i)
    {
        visit(m_Position[i]);
        visit(m_Velocity[i]);
        visit(m_AnimatedVelocity[i]);
    }
    if (m_UsesInitialVelocity)
        for (FloatArray& a : m_InitialVelocity)
            visit(a);
    if (m_UsesAxisOfRotation)
        for (FloatArray& a : m_AxisOfRotation)
            visit(a);
    visit(m_Rotation[2]);
    if (m_Uses3DRotation)
    {
        visit(m_Rotation[0]);
        visit(m_Rotation[1]);
    }
    if (m_UsesRotationalSpeed)
    {
        visit(m_RotationalSpeed[2]);
        if (m_Uses3DRotation)
        {
            visit(m_RotationalSpeed[0]);
            visit(m_RotationalSpeed[1]);
        }
    }
    visit(m_StartSize[0]);
    if (m_Uses3DSize)
    {
        visit(m_StartSize[1]);
        visit(m_StartSize[2]);
    }
    if (m_UsesCurrentSize)
    {
        visit(m_CurrentSize[0]);
        if (m_Uses3DSize)
        {
            visit(m_CurrentSize[1]);
            visit(m_CurrentSize[2]);
        }
    }
    visit(m_StartColor);
    visit(m_RandomSeed);
    if (m_UsesRibbonId)
        visit(m_RibbonId);
    visit(m_AgePercent);
    visit(m_InvStartLifetime);
    if (m_UsesNoiseSum)
        for (FloatArray& a : m_NoiseSum)
            visit(a);
    if (m_UsesNoiseImpulse)
        for (FloatArray& a : m_NoiseImpulse)
            visit(a);
    if (m_UsesSpeedModifier)
        visit(m_SpeedModifier);
    for (int32_t i = 0; i < m_NumEmitAccumulators && i < 2; ++i)
        visit(m_EmitAccumulator[i]);
    for (int s = 0; s < 2; ++s)
        if (m_UsesCustomData[s])
            for (FloatArray& a : m_CustomData[s])
                visit(a);
    if (m_UsesMeshIndex)
        visit(m_MeshIndex);
}
