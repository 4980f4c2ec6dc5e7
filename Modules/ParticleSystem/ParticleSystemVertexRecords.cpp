#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include "Modules/ParticleSystem/Modules/UVModule.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Modules/ParticleSystem/ParticleSystemRendererSettings.h"
#include "Modules/ParticleSystem/ParticleSystemSorting.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

// The stream records report their bad ids under the geometry job's name.
#define VZ_SOURCE_UNIT_OVERRIDE "Modules/ParticleSystem/ParticleSystemGeometryJob"

namespace
{
constexpr uint32_t kStableRandomOffset = 1068538453u;
constexpr uint32_t kFlipXOffset = 693089735u;
constexpr uint32_t kFlipYOffset = 13945730u;
constexpr size_t kFixedVertexBytes = 36;

float RandomUnitScale()
{
    const uint32_t bits = 0x34000001u;
    float scale;
    std::memcpy(&scale, &bits, sizeof(scale));
    return scale;
}

// P(t) of the sine polynomial, t in turns from the nearest quarter.
float SinPolynomial(float t)
{
    const float t2 = t * t;
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}

// Round to nearest by adding and subtracting 2^23 with the value's sign.
float RoundByMagic(float x)
{
    const float magic = std::copysign(8388608.0f, x);
    return (x + magic) - magic;
}

__m128 SinPolynomial4(__m128 t)
{
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 p = _mm_add_ps(_mm_set1_ps(-76.56862f), _mm_mul_ps(t2, _mm_set1_ps(39.657032f)));
    p = _mm_add_ps(_mm_set1_ps(81.60182f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(-41.34166f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(6.283185f), _mm_mul_ps(t2, p));
    return _mm_mul_ps(t, p);
}

__m128 RoundByMagic4(__m128 x)
{
    const __m128 sign = _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(int32_t(0x80000000u))));
    const __m128 magic = _mm_or_ps(_mm_set1_ps(8388608.0f), sign);
    return _mm_sub_ps(_mm_add_ps(x, magic), magic);
}

__m128 Abs4(__m128 x)
{
    return _mm_and_ps(x, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)));
}

// Field writers of the stream records: n floats per particle at offset.
struct RecordWriter
{
    uint8_t* base;
    uint32_t stride;
    size_t count;

    float* At(size_t particle, uint32_t offset) const { return reinterpret_cast<float*>(base + particle * stride + offset); }
    template<typename Value>
    void Fill(uint32_t offset, int32_t components, Value value) const
    {
        for (size_t i = 0; i < count; ++i)
        {
            float* field = At(i, offset);
            for (int32_t c = 0; c < components; ++c)
                field[c] = value(i, c);
        }
    }
};

// Room a stream takes in a record; instanced records leave the UVs to the mesh.
uint32_t RecordRoom(uint8_t id, bool instanced)
{
    switch (id)
    {
        case kStreamPosition:
        case kStreamNormal:
        case kStreamTangent:
        case kStreamColor: return 0;
        case kStreamUV:
        case kStreamUV2:
        case kStreamUV3:
        case kStreamUV4: return instanced ? 0 : 8;
        default: return ParticleStreamSize(id);
    }
}

bool IsPerVertex(uint8_t id)
{
    return id <= kStreamUV4 || id == kStreamCenter || id == kStreamVertexID || id == kStreamVelocity || id == kStreamSpeed;
}

// The component count of the grouped streams (X .. XYZW).
int32_t Components(uint8_t id, uint8_t first)
{
    return int32_t(id - first) + 1;
}
} // namespace

float ParticleRandomScalar(uint32_t x)
{
    const uint32_t t = x ^ (x << 11);
    const uint32_t y = x * 1790253981u + 1900727103u;
    const uint32_t r = ((y ^ t ^ (t >> 8)) & 0x7FFFFFu) ^ (y >> 19);
    return float(r) * RandomUnitScale();
}

