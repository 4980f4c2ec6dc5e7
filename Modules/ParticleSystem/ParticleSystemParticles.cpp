/*
 * Grows, shrinks and edits the per-particle storage so that the arrays in use keep one common size
 * and capacity. Bulk edits go through ForEachPresentArray, which follows the presence flags; bit
 * sets and trails have other types and are handled beside it. An Enable method sets its flag and
 * brings its arrays up to the current count, and later resizes then include them. Emission is a
 * sequence: ReserveForEmission opens slots, the caller fills them from start on, and
 * CloseEmissionGap packs them behind the old particles and sets the final count.
 */
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include <algorithm>

ParticleSystemParticles::ParticleSystemParticles(MemLabelId label)
    : m_Trails(label)
{
    // No presence flag is set yet, so this reaches just the arrays that always exist; the optional
    // ones are labelled by hand below, before they first allocate.
    ForEachPresentArray([label](auto& array) { array.set_memory_label(label); });
    const auto relabel = [label](auto& array) { array.set_memory_label(label); };
    for (int i = 0; i < 3; ++i)
    {
        relabel(m_InitialVelocity[i]);
        relabel(m_AxisOfRotation[i]);
        relabel(m_Rotation[i]);
        relabel(m_RotationalSpeed[i]);
        relabel(m_StartSize[i]);
        relabel(m_CurrentSize[i]);
        relabel(m_NoiseSum[i]);
        relabel(m_NoiseImpulse[i]);
    }
    relabel(m_RibbonId);
    relabel(m_SpeedModifier);
    relabel(m_EmitAccumulator[0]);
    relabel(m_EmitAccumulator[1]);
    for (auto& stream : m_CustomData)
        for (FloatArray& a : stream)
            relabel(a);
    relabel(m_MeshIndex);
    for (IntArray& list : m_TriggerLists)
        relabel(list);
}

void ParticleSystemParticles::Reserve(size_t capacity)
{
    // The capacity of the x position stands for all arrays, and storage is never shrunk here.
    if (GetCapacity() >= capacity)
        return;
    ForEachPresentArray([capacity](auto& array) { array.reserve(capacity); });
    if (m_UsesLightBits)
        m_LightBits.reserve(capacity);
    if (m_UsesTriggerBits)
        m_TriggerBits.reserve(capacity);
    if (m_UsesTrails)
        m_Trails.Reserve(capacity);
}

void ParticleSystemParticles::Resize(size_t count)
{
    const size_t old = GetCount();
    ForEachPresentArray([count](auto& array) { array.resize_uninitialized(count); });
    // Custom data gets zeros in the new slots, from the old count on. When the count shrinks, the
    // loop has no steps.
    for (int s = 0; s < 2; ++s)
        if (m_UsesCustomData[s])
            for (FloatArray& a : m_CustomData[s])
                for (size_t i = old; i < count; ++i)
                    a[i] = 0.0f;
    if (m_UsesLightBits)
        m_LightBits.resize(count, false);
    if (m_UsesTriggerBits)
        m_TriggerBits.resize(count, false);
    if (m_UsesTrails)
        m_Trails.Resize(count);
}

void ParticleSystemParticles::CopyParticle(size_t dst, size_t src)
{
    if (dst == src)
        return;
    ForEachPresentArray([dst, src](auto& array) { array[dst] = array[src]; });
    // Indexing a non-const bit set gives a proxy object; the cast reads the bit itself before it
    // is stored.
    if (m_UsesLightBits)
        m_LightBits[dst] = static_cast<bool>(m_LightBits[src]);
    if (m_UsesTriggerBits)
        m_TriggerBits[dst] = static_cast<bool>(m_TriggerBits[src]);
    if (m_UsesTrails)
        m_Trails.CopyTrail(dst, src);
}

// With 5 live particles, 3 requested and a limit of 1000, start is 8, allowed is 3, the capacity
// becomes at least 32 and the count rises to 12 for now. That count includes the gap and the
// block's tail, so CloseEmissionGap has to follow, even if allowed came out as 0 because nothing
// was requested.
ParticleSystemParticles::EmissionRange ParticleSystemParticles::ReserveForEmission(size_t requested, size_t maxParticles, int32_t ringBufferMode)
{
    const size_t old = GetCount();
    const size_t start = RoundUpToMultiple(old, kBlock);
    size_t target = old + requested;
    if (ringBufferMode == 0)
    {
        // At or over the limit nothing is resized, and the subtraction below cannot wrap around.
        if (old >= maxParticles)
            return {start, 0, old};
        target = std::min(maxParticles, target);
    }
    const size_t allowed = target - old;
    Reserve(RoundUpToMultiple(start + allowed, kCapacityStep));
    Resize(RoundUpToMultiple(start + allowed, kBlock));
    return {start, allowed, old};
}

