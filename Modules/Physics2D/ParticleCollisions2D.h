#pragma once
// Particles against a 2D world, for the particle system's collision and trigger modules (through
// IPhysics2D). Main thread.
#include <cstdint>
#include "Runtime/Interfaces/IPhysics2D.h"

class Collider2D;
class PhysicsScene2D;

// For each particle of the blocks with a positive radius and time step, the first shape of the
// scene it runs into: a collision record, and a force while playing on a dynamic body.
void CollideParticles2D(PhysicsScene2D* scene, const float timeSteps[4], const ParticleBlock2D* blocks, int32_t blockCount, int32_t particleCount,
                        const ParticleCollisionSettings2D& settings, dynamic_array<ParticleCollision2D>& collisions,
                        dynamic_array<ParticleForce2D>& forces);
// Sets, never clears, the inside flag of each particle whose start lies in a shape of one of the
// colliders or whose path crosses one.
void MarkParticlesInsideColliders2D(ParticleTriggerBlock2D* blocks, int32_t blockCount, Collider2D* const* colliders, int32_t colliderCount);
// Each force onto its dynamic body at its point, waking a sleeping body.
void ApplyParticleForces2D(const dynamic_array<ParticleForce2D>& forces);
