#pragma once
// The trail geometry of one particle system: in particle mode every particle's position history,
// in ribbon mode the living particles joined by age, each turned into a camera-facing triangle
// strip by the engine's line builder and written as 24-byte (or, with lighting data, 52-byte)
// vertices, two per point plus one at each end. Runs in a job of its own on a worker thread.
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

class ParticleSystemParticles;
struct ParticleSystemModules;

// One system's trail job. It holds one reference on the particle buffer while scheduled.
struct ParticleTrailJob
{
    MemLabelId memLabel = kMemParticles;
    ParticleSystemParticles* particles = nullptr;
    ParticleSystemModules* modules = nullptr;
    bool isMeshMode = false;
    Matrix4x4f trailMatrix;  // simulation (or, for world-space histories, world) space to camera
    Matrix4x4f cameraMatrix; // camera to world
    Matrix4x4f localToWorld; // the system's transform
    Vector3f systemScale{1, 1, 1};
    float widthScale = 1.0f;
    float shadowBias = 0.0f; // the trail module's bias in shadow-caster passes, else 0
    bool needsWorldTransform = false;
};

// The two channel-wise product of 8-bit colours, (a x (b + 1)) >> 8.
ColorRGBA32 TrailColorProduct(ColorRGBA32 a, ColorRGBA32 b);

// Writes the system's trail vertices at out, never more than vertexCount of them; in ribbon mode
// with split groups the unwritten rest of the range is zero-filled.
void BuildTrailGeometry(const ParticleTrailJob& job, uint8_t* out, uint32_t vertexCount);