void ParticleSystemParticles::CloseEmissionGap(size_t start, size_t oldCount, size_t added)
{
    if (start != oldCount)
    {
        // With 5 old particles, start 8 and 10 added, the gap holds 3, so slots 15 to 17 move to 5
        // to 7 and the count becomes 15. Moving just the tail saves copying the whole block but
        // changes the order of the new particles. Source and target never overlap, since from is
        // not below start.
        const size_t moved = std::min(added, start - oldCount);
        const size_t from = start + added - moved;
        for (size_t i = 0; i < moved; ++i)
            CopyParticle(oldCount + i, from + i);
    }
    Resize(oldCount + added);
}

void ParticleSystemParticles::RemoveParticle(size_t index)
{
    const size_t count = GetCount();
    // This also covers an empty store, where count - 1 would wrap around.
    if (index >= count)
        return;
    // The order of particles is not kept: the former last one now has this index, so a loop that
    // removes while walking must look at the same index again.
    CopyParticle(index, count - 1);
    Resize(count - 1);
}

void ParticleSystemParticles::Clear()
{
    Resize(0);
    for (IntArray& list : m_TriggerLists)
        list.clear();
    m_TriggerBits.reset();
}

void ParticleSystemParticles::PadToBlock()
{
    const size_t count = GetCount();
    // With no particles there is no last one to copy, and count - 1 would wrap around.
    if (count == 0)
        return;
    // With 5 particles the end is 8, so slots 5 to 7 are filled. They lie beyond the arrays' size
    // but within their capacity, hence the writes through data().
    const size_t end = std::min(RoundUpToMultiple(count, kBlock), GetCapacity());
    const size_t last = count - 1;
    const auto pad = [&](FloatArray& array) {
        float* data = array.data();
        for (size_t i = count; i < end; ++i)
            data[i] = data[last];
    };
    for (int i = 0; i < 3; ++i)
    {
        pad(m_Position[i]);
        pad(m_Velocity[i]);
        pad(m_AnimatedVelocity[i]);
    }
    pad(m_StartSize[0]);
    if (m_Uses3DSize)
    {
        pad(m_StartSize[1]);
        pad(m_StartSize[2]);
    }
    if (m_UsesCurrentSize)
    {
        pad(m_CurrentSize[0]);
        if (m_Uses3DSize)
        {
            pad(m_CurrentSize[1]);
            pad(m_CurrentSize[2]);
        }
    }
    pad(m_Rotation[2]);
    if (m_Uses3DRotation)
    {
        pad(m_Rotation[0]);
        pad(m_Rotation[1]);
    }
    pad(m_AgePercent);
}

template<typename Array, typename Value>
void ParticleSystemParticles::EnableArray(Array& array, Value value)
{
    // The fill starts at slot 0, so values left from an earlier use of the array are overwritten
    // too.
    array.reserve(GetCapacity());
    array.resize_uninitialized(GetCount());
    const size_t end = std::min(RoundUpToMultiple(GetCount(), kBlock), array.capacity());
    for (size_t i = 0; i < end; ++i)
        array.data()[i] = value;
}

template<typename Array>
void ParticleSystemParticles::EnableArrayCopying(Array& array, const Array& source)
{
    array.reserve(GetCapacity());
    array.resize_uninitialized(GetCount());
    // The source's capacity is a third bound, because the copy also reads beyond the source's
    // size.
    const size_t end = std::min({RoundUpToMultiple(GetCount(), kBlock), array.capacity(), source.capacity()});
    for (size_t i = 0; i < end; ++i)
        array.data()[i] = source.data()[i];
}

void ParticleSystemParticles::EnableAxisOfRotation()
{
    if (m_UsesAxisOfRotation)
        return;
    m_UsesAxisOfRotation = true;
    EnableArray(m_AxisOfRotation[0], 0.0f);
    EnableArray(m_AxisOfRotation[1], 1.0f);
    EnableArray(m_AxisOfRotation[2], 0.0f);
}

void ParticleSystemParticles::EnableRotationalSpeed()
{
    if (m_UsesRotationalSpeed)
        return;
    m_UsesRotationalSpeed = true;
    EnableArray(m_RotationalSpeed[2], 0.0f);
    if (m_Uses3DRotation)
    {
        EnableArray(m_RotationalSpeed[0], 0.0f);
        EnableArray(m_RotationalSpeed[1], 0.0f);
    }
}

