#pragma once
// One update of one particle system: the frame's time cut into sub-steps, the cycle time
// advanced, new particles emitted and given their start values, every particle aged, moved and
// killed when dead; the synchronous simulation (prewarm); the emitter matrices and the bounds.
// Runs in the system's update job, or on the main thread for synchronous work.
#include <cstdint>
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"

class ParticleSystem;
class ParticleSystemParticles;
class ParticleSystemReadOnlyState;
struct ParticleSystemState;

struct ParticleSystemUpdateData
{
    enum Flags : int32_t
    {
        kFixedTimeStep = 1,
        kProceduralMode = 2,
        kNoCoarseSteps = 4,
    };

    ParticleSystem* system = nullptr;
    ParticleSystemReadOnlyState* readOnlyState = nullptr;
    ParticleSystemState* state = nullptr;
    float deltaTime = 0.0f; // before "simulationSpeed"
    int32_t updateFlags = 0;
    // The wind sources and force fields gathered for this update (main thread, at its making).
    ExternalForceRecords externalForces;
    // The system's renderer draws meshes (read by the lights module's range sizes).
    bool meshRendering = false;
};

ParticleSystemUpdateData MakeUpdateData(ParticleSystem& system, float deltaTime, int32_t flags);

// Main thread, before an update or emission of the system: the shape module's mesh data,
// skinning data and texture made ready (released by the module's EndUpdate afterwards).
void PrepareShape(ParticleSystem& system);
// The update body with the system's raycast budget.
void UpdateBody(ParticleSystemUpdateData& data, int32_t collisionRaycastBudget);
// The sub-step for a simulated time dt: the fixed step, or dt cut into equal parts none longer
// than "Maximum Particle Timestep".
float SubStepSize(bool fixedTimeStep, bool useUnscaledTime, float dt);
// Emits total particles (the first rateCount spread over the step) at cycle time `time`.
void EmitParticles(ParticleSystemUpdateData& data, uint64_t rateCount, uint64_t total, float time, float step, float stepsAfter);
struct ParticleSystemEmitParams;
struct ParticleSystemParticleRecord;

// Emission from script: count particles at the current cycle time, no step.
void EmitFromScript(ParticleSystem& system, int32_t count);
// One particle fully described by its record; nothing when its remaining lifetime (at most its
// start lifetime) is 0 or less, or the system is full.
void EmitParticleExternal(ParticleSystem& system, const ParticleSystemParticleRecord& record);
// count particles with the values the parameter block sets, the main module's for the rest.
void EmitParticlesExternal(ParticleSystem& system, const ParticleSystemEmitParams& params, int32_t count);

// The rigid body data for the emitter velocity: a non-kinematic 3D rigid body on the system's
// game object or a parent gives its velocity and position while the world plays and the system
// uses rigid bodies for its velocity.
void UpdateRigidbodyVelocity(ParticleSystem& system);
// The emitter matrices from the system's transform.
void UpdateEmitterMatrices(ParticleSystem& system);
// The bounds of the live particles in simulation space (zero without particles).
void UpdateBounds(ParticleSystem& system);

// Synchronous simulation: with restart the system restarts and is warmed up (prewarm);
// without it, it is simulated t seconds on from where it is. The system ends paused.
void Simulate(ParticleSystem& system, bool restart, float t);
// A looping system with "prewarm" starts as if it had run a whole cycle.
void Prewarm(ParticleSystem& system);

// Culling, as the particle renderer calls it when its system becomes invisible or visible.
// The culling mode in effect: "cullingMode", or for automatic (0) always simulate (3) a
// non-looping system, pause (2) a procedural one and always simulate the others.
int32_t EffectiveCullingMode(const ParticleSystem& system);
// Whether the system still has living particles or emission at time now (engine seconds).
bool IsAliveAt(const ParticleSystem& system, double now);
// Pauses an invisible system unless its culling mode always simulates it.
void CullIfNeeded(ParticleSystem& system);
void Cull(ParticleSystem& system);
// Resumes a culled system; in mode 1 it first catches up the time it missed.
void Uncull(ParticleSystem& system);