void ParticleRandom4(const uint32_t x[4], float out[4])
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i t = _mm_xor_si128(v, _mm_slli_epi32(v, 11));
    const __m128i y = _mm_add_epi32(_mm_mullo_epi32(v, _mm_set1_epi32(1790253981)), _mm_set1_epi32(1900727103));
    const __m128i low = _mm_and_si128(_mm_xor_si128(_mm_xor_si128(y, t), _mm_srli_epi32(t, 8)), _mm_set1_epi32(0x7FFFFF));
    const __m128i r = _mm_xor_si128(low, _mm_srli_epi32(y, 19));
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(RandomUnitScale())));
}

void FastSinCosScalar(float angle, float& s, float& c)
{
    const float x = angle * 0.15915494f;
    c = SinPolynomial(0.25f - std::fabs(x - RoundByMagic(x)));
    const float xs = x - 0.25f;
    s = SinPolynomial(0.25f - std::fabs(xs - RoundByMagic(xs)));
}

void FastSinCos4(const float angle[4], float s[4], float c[4])
{
    const __m128 x = _mm_mul_ps(_mm_loadu_ps(angle), _mm_set1_ps(0.15915494f));
    const __m128 quarter = _mm_set1_ps(0.25f);
    _mm_storeu_ps(c, SinPolynomial4(_mm_sub_ps(quarter, Abs4(_mm_sub_ps(x, RoundByMagic4(x))))));
    const __m128 xs = _mm_sub_ps(x, quarter);
    _mm_storeu_ps(s, SinPolynomial4(_mm_sub_ps(quarter, Abs4(_mm_sub_ps(xs, RoundByMagic4(xs))))));
}

// ---------------------------------------------------------------------------------------------

size_t ParticleScratch::Bytes(size_t count, bool withFrames, bool withSorting)
{
    const size_t m = RoundUpToMultiple(count, 4);
    return (withFrames ? 12 : 8) * m + (withSorting ? 8 * m : 0);
}

void ParticleScratch::Acquire(size_t count, bool withFrames, bool withSorting)
{
    rounded = RoundUpToMultiple(count, 4);
    const size_t bytes = Bytes(count, withFrames, withSorting);
    block = bytes == 0 ? nullptr : VZ_MALLOC_ALIGNED(kMemTempJobAlloc, bytes, 16);
    uint8_t* cursor = static_cast<uint8_t*>(block);
    colors = reinterpret_cast<ColorRGBA32*>(cursor);
    cursor += 4 * rounded;
    frames = withFrames ? reinterpret_cast<float*>(cursor) : nullptr;
    cursor += withFrames ? 4 * rounded : 0;
    sortPairs = withSorting ? reinterpret_cast<ParticleSortPair*>(cursor) : nullptr;
}

void ParticleScratch::Release()
{
    if (block != nullptr)
        VZ_FREE(kMemTempJobAlloc, block);
    *this = ParticleScratch();
}

// ---------------------------------------------------------------------------------------------

