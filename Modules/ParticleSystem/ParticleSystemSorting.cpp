/*
 * Turns particles into sorted (index, key) pairs that tell the geometry writers which particle to
 * visit next. SortParticles computes one key per particle, from age or from camera distance, hands
 * the pairs to one of the two sort routines and pads the array. Both routines share one
 * introspective sort and differ only in the comparison, which looks at the bits of the key. Keys
 * of one run must therefore share a sign: among negative floats a larger pattern means a smaller
 * value.
 */
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"

namespace
{
// Longest range left to the insertion sort. It also guarantees that Partition sees at least 32
// pairs.
constexpr size_t kInsertionSortLimit = 31;

// As unsigned integers, -9.0f (0xC1100000) is above -1.0f (0xBF800000), so a descending sort puts
// the farther particle first.
inline uint32_t KeyBits(const ParticleSortPair& pair)
{
    uint32_t bits;
    std::memcpy(&bits, &pair.key, sizeof(bits));
    return bits;
}

// Strict, as the heap functions and the scans in Partition require: of two equal keys neither
// comes before the other.
struct Descending
{
    bool operator()(const ParticleSortPair& a, const ParticleSortPair& b) const { return KeyBits(a) > KeyBits(b); }
};

struct Ascending
{
    bool operator()(const ParticleSortPair& a, const ParticleSortPair& b) const { return KeyBits(a) < KeyBits(b); }
};

template<typename Before>
void InsertionSort(ParticleSortPair* first, ParticleSortPair* last, Before before)
{
    // The caller passes at least two pairs. Equal keys stop the inner loop, so ties keep their
    // order here, though not in the sort as a whole.
    for (ParticleSortPair* i = first + 1; i < last; ++i)
    {
        const ParticleSortPair value = *i;
        ParticleSortPair* j = i;
        for (; j > first && before(value, j[-1]); --j)
            *j = j[-1];
        *j = value;
    }
}

// Puts the median of the first, middle and last pair at the front; the Hoare partition then runs
// between sentinels and returns the start of the second part.
template<typename Before>
ParticleSortPair* Partition(ParticleSortPair* first, ParticleSortPair* last, Before before)
{
    ParticleSortPair* middle = first + (last - first) / 2;
    ParticleSortPair* back = last - 1;
    // After these swaps the first, middle and back pairs are in order, with the median in the
    // middle.
    if (before(*middle, *first))
        std::swap(*middle, *first);
    if (before(*back, *middle))
    {
        std::swap(*back, *middle);
        if (before(*middle, *first))
            std::swap(*middle, *first);
    }
    // A copy, because the swaps below may move the middle pair.
    const ParticleSortPair pivot = *middle;
    ParticleSortPair* i = first;
    ParticleSortPair* j = last - 1;
    for (;;)
    {
        // No bounds check is needed: the ordered ends, and later the swapped pairs, stop both
        // scans. Equal keys stop them too, which keeps splits balanced when there are many ties.
        while (before(*i, pivot))
            ++i;
        while (before(pivot, *j))
            --j;
        // Neither part is ever empty, so the loop in IntroSort makes progress.
        if (i >= j)
            return j + 1;
        std::swap(*i, *j);
        ++i;
        --j;
    }
}

template<typename Before>
void IntroSort(ParticleSortPair* first, ParticleSortPair* last, size_t budget, Before before)
{
    while (size_t(last - first) > kInsertionSortLimit && budget >= 1)
    {
        ParticleSortPair* split = Partition(first, last, before);
        const size_t left = size_t(split - first);
        const size_t right = size_t(last - split);
        // Recursing into the smaller part and looping on the larger one keeps the stack depth
        // logarithmic even for bad splits.
        if (left < right)
        {
            IntroSort(first, split, left, before);
            first = split;
        }
        else
        {
            IntroSort(split, last, right, before);
            last = split;
        }
        // Shrinks to about three quarters per split (1000, 750, 562, ...); at zero the heap sort
        // takes over.
        budget = budget / 2 + budget / 4;
    }
    if (size_t(last - first) > kInsertionSortLimit)
    {
        std::make_heap(first, last, before);
        std::sort_heap(first, last, before);
    }
    else if (last - first >= 2)
        InsertionSort(first, last, before);
}
}

void SortPairsDescending(ParticleSortPair* pairs, size_t count)
{
    IntroSort(pairs, pairs + count, count, Descending());
}

void SortPairsAscending(ParticleSortPair* pairs, size_t count)
{
    IntroSort(pairs, pairs + count, count, Ascending());
}

void SortParticles(const ParticleGeometryParams& params, const ParticleSystemParticles& particles, uint16_t sortMode, ParticleSortPair* pairs)
{
    const size_t count = particles.GetCount();
    if (sortMode == kParticleSortLongestLifeLeftFirst || sortMode == kParticleSortShortestLifeLeftFirst)
    {
        const float* age = particles.m_AgePercent.data();
        const float* inverseLifetime = particles.m_InvStartLifetime.data();
        // An age past 100 gives a key of 0; a negative key would sort above all the positive ones.
        for (size_t j = 0; j < count; ++j)
            pairs[j] = {uint32_t(j), std::max(100.0f - age[j], 0.0f) / inverseLifetime[j]};
    }
    else
    {
        // The camera in simulation space, and the view axis there for orthographic depth.
        Matrix4x4f simulationToView;
        MultiplyMatrices3x4(params.viewMatrix, params.simulationMatrix, simulationToView);
        // The camera is the origin of view space, so the inverse's translation is its position in
        // simulation space.
        const Vector3f camera = ParticleAffineInverse(simulationToView).GetPosition();
        const float* x = particles.m_Position[0].data();
        const float* y = particles.m_Position[1].data();
        const float* z = particles.m_Position[2].data();
        if ((params.geometryFlags & kGeometryOrthographic) != 0)
        {
            Vector3f axis(simulationToView.Get(2, 0), simulationToView.Get(2, 1), simulationToView.Get(2, 2));
            // Holds the squared length until the root below; a degenerate matrix gives a zero axis
            // instead of a division by zero.
            const float length = SqrMagnitude(axis);
            axis = length > 1e-30f ? axis * (1.0f / std::sqrt(length)) : Vector3f(0, 0, 0);
            for (size_t j = 0; j < count; ++j)
            {
                const Vector3f d(x[j] - camera.x, y[j] - camera.y, z[j] - camera.z);
                // The bound keeps keys negative: with near clip 0.5, depth -5 gives -4.5, while
                // depth 3 would give 3.5 and is cut to -1e-6.
                pairs[j] = {uint32_t(j), std::min(params.nearClip + Dot(axis, d), -1e-6f)};
            }
        }
        else
        {
            for (size_t j = 0; j < count; ++j)
            {
                const Vector3f d(x[j] - camera.x, y[j] - camera.y, z[j] - camera.z);
                // The squared distance orders like the distance, without a root. At the camera
                // itself the key is -0.0, the smallest pattern with the sign bit set, so that
                // particle still comes last.
                pairs[j] = {uint32_t(j), -SqrMagnitude(d)};
            }
        }
    }
    if (sortMode == kParticleSortShortestLifeLeftFirst)
        SortPairsAscending(pairs, count);
    else
        SortPairsDescending(pairs, count);
    // For 5 pairs this fills slots 5 to 7. A count that is a multiple of 4, zero included, writes
    // nothing.
    for (size_t j = count; count > 0 && (j & 3) != 0; ++j)
        pairs[j] = pairs[count - 1];
}
