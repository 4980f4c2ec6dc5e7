#pragma once
// The drawing settings of a particle renderer, copied whole into every geometry job: the stored
// settings, then what the vertex layout builder derives from them (the effective stream list, the
// stride, the texture-coordinate bytes and channels, the layout hash) and the cached meshes.
#include <cstdint>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemVertexStreams.h"
#include "Runtime/Math/Vector3.h"

class Mesh;

struct ParticleRendererSettings
{
    static constexpr int32_t kMaxMeshes = 4;

    uint16_t renderMode = kParticleRenderBillboard;
    uint16_t sortMode = 0;
    float minParticleSize = 0.0f;
    float maxParticleSize = 0.5f;
    float cameraVelocityScale = 0.0f;
    float velocityScale = 0.0f;
    float lengthScale = 2.0f;
    float sortingFudge = 0.0f;
    float normalDirection = 1.0f;
    float shadowBias = 0.0f;
    int32_t renderAlignment = kParticleAlignView;
    Vector3f pivot{0, 0, 0};
    Vector3f flip{0, 0, 0};
    bool useCustomVertexStreams = false;
    bool enableGPUInstancing = true;
    bool applyActiveColorSpace = true;
    bool allowRoll = true;
    // Set by the layout builder: noise-sum streams listed; noise-impulse streams listed.
    uint8_t usesNoiseSum = 0;
    uint8_t usesNoiseImpulse = 0;
    // Hash of the effective stream list; 0 = the layout is not built.
    uint32_t layoutHash = 0;
    int32_t trailLightingMask = 0;
    uint8_t vertexStreams[kParticleStreamListLength] = {kStreamPosition, kStreamNormal, kStreamColor, kStreamUV, kStreamEnd};
    uint8_t effectiveStreams[kParticleStreamListLength] = {};
    uint16_t vertexStride = 0;
    uint16_t texCoordBytes = 0;
    uint16_t uvChannelCount = 0;
    Vector3f meshBoundsMin{kParticleBoundsInfinity, kParticleBoundsInfinity, kParticleBoundsInfinity};
    Vector3f meshBoundsMax{-kParticleBoundsInfinity, -kParticleBoundsInfinity, -kParticleBoundsInfinity};
    Mesh* cachedMeshes[kMaxMeshes] = {};
};