void WriteVertexStreamRecords(const uint8_t* streamList, uint8_t* recordBase, uint32_t recordStride, bool rotation3D,
                              const ParticleGeometryParams& params, const ParticleMeshInfo* meshInfo, const ParticleSystemParticles& particles,
                              const ParticleScratch& scratch, StreamPointerTable& table, bool instanced)
{
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    const size_t n = particles.GetCount();
    if (recordStride != 0 && recordBase != nullptr)
        std::memset(recordBase, 0, RoundUpToMultiple(n, 4) * recordStride);
    const RecordWriter w{recordBase, recordStride, recordBase != nullptr && recordStride != 0 ? n : 0};
    const bool secondSize = particles.m_UsesCurrentSize;
    const ParticleSystemParticles::FloatArray* size = secondSize ? particles.m_CurrentSize : particles.m_StartSize;
    const bool size3D = particles.m_Uses3DSize;
    const auto sizeAxis = [&](size_t i, int32_t axis) { return size3D ? size[axis][i] : size[0][i]; };
    const auto random = [&](size_t i, uint32_t seedShift, int32_t c) {
        return ParticleRandomScalar(particles.m_RandomSeed[i] + seedShift + kStableRandomOffset + uint32_t(c));
    };
    const auto varyingShift = [&](size_t i) { return uint32_t(int32_t(particles.m_AgePercent[i] * 100000.0f)); };

    uint32_t offset = 0;
    for (int32_t entry = 0; entry < StreamPointerTable::kSlots; ++entry)
    {
        const uint8_t id = streamList[entry];
        if (id == kStreamEnd)
            break;
        if (id > kStreamEnd)
        {
            ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Unexpected Particle System vertex stream (%d)", int(id));
            continue;
        }
        const uint32_t room = RecordRoom(id, instanced);
        if (IsPerVertex(id) && !(room == 0 && id >= kStreamUV && id <= kStreamUV4))
            table.slots[id] = recordBase + (room != 0 ? offset : 0);
        switch (id)
        {
            case kStreamAnimBlend:
                if (scratch.frames != nullptr)
                    w.Fill(offset, 1, [&](size_t i, int32_t) {
                        const float f = scratch.frames[i] * params.frameCount;
                        return f - std::trunc(f);
                    });
                break;
            case kStreamAnimFrame:
                if (scratch.frames != nullptr)
                    w.Fill(offset, 1, [&](size_t i, int32_t) { return scratch.frames[i] * params.frameCount; });
                break;
            case kStreamSizeX:
            case kStreamSizeXY:
            case kStreamSizeXYZ: w.Fill(offset, Components(id, kStreamSizeX), [&](size_t i, int32_t c) { return sizeAxis(i, c); }); break;
            case kStreamRotation: w.Fill(offset, 1, [&](size_t i, int32_t) { return particles.m_Rotation[2][i]; }); break;
            case kStreamRotation3D:
                w.Fill(offset, 3, [&](size_t i, int32_t c) {
                    if (c == 2)
                        return particles.m_Rotation[2][i];
                    return rotation3D && particles.m_Uses3DRotation ? particles.m_Rotation[c][i] : 0.0f;
                });
                break;
            case kStreamRotationSpeed:
                if (particles.m_UsesRotationalSpeed)
                    w.Fill(offset, 1, [&](size_t i, int32_t) { return particles.m_RotationalSpeed[2][i]; });
                break;
            case kStreamRotationSpeed3D:
                if (particles.m_UsesRotationalSpeed)
                    w.Fill(offset, 3, [&](size_t i, int32_t c) {
                        if (c == 2)
                            return particles.m_RotationalSpeed[2][i];
                        return rotation3D && particles.m_Uses3DRotation ? particles.m_RotationalSpeed[c][i] : 0.0f;
                    });
                break;
            case kStreamAgePercent: w.Fill(offset, 1, [&](size_t i, int32_t) { return particles.m_AgePercent[i] * 0.01f; }); break;
            case kStreamInvStartLifetime: w.Fill(offset, 1, [&](size_t i, int32_t) { return particles.m_InvStartLifetime[i]; }); break;
            case kStreamStableRandomX:
            case kStreamStableRandomXY:
            case kStreamStableRandomXYZ:
            case kStreamStableRandomXYZW:
                w.Fill(offset, Components(id, kStreamStableRandomX), [&](size_t i, int32_t c) { return random(i, 0, c); });
                break;
            case kStreamVaryingRandomX:
            case kStreamVaryingRandomXY:
            case kStreamVaryingRandomXYZ:
            case kStreamVaryingRandomXYZW:
                w.Fill(offset, Components(id, kStreamVaryingRandomX), [&](size_t i, int32_t c) { return random(i, varyingShift(i), c); });
                break;
            case kStreamCustom1X:
            case kStreamCustom1XY:
            case kStreamCustom1XYZ:
            case kStreamCustom1XYZW:
            case kStreamCustom2X:
            case kStreamCustom2XY:
            case kStreamCustom2XYZ:
            case kStreamCustom2XYZW:
            {
                const int32_t set = id >= kStreamCustom2X ? 1 : 0;
                if (particles.m_UsesCustomData[set])
                    w.Fill(offset, Components(id, set == 0 ? kStreamCustom1X : kStreamCustom2X), [&](size_t i, int32_t c) {
                        return particles.m_CustomData[set][c][i];
                    });
                break;
            }
            case kStreamNoiseSumX:
            case kStreamNoiseSumXY:
            case kStreamNoiseSumXYZ:
                if (particles.m_UsesNoiseSum)
                    w.Fill(offset, Components(id, kStreamNoiseSumX), [&](size_t i, int32_t c) { return particles.m_NoiseSum[c][i]; });
                break;
            case kStreamNoiseImpulseX:
            case kStreamNoiseImpulseXY:
            case kStreamNoiseImpulseXYZ:
                if (particles.m_UsesNoiseImpulse)
                    w.Fill(offset, Components(id, kStreamNoiseImpulseX), [&](size_t i, int32_t c) { return particles.m_NoiseImpulse[c][i]; });
                break;
            case kStreamMeshIndex:
                if (meshInfo != nullptr)
                    w.Fill(offset, 1, [&](size_t i, int32_t) { return float(ChooseParticleMesh(meshInfo->meshCount, particles, i)); });
                break;
            default:
                // Per-vertex streams: the emitter fills them.
                break;
        }
        offset += room;
    }
}

