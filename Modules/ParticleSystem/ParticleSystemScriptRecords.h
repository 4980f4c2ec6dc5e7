#pragma once
// The particle record and the emission parameter block that scripts exchange with the particle
// storage, laid out as the managed side declares them (128 and 140 bytes, 4-byte fields).
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;

struct ParticleSystemParticleRecord
{
    enum Flags : uint32_t
    {
        kSize3D = 1,
        kRotation3D = 2,
        kMeshIndex = 4,
    };

    Vector3f position;
    Vector3f velocity;
    Vector3f animatedVelocity;
    Vector3f initialVelocity;
    Vector3f axisOfRotation;
    Vector3f rotation;        // radians
    Vector3f rotationalSpeed; // radians per second
    Vector3f startSize;
    ColorRGBA32 startColor;
    uint32_t randomSeed;
    float remainingLifetime;
    float startLifetime;
    int32_t meshIndex;
    float emitAccumulator[2];
    uint32_t flags;
};
static_assert(sizeof(ParticleSystemParticleRecord) == 128, "the particle record is 128 bytes on both sides");
static_assert(offsetof(ParticleSystemParticleRecord, startColor) == 96 && offsetof(ParticleSystemParticleRecord, flags) == 124,
              "the particle record's fields sit where the managed side has them");

// Which values of the record the script gave; the main module supplies the others.
struct ParticleSystemEmitParams
{
    ParticleSystemParticleRecord particle;
    bool positionSet;
    bool velocitySet;
    bool axisOfRotationSet;
    bool rotationSet;
    bool rotationalSpeedSet;
    bool startSizeSet;
    bool startColorSet;
    bool randomSeedSet;
    bool startLifetimeSet;
    bool meshIndexSet;
    bool applyShapeToPosition;
};
static_assert(sizeof(ParticleSystemEmitParams) == 140, "the emission parameter block is 140 bytes on both sides");

// Records for the particles [first, first + count) of the storage.
void ExportParticleRecords(const ParticleSystemParticles& particles, ParticleSystemParticleRecord* records, size_t count, size_t first);
// The records written at start, one particle each (the storage must hold start + count slots).
void WriteScriptParticles(ParticleSystemParticles& particles, const ParticleSystemParticleRecord* records, size_t count, size_t start);
