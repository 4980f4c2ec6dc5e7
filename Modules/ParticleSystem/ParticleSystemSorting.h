#pragma once
// Particle sorting for drawing: every geometry job of a renderer whose sort mode is not 0 orders
// its particles into (index, key) pairs before writing, and the writers visit the particle each
// pair names. Keys are 32-bit floats compared by their bit patterns as unsigned integers: distance
// keys are all negative (a larger pattern is farther), remaining lifetimes never negative. Runs on
// the job's own scratch.
#include <cstddef>
#include <cstdint>

class ParticleSystemParticles;
struct ParticleGeometryParams;

enum ParticleSortMode : uint16_t
{
    kParticleSortNone = 0,
    kParticleSortByDistance = 1,
    kParticleSortLongestLifeLeftFirst = 2,
    kParticleSortShortestLifeLeftFirst = 3,
};

struct ParticleSortPair
{
    uint32_t index;
    float key;
};

// Fills pairs (room for the particle count rounded up to 4) with every particle's key, sorts them
// (modes 1 and 2 by key descending, mode 3 ascending) and pads the array up to a multiple of 4 by
// repeating the last pair. Distance keys: -|p - c|^2 for perspective cameras, for orthographic ones
// min(nearClip + a . (p - c), -1e-6) along the view axis a; c is the camera in simulation space.
// Lifetime keys: the remaining lifetime, max(100 - age percent, 0) / inverse start lifetime.
void SortParticles(const ParticleGeometryParams& params, const ParticleSystemParticles& particles, uint16_t sortMode, ParticleSortPair* pairs);

// The two sort routines over count pairs: an introspective sort (median-of-three partitions while
// the range exceeds 31 pairs and the depth budget lasts, heap sort past it, insertion sort below).
void SortPairsDescending(ParticleSortPair* pairs, size_t count);
void SortPairsAscending(ParticleSortPair* pairs, size_t count);