// ---------------------------------------------------------------------------------------------

void SetDefaultQuadUVs(QuadUVs& uvs)
{
    static const float kU[4] = {0, 1, 1, 0};
    static const float kV[4] = {1, 1, 0, 0};
    for (int32_t corner = 0; corner < 4; ++corner)
        for (int32_t e = 0; e < 4; ++e)
        {
            uvs.u[corner][e] = kU[corner];
            uvs.v[corner][e] = kV[corner];
        }
}

void ApplyRandomFlip(float flipX, float flipY, const uint32_t seeds[4], int32_t cornerOrder[4][4], float corner0[3][4], float corner1[3][4],
                     float tangentSign[4])
{
    uint32_t sx[4], sy[4];
    for (int32_t e = 0; e < 4; ++e)
    {
        sx[e] = seeds[e] + kFlipXOffset;
        sy[e] = seeds[e] + kFlipYOffset;
    }
    float rx[4], ry[4];
    ParticleRandom4(sx, rx);
    ParticleRandom4(sy, ry);
    for (int32_t e = 0; e < 4; ++e)
    {
        int32_t order[4] = {0, 1, 2, 3};
        const bool fx = flipX > rx[e];
        const bool fy = flipY > ry[e];
        if (fx)
        {
            std::swap(order[0], order[1]);
            std::swap(order[2], order[3]);
            for (int32_t c = 0; c < 3; ++c)
                std::swap(corner0[c][e], corner1[c][e]);
        }
        if (fy)
        {
            std::swap(order[0], order[3]);
            std::swap(order[1], order[2]);
        }
        for (int32_t corner = 0; corner < 4; ++corner)
            cornerOrder[corner][e] = order[corner];
        tangentSign[e] = fx != fy ? 1.0f : -1.0f;
    }
}

namespace
{
// The four corners of frame f: sprite record (clamped to the list) or grid tile.
void FrameCorners(int32_t f, float frameNumber, uint32_t tilesX, uint32_t tilesY, bool spriteMode, const SpriteUVInfo* sprites, int32_t spriteCount,
                  float u[4], float v[4])
{
    float uMin, uMax, vMin, vMax;
    if (spriteMode)
    {
        if (sprites == nullptr || spriteCount <= 0)
        {
            uMin = vMin = 0.0f;
            uMax = vMax = 1.0f;
        }
        else
        {
            const SpriteUVInfo& s = sprites[std::clamp(f, 0, spriteCount - 1)];
            uMin = s.uvMin.x;
            vMin = s.uvMin.y;
            uMax = s.uvMax.x;
            vMax = s.uvMax.y;
        }
        u[0] = uMin, v[0] = vMax;
        u[1] = uMax, v[1] = vMax;
        u[2] = uMax, v[2] = vMin;
        u[3] = uMin, v[3] = vMin;
        return;
    }
    const float tx = float(tilesX), ty = float(tilesY);
    const float row = std::floor(frameNumber / tx);
    const float column = float(f) - tx * row;
    const float left = column / tx;
    const float right = left + 1.0f / tx;
    const float bottom = 1.0f - 1.0f / ty - row / ty;
    const float top = bottom + 1.0f / ty;
    u[0] = left, v[0] = top;
    u[1] = right, v[1] = top;
    u[2] = right, v[2] = bottom;
    u[3] = left, v[3] = bottom;
}
} // namespace

