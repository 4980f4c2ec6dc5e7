#pragma once
// The runtime state of one particle system: play state, cycle time, emitter matrices and
// velocity, bounds, the emission accumulators and the ring-buffer index. Owned by the component;
// written on the main thread while no update job of the system runs, and by that job.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Runtime/BaseClasses/IRaycast.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/dynamic_array.h"

// One emission of a system that is simulated in closed form: its particles are regenerated from
// it by their ages. Particle k of the record is age + (first offset + k) × spacing seconds old
// while k < spacedCount, else age seconds.
struct ParticleSystemProceduralEmission
{
    float emissionTime = 0.0f; // cycle time at the end of the emitting step
    float age = 0.0f;
    float firstOffset = 0.0f;
    float spacing = 0.0f;
    int32_t count = 0;
    uint64_t spacedCount = 0;
};

struct ParticleSystemState
{
    enum PlayState : int32_t
    {
        kStopped = 0,
        kPlaying = 1,
        kPaused = 2,
    };

    ParticleSystemState()
        : proceduralEmissions(kMemParticles)
        , colliderForces(kMemParticles)
        , colliderForces2D(kMemParticles)
    {
    }

    float pendingTime = 0.0f;
    float startDelayRemaining = 0.0f;
    int32_t playState = kStopped;
    bool needRestart = true;
    bool stopEmitting = false;
    uint64_t collisionRaycasts = 0;
    uint64_t collisionRaycastStart = 0;
    bool isSubEmitter = false;
    bool supportsProcedural = true;
    bool scriptEmitted = false;
    bool needsTransformUpdate = false;
    bool forced3DRotation = false;
    bool forced3DSize = false;
    bool culled = false;
    bool firstUpdate = true;
    double cullTime = 0.0;
    double stopTime = 0.0;
    int32_t loopCount = 0;
    Matrix4x4f localToWorld = kMatrix4x4Identity;
    Quaternionf emitterWorldRotation = Quaternionf(0.0f, 0.0f, 0.0f, 1.0f);
    Matrix4x4f emitterToSimulation = kMatrix4x4Identity;
    Matrix4x4f worldToLocal = kMatrix4x4Identity;
    Matrix3x3f emitterRotation = kMatrix3x3Identity;
    Vector3f previousEmitterPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f emitterVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f shapeScale = Vector3f(1.0f, 1.0f, 1.0f);
    Vector3f emitterScale = Vector3f(1.0f, 1.0f, 1.0f);
    bool useRigidbodyVelocity = false;
    Vector3f rigidbodyPreviousPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyPosition = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f rigidbodyVelocity = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMin = Vector3f(0.0f, 0.0f, 0.0f);
    Vector3f boundsMax = Vector3f(0.0f, 0.0f, 0.0f);
    float maxScriptStartSize = 0.0f;
    float time = 0.0f;
    int32_t ringBufferIndex = 0;
    dynamic_array<ParticleSystemProceduralEmission> proceduralEmissions;
    ParticleSystemEmissionState emissionState;
    // The forces particles exerted on 3D and 2D rigid bodies, applied on the main thread after the
    // update jobs.
    dynamic_array<ParticleForceRecord> colliderForces;
    dynamic_array<ParticleForce2D> colliderForces2D;
};
