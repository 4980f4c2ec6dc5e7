#pragma once
// Vertex streams of particle renderers: the per-vertex values a particle vertex can carry, the
// effective stream list of a renderer and the vertex layout packed from it, the per-instance size
// of GPU-instanced mesh particles, and the mesh part of a geometry job (which meshes, which index
// data and width, how many particles fit the vertex limit).
#include <cstddef>
#include <cstdint>
#include <limits>
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;
class MeshVertexFormat;
class ParticleSystemParticles;
class SharedMeshData;
struct ParticleRendererSettings;

enum ParticleSystemVertexStream : uint8_t
{
    kStreamPosition = 0,
    kStreamNormal = 1,
    kStreamTangent = 2,
    kStreamColor = 3,
    kStreamUV = 4,
    kStreamUV2 = 5,
    kStreamUV3 = 6,
    kStreamUV4 = 7,
    kStreamAnimBlend = 8,
    kStreamAnimFrame = 9,
    kStreamCenter = 10,
    kStreamVertexID = 11,
    kStreamSizeX = 12,
    kStreamSizeXY = 13,
    kStreamSizeXYZ = 14,
    kStreamRotation = 15,
    kStreamRotation3D = 16,
    kStreamRotationSpeed = 17,
    kStreamRotationSpeed3D = 18,
    kStreamVelocity = 19,
    kStreamSpeed = 20,
    kStreamAgePercent = 21,
    kStreamInvStartLifetime = 22,
    kStreamStableRandomX = 23,
    kStreamStableRandomXY = 24,
    kStreamStableRandomXYZ = 25,
    kStreamStableRandomXYZW = 26,
    kStreamVaryingRandomX = 27,
    kStreamVaryingRandomXY = 28,
    kStreamVaryingRandomXYZ = 29,
    kStreamVaryingRandomXYZW = 30,
    kStreamCustom1X = 31,
    kStreamCustom1XY = 32,
    kStreamCustom1XYZ = 33,
    kStreamCustom1XYZW = 34,
    kStreamCustom2X = 35,
    kStreamCustom2XY = 36,
    kStreamCustom2XYZ = 37,
    kStreamCustom2XYZW = 38,
    kStreamNoiseSumX = 39,
    kStreamNoiseSumXY = 40,
    kStreamNoiseSumXYZ = 41,
    kStreamNoiseImpulseX = 42,
    kStreamNoiseImpulseXY = 43,
    kStreamNoiseImpulseXYZ = 44,
    kStreamMeshIndex = 45,
    kStreamEnd = 46,
};

// A stream list: at most 46 ids, ended by kStreamEnd.
constexpr int32_t kParticleStreamListLength = 47;
constexpr float kParticleBoundsInfinity = std::numeric_limits<float>::infinity();

// Bytes a stream adds to a particle vertex (0 for End and unknown ids).
uint32_t ParticleStreamSize(uint8_t stream);

// The channel description of a particle vertex: per vertex channel (position, normal, tangent,
// colour, texture coordinates 0-7) its format and component count, and the mask of used channels.
struct ParticleVertexChannels
{
    static constexpr int32_t kChannels = 14;
    uint8_t format[kChannels] = {};
    uint8_t dimension[kChannels] = {};
    uint32_t mask = 0;
};

// The vertex layout of the channels in stream 0: position, normal, tangent and colour first, then
// the texture-coordinate channels, each after the one before.
struct VertexChannelsInfo;
void ParticleChannelsToLayout(const ParticleVertexChannels& channels, VertexChannelsInfo& layout);

// What the layout needs to know of the first cached mesh.
struct ParticleLayoutMesh
{
    bool present = false;
    bool hasNormals = false;
    bool hasTangents = false;
    int32_t uvCount = 0; // highest texture-coordinate channel 0..3 present, plus 1
};
ParticleLayoutMesh DescribeLayoutMesh(const Mesh* mesh);

// Rebuilds the effective list, stride, texture-coordinate bytes, UV channel count, noise bytes and
// layout hash of settings; instancing says the renderer draws mesh particles by GPU instancing.
// An id above 46 logs "Unexpected Particle System vertex stream (%d)" and is skipped.
void BuildParticleVertexLayout(ParticleRendererSettings& settings, const ParticleLayoutMesh& firstMesh, bool instancing,
                               ParticleVertexChannels* outChannels);

// The per-instance bytes of GPU-instanced mesh particles for a stream list: 48 for the instance
// transform, colour 4, every other stream but position, normal, tangent and the UVs its size
// (these are the custom bytes).
uint32_t ParticleInstanceSize(const uint8_t* streams, uint32_t& customBytes);
// The capacity of an instance buffer for count particles: count rounded up to 32.
inline size_t ParticleInstanceCapacity(size_t count)
{
    return (count + 31) / 32 * 32;
}

// The mesh a particle uses: its stored mesh index clamped to the meshes when it carries one (not
// -1), else a hash of its seed modulo the mesh count (the hash itself for no meshes).
uint32_t ChooseParticleMesh(int32_t meshCount, const ParticleSystemParticles& particles, size_t index);

struct ParticleMeshEntry
{
    int32_t indexFormat = 0; // 0 16-bit, 1 32-bit
    int32_t indexCount = 0;
    const void* indices = nullptr;
    int32_t instanceCount = 0;
    SharedMeshData* sharedMesh = nullptr; // one reference while the job lives
    uint32_t vertexCount = 0;
    // Instanced drawing: the mesh's vertex format and GPU streams as the mesh reports them.
    const MeshVertexFormat* format = nullptr;
    DrawBufferList streams;
};

struct ParticleMeshInfo
{
    int32_t meshCount = 0;
    ParticleMeshEntry meshes[4];
    uint32_t totalVertexCount = 0;
    uint32_t totalIndexCount = 0;
    int32_t outputIndexFormat = 0;
    float uvShiftData[4] = {0, 1, 1, 1};
    uint32_t instanceStride = 0;
    uint8_t useMeshColors = 0;
    uint8_t instanced = 0;

    // Gives back the mesh references.
    void Release();
};

// The mesh part of a copied-mesh job: meshes, index data and output width, and the totals of the
// particles that fit the vertex limit (0xFFFF without 32-bit index support). Warns "Mesh particle
// system has too many vertices - some particles will be ignored (%zu exceeds limit of %d)" when
// some but not all particles fit. False when 32-bit indices are needed and unsupported.
bool BuildParticleMeshInfo(const ParticleRendererSettings& settings, const dynamic_array<uint32_t>* indexCopies,
                           const ParticleSystemParticles& particles, bool supports32BitIndices, int32_t contextInstanceID, ParticleMeshInfo& info);