void ComputeTextureSheetUVs(const ParticleGeometryParams& params, const float frameNumbers[4], uint32_t channelMask, bool spriteMode,
                            const SpriteUVInfo* sprites, int32_t spriteCount, bool noCustomStreams, QuadUVs& uv, QuadUVs& uv2)
{
    const uint32_t tilesX = std::max(params.geometryFlags & kGeometryTilesXMask, 1u);
    const uint32_t tilesY = std::max((params.geometryFlags >> kGeometryTilesYShift) & kGeometryTilesYMask, 1u);
    for (int32_t e = 0; e < 4; ++e)
    {
        const float number = frameNumbers[e];
        const int32_t f = int32_t(std::floor(number));
        float u[4], v[4];
        if ((channelMask & 1u) != 0)
        {
            FrameCorners(f, number, tilesX, tilesY, spriteMode, sprites, spriteCount, u, v);
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                uv.u[corner][e] = u[corner];
                uv.v[corner][e] = v[corner];
            }
        }
        if ((channelMask & 2u) != 0 && !noCustomStreams)
        {
            int32_t next = f + 1;
            if (spriteMode && float(next) >= params.frameCount)
                next = 0;
            FrameCorners(next, spriteMode ? float(next) : number + 1.0f, tilesX, tilesY, spriteMode, sprites, spriteCount, u, v);
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                uv2.u[corner][e] = u[corner];
                uv2.v[corner][e] = v[corner];
            }
        }
    }
}

// ---------------------------------------------------------------------------------------------

namespace
{
void Normalize3(const float in[3][4], int32_t e, const float fallback[3], float out[3])
{
    const float x = in[0][e], y = in[1][e], z = in[2][e];
    const float sq = x * x + y * y + z * z;
    if (sq <= 1e-30f)
    {
        out[0] = fallback[0], out[1] = fallback[1], out[2] = fallback[2];
        return;
    }
    const float inv = 1.0f / std::sqrt(sq);
    out[0] = x * inv, out[1] = y * inv, out[2] = z * inv;
}

template<typename T>
uint8_t* Put(uint8_t* cursor, const T& value)
{
    std::memcpy(cursor, &value, sizeof(T));
    return cursor + sizeof(T);
}
} // namespace