void ParticleSystemParticles::Enable3DRotation()
{
    if (m_Uses3DRotation)
        return;
    m_Uses3DRotation = true;
    EnableArray(m_Rotation[0], 0.0f);
    EnableArray(m_Rotation[1], 0.0f);
    // EnableRotationalSpeed makes the mirrored check, so both orders of enabling end with the same
    // arrays present.
    if (m_UsesRotationalSpeed)
    {
        EnableArray(m_RotationalSpeed[0], 0.0f);
        EnableArray(m_RotationalSpeed[1], 0.0f);
    }
}

void ParticleSystemParticles::Enable3DSize()
{
    if (m_Uses3DSize)
        return;
    m_Uses3DSize = true;
    // Copying x into y and z keeps the existing particles uniform in size.
    EnableArrayCopying(m_StartSize[1], m_StartSize[0]);
    EnableArrayCopying(m_StartSize[2], m_StartSize[0]);
    if (m_UsesCurrentSize)
    {
        EnableArrayCopying(m_CurrentSize[1], m_CurrentSize[0]);
        EnableArrayCopying(m_CurrentSize[2], m_CurrentSize[0]);
    }
}

void ParticleSystemParticles::EnableCurrentSize()
{
    if (m_UsesCurrentSize)
        return;
    m_UsesCurrentSize = true;
    // GetSizes switches to these arrays as soon as the flag is set, so they read as 0 until sizes
    // are written into them.
    EnableArray(m_CurrentSize[0], 0.0f);
    if (m_Uses3DSize)
    {
        EnableArray(m_CurrentSize[1], 0.0f);
        EnableArray(m_CurrentSize[2], 0.0f);
    }
}

void ParticleSystemParticles::EnableInitialVelocity()
{
    if (m_UsesInitialVelocity)
        return;
    m_UsesInitialVelocity = true;
    for (FloatArray& a : m_InitialVelocity)
        EnableArray(a, 0.0f);
}

void ParticleSystemParticles::EnableNoiseSum()
{
    if (m_UsesNoiseSum)
        return;
    m_UsesNoiseSum = true;
    for (FloatArray& a : m_NoiseSum)
        EnableArray(a, 0.0f);
}

void ParticleSystemParticles::EnableNoiseImpulse()
{
    if (m_UsesNoiseImpulse)
        return;
    m_UsesNoiseImpulse = true;
    for (FloatArray& a : m_NoiseImpulse)
        EnableArray(a, 0.0f);
}

void ParticleSystemParticles::EnableSpeedModifier()
{
    if (m_UsesSpeedModifier)
        return;
    m_UsesSpeedModifier = true;
    EnableArray(m_SpeedModifier, 1.0f);
}

void ParticleSystemParticles::EnableRibbonId()
{
    if (m_UsesRibbonId)
        return;
    m_UsesRibbonId = true;
    EnableArray(m_RibbonId, 0);
}

void ParticleSystemParticles::EnableCustomData(int stream)
{
    // The range test comes first, so a bad stream number never indexes the flag array.
    if (stream < 0 || stream > 1 || m_UsesCustomData[stream])
        return;
    m_UsesCustomData[stream] = true;
    for (FloatArray& a : m_CustomData[stream])
        EnableArray(a, 0.0f);
}

void ParticleSystemParticles::EnableMeshIndex()
{
    if (m_UsesMeshIndex)
        return;
    m_UsesMeshIndex = true;
    EnableArray(m_MeshIndex, -1);
}

void ParticleSystemParticles::SetNumEmitAccumulators(int32_t count)
{
    count = std::clamp(count, 0, 2);
    // Only accumulators above the current number are filled with 0. Going from 2 to 1 leaves the
    // second array allocated but no longer visited, and going back to 2 zeroes it again.
    for (int32_t i = m_NumEmitAccumulators; i < count; ++i)
        EnableArray(m_EmitAccumulator[i], 0.0f);
    m_NumEmitAccumulators = count;
}

void ParticleSystemParticles::SetUsesTriggerBits(bool on)
{
    m_UsesTriggerBits = on;
    if (on)
        m_TriggerBits.resize(GetCount(), false);
    else
        BitSet().swap(m_TriggerBits);
}

void ParticleSystemParticles::SetUsesCollisionEvents(bool on)
{
    m_UsesCollisionEvents = on;
    if (!on)
        m_CollisionEvents.clear();
}

void ParticleSystemParticles::EnableLightBits()
{
    if (m_UsesLightBits)
        return;
    m_UsesLightBits = true;
    m_LightBits.reserve(GetCapacity());
    m_LightBits.resize(GetCount(), false);
}

void ParticleSystemParticles::EnableTrails()
{
    if (m_UsesTrails)
        return;
    m_UsesTrails = true;
    // While trails were off, Reserve and Resize skipped them, so they catch up with the current
    // capacity and count here.
    m_Trails.Reserve(GetCapacity());
    m_Trails.Resize(GetCount());
}
