#pragma once
// One update of one particle system: the frame's time cut into sub-steps, the cycle time
// advanced, new particles emitted and given their start values, every particle aged, moved and
// killed when dead; the synchronous simulation (prewarm); the emitter matrices and the bounds.
// Runs in the system's update job, or on the main thread for synchronous work.
#include <cstdint>
#include <vector>
#include "Modules/ParticleSystem/Modules/CollisionModule.h"
#include "Modules/ParticleSystem/Modules/EmissionModule.h"
#include "Modules/ParticleSystem/Modules/ExternalForcesModule.h"
#include "Modules/ParticleSystem/Modules/InitialModule.h"
#include "Modules/ParticleSystem/Modules/SubModule.h"
#include "Runtime/Math/Matrix4x4.h"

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
    // The collision module's planes in simulation space and the physics scenes of the system's
    // game object (-1 without an interface), taken on the main thread.
    dynamic_array<CollisionPlane> collisionPlanes{kMemTempJobAlloc};
    int32_t collisionSceneHandle3D = -1;
    int32_t collisionSceneHandle2D = -1;
    // The sub-emitter targets of this update in type order (birth, collision, death, trigger,
    // manual): the first target and the number of targets of each type.
    std::vector<SubEmitterTarget> subEmitterTargets;
    size_t subEmitterStart[SubEmitterData::kTypeCount] = {};
    int32_t subEmitterCounts[SubEmitterData::kTypeCount] = {};
    // The system's renderer draws meshes (read by the lights module's range sizes).
    bool meshRendering = false;
};

// What one parent particle's event asks of a sub-emitter system.
struct SubEmitterRequest
{
    ParticleSystemEmissionState emission;
    Vector3f position = Vector3f(0.0f, 0.0f, 0.0f); // world space
    Vector3f velocity = Vector3f(0.0f, 0.0f, 0.0f); // world space, also the emission direction
    InheritedStartValues inherited;
    uint64_t count = 0;
    uint64_t rateCount = 0;
    float step = 0.0f;
    float normalizedStart = 0.0f;
    float normalizedEnd = 0.0f;
    float age = 0.0f; // seconds since the event
};

// Main thread, while an update of the system is made: its sub-emitter targets, each target
// system made ready (arrays, sub-emitter marks, shape), and the parent's per-particle emission
// accumulators for up to two birth targets.
void BuildSubEmitterTargets(ParticleSystemUpdateData& data);
// Fires target targetIndex of the given type for particle particleIndex: the probability test,
// the counts of the target's emission module (birth: rate over distance and over time in the
// window [fromTime, toTime] of a cycle of the given duration; other types: one firing of its
// first burst), the inherited values and the emission. emission is the particle's counting
// state and is advanced.
void TriggerSubEmitters(ParticleSystemEmissionState& emission, ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, int32_t type,
                        size_t targetIndex, size_t particleIndex, float fromTime, float toTime, float normalizedStart, float normalizedEnd,
                        float duration);
// The death targets for one dying particle.
void TriggerDeathSubEmitters(ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, size_t particleIndex);
// The collision or trigger targets (type) for one particle at its age a (its age percent / 100,
// clamped to 0..1): the window from 0 to its age in seconds, both normalised ages a.
void TriggerEventSubEmitters(ParticleSystemUpdateData& data, const ParticleSystemParticles& particles, int32_t type, size_t particleIndex,
                             float duration);
// The sub-emitter's emitter matrix for a request: forward along the parent's velocity (none when
// it is shorter than 0.00001), up (0, 1, 0) for a parent moving along z turning to (0, 0, 1) for
// one moving across it; at the birth position.
Matrix4x4f SubEmitterMatrix(const Vector3f& position, const Vector3f& velocity);
// Emission into a sub-emitter system, with the particles moved on by the request's age.
void EmitFromSubEmitter(ParticleSystem& system, const SubEmitterRequest& request);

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
class Transform;
// Where the emitter's matrices come from: 0 the system's own transform, 1 the transform of the
// renderer the shape emits from (shape types 13, 14, 20), 2 the custom simulation space; source
// (when given) receives that transform, the own one when the reference does not resolve.
int32_t GetTransformSource(ParticleSystem& system, Transform** source);
// The emitter matrices, scales and rotations by "scalingMode" and the simulation space.
void UpdateEmitterMatrices(ParticleSystem& system);
// The bounds of the live particles in simulation space, grown by the particles' largest size;
// without particles a tiny box at the emitter (world space) or the origin.
void UpdateBounds(ParticleSystem& system);
// The bounds as a box in world space.
void GetBounds(const ParticleSystem& system, Vector3f& center, Vector3f& extents);

// Closed form: the particles of one emitting step become records (bursts one record of the
// step's age, the rate particles one spaced record), within "maxNumParticles" without a ring
// buffer.
void AddProceduralEmission(ParticleSystem& system, uint64_t rateCount, uint64_t total, float time, float step);
// Closed form: the particles regenerated from the records by their ages (start values, shape,
// start speed and gravity), the dead ones removed, then the modules' closed forms.
void RegenerateProcedural(ParticleSystemUpdateData& data, ParticleSystemParticles& particles);

// Synchronous simulation: with restart the system restarts and is warmed up (prewarm);
// without it, it is simulated t seconds on from where it is. The system ends paused.
void Simulate(ParticleSystem& system, bool restart, float t);
// The longest base plus start lifetimes along the system's chains of sub-emitters (0 without any).
float SubEmitterChainLifetime(const ParticleSystem& system, float base);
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