uint8_t* EmitQuadVertices(const ParticleSortPair* sortPairs, size_t first, bool fixedLayout, const StreamPointerTable& table, uint8_t* recordBase,
                          uint32_t recordStride, const float simulationToWorld[16], const QuadGroup& group, float normalBend, uint8_t* cursor,
                          const ColorRGBA32* colors, const QuadUVs& uv, const QuadUVs& uv2)
{
    static const float kFallbackA[3] = {1, 0, 0};
    static const float kFallbackB[3] = {0, 1, 0};
    const float k = normalBend;
    const bool velocityListed = table.slots[kStreamVelocity] != nullptr || table.slots[kStreamSpeed] != nullptr;
    for (int32_t e = 0; e < 4; ++e)
    {
        const size_t particle = sortPairs != nullptr ? sortPairs[first + size_t(e)].index : first + size_t(e);
        float a[3], b[3];
        Normalize3(group.axisA, e, kFallbackA, a);
        Normalize3(group.axisB, e, kFallbackB, b);
        const float cr[3] = {(1 - k) * (a[1] * b[2] - a[2] * b[1]), (1 - k) * (a[2] * b[0] - a[0] * b[2]), (1 - k) * (a[0] * b[1] - a[1] * b[0])};
        float normals[4][3];
        for (int32_t c = 0; c < 3; ++c)
        {
            normals[0][c] = k * a[c] + cr[c];
            normals[1][c] = k * b[c] + cr[c];
            normals[2][c] = cr[c] - k * a[c];
            normals[3][c] = cr[c] - k * b[c];
        }
        const ColorRGBA32 colour = colors[particle];
        if (fixedLayout)
        {
            for (int32_t corner = 0; corner < 4; ++corner)
            {
                const int32_t source = group.cornerOrder[corner][e];
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, group.corners[corner][c][e]);
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, normals[corner][c]);
                cursor = Put(cursor, colour);
                cursor = Put(cursor, uv.u[source][e]);
                cursor = Put(cursor, uv.v[source][e]);
            }
            continue;
        }
        uint8_t* record = recordBase + particle * recordStride;
        const auto field = [&](uint8_t id) { return record + (table.slots[id] - recordBase); };
        if (table.slots[kStreamCenter] != nullptr)
            for (int32_t c = 0; c < 3; ++c)
                Put(field(kStreamCenter) + 4 * c, group.centre[c][e]);
        if (velocityListed)
        {
            const float* m = simulationToWorld;
            const float vx = group.velocity[0][e], vy = group.velocity[1][e], vz = group.velocity[2][e];
            const float world[3] = {m[0] * vx + m[4] * vy + m[8] * vz, m[1] * vx + m[5] * vy + m[9] * vz, m[2] * vx + m[6] * vy + m[10] * vz};
            if (table.slots[kStreamVelocity] != nullptr)
                for (int32_t c = 0; c < 3; ++c)
                    Put(field(kStreamVelocity) + 4 * c, world[c]);
            if (table.slots[kStreamSpeed] != nullptr)
            {
                const float sq = world[0] * world[0] + world[1] * world[1] + world[2] * world[2];
                Put(field(kStreamSpeed), sq > 0.0f ? std::sqrt(sq) : 0.0f);
            }
        }
        for (int32_t corner = 0; corner < 4; ++corner)
        {
            const int32_t source = group.cornerOrder[corner][e];
            for (int32_t c = 0; c < 3; ++c)
                cursor = Put(cursor, group.corners[corner][c][e]);
            if (table.slots[kStreamNormal] != nullptr)
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, normals[corner][c]);
            if (table.slots[kStreamTangent] != nullptr)
            {
                for (int32_t c = 0; c < 3; ++c)
                    cursor = Put(cursor, group.tangent[c][e]);
                cursor = Put(cursor, group.tangentW[e]);
            }
            if (table.slots[kStreamColor] != nullptr)
                cursor = Put(cursor, colour);
            if (recordStride == 0)
                continue;
            if (table.slots[kStreamUV] != nullptr)
            {
                Put(field(kStreamUV), uv.u[source][e]);
                Put(field(kStreamUV) + 4, uv.v[source][e]);
            }
            if (table.slots[kStreamUV2] != nullptr)
            {
                Put(field(kStreamUV2), uv2.u[source][e]);
                Put(field(kStreamUV2) + 4, uv2.v[source][e]);
            }
            if (table.slots[kStreamVertexID] != nullptr)
                Put(field(kStreamVertexID), float(corner));
            std::memcpy(cursor, record, recordStride / 4 * 4);
            cursor += recordStride / 4 * 4;
        }
    }
    return cursor;
}

// ---------------------------------------------------------------------------------------------

void WriteBillboardQuadsSimple(uint8_t* vertices, const ParticleGeometryParams& params, const ParticleRendererSettings& settings,
                               const ParticleSystemParticles& particles, const ParticleScratch& scratch, const SpriteUVInfo* sprites,
                               int32_t spriteCount, bool spriteMode)
{
    WriteQuads(kQuadBillboardSimple, QuadWriterArgs{vertices, params, settings, particles, scratch, sprites, spriteCount, spriteMode});
}
