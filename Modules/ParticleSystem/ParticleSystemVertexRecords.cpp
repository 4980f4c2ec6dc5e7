/*
 * Fills one record per particle from the custom stream list, and supplies the random hash and
 * sine/cosine helpers in scalar and four-wide form. The list is walked once: each entry reserves
 * room at a running offset, per-vertex streams get a pointer in the slot table, and the other
 * streams are written for all particles at that offset. Random streams hash the particle's seed
 * through the scalar hash. Records are cleared before the walk, so a field whose source is absent
 * reads as zero while the layout stays the same.
 */
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <smmintrin.h>
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemParticles.h"
#include "Runtime/Logging/LogAssert.h"

// The stream records report their bad ids under the geometry job's name.
#define VZ_SOURCE_UNIT_OVERRIDE "Modules/ParticleSystem/ParticleSystemGeometryJob"

namespace
{
// Added to the particle's seed for the stable and varying random streams alike, so changing it
// changes both for every particle.
constexpr uint32_t kStableRandomOffset = 1068538453u;

// The float just above 2^-23. With plain 2^-23 the largest hash, 0x7FFFFF, would give 0.99999988;
// the extra last bit makes the product round to exactly 1.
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
    // Odd polynomial meant for t within -0.25..0.25. At t = 0.25, t2 is 0.0625, the bracket comes
    // to about 4 and the result to about 1.
    return t * (6.283185f + t2 * (-41.34166f + t2 * (81.60182f + t2 * (-76.56862f + t2 * 39.657032f))));
}

// Round to nearest by adding and subtracting 2^23 with the value's sign.
float RoundByMagic(float x)
{
    // Floats from 2^23 up have no fraction bits, so the addition itself rounds: 2.7 becomes
    // 8388611, then 3. The sign matters because -2.7 + 8388608 falls below 2^23, where steps of
    // 0.5 remain, and would come back as -2.5.
    const float magic = std::copysign(8388608.0f, x);
    // The two operations must stay in this order; a float mode that lets them be reassociated
    // would reduce this to x.
    return (x + magic) - magic;
}

__m128 SinPolynomial4(__m128 t)
{
    // Same nesting as the scalar polynomial, evaluated from the innermost coefficient outwards.
    const __m128 t2 = _mm_mul_ps(t, t);
    __m128 p = _mm_add_ps(_mm_set1_ps(-76.56862f), _mm_mul_ps(t2, _mm_set1_ps(39.657032f)));
    p = _mm_add_ps(_mm_set1_ps(81.60182f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(-41.34166f), _mm_mul_ps(t2, p));
    p = _mm_add_ps(_mm_set1_ps(6.283185f), _mm_mul_ps(t2, p));
    return _mm_mul_ps(t, p);
}

__m128 RoundByMagic4(__m128 x)
{
    // Isolates each lane's sign bit; OR-ing it into the positive 2^23 does the work of copysign.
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

    // offset is in bytes, and the field is accessed as floats, so strides and offsets need to be
    // multiples of 4.
    float* At(size_t particle, uint32_t offset) const { return reinterpret_cast<float*>(base + particle * stride + offset); }
    // value is called as (particle, component) and returns the float to store. With count 0 it is
    // never called, which is how a missing record buffer is handled.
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
    // The first test relies on the mesh streams, position to UV4, having the lowest ids.
    return id <= kStreamUV4 || id == kStreamCenter || id == kStreamVertexID || id == kStreamVelocity || id == kStreamSpeed;
}

// The component count of the grouped streams (X .. XYZW).
int32_t Components(uint8_t id, uint8_t first)
{
    // Relies on each group's ids being consecutive from its X member: XYZ lies two above X and
    // gives 3.
    return int32_t(id - first) + 1;
}
} // namespace

float ParticleRandomScalar(uint32_t x)
{
    const uint32_t t = x ^ (x << 11);
    const uint32_t y = x * 1790253981u + 1900727103u;
    // The mask keeps 23 bits and y >> 19 has only 13, so r stays below 2^23 and converts to float
    // without rounding.
    const uint32_t r = ((y ^ t ^ (t >> 8)) & 0x7FFFFFu) ^ (y >> 19);
    return float(r) * RandomUnitScale();
}

void ParticleRandom4(const uint32_t x[4], float out[4])
{
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(x));
    const __m128i t = _mm_xor_si128(v, _mm_slli_epi32(v, 11));
    const __m128i y = _mm_add_epi32(_mm_mullo_epi32(v, _mm_set1_epi32(1790253981)), _mm_set1_epi32(1900727103));
    const __m128i low = _mm_and_si128(_mm_xor_si128(_mm_xor_si128(y, t), _mm_srli_epi32(t, 8)), _mm_set1_epi32(0x7FFFFF));
    // The shift must be the logical one to match the unsigned scalar shift. The result is below
    // 2^23, so the signed conversion to float that follows is correct.
    const __m128i r = _mm_xor_si128(low, _mm_srli_epi32(y, 19));
    _mm_storeu_ps(out, _mm_mul_ps(_mm_cvtepi32_ps(r), _mm_set1_ps(RandomUnitScale())));
}

void FastSinCosScalar(float angle, float& s, float& c)
{
    // Radians to turns (1 / 2π), so removing the nearest whole number removes full periods.
    const float x = angle * 0.15915494f;
    // The distance to the nearest whole turn is 0..0.5, so the argument stays in -0.25..0.25. For
    // an angle of π, x is 0.5, the distance 0.5, the argument -0.25 and the cosine about -1.
    c = SinPolynomial(0.25f - std::fabs(x - RoundByMagic(x)));
    // Sine is cosine a quarter turn later: for π/2, xs is 0, the argument 0.25 and the sine about
    // 1.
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

void WriteVertexStreamRecords(const uint8_t* streamList, uint8_t* recordBase, uint32_t recordStride, bool rotation3D,
                              const ParticleGeometryParams& params, const ParticleMeshInfo* meshInfo, const ParticleSystemParticles& particles,
                              const ParticleScratch& scratch, StreamPointerTable& table, bool instanced)
{
    // Clears pointers left from earlier use, so a stream absent from the list reads as null.
    std::fill(std::begin(table.slots), std::end(table.slots), nullptr);
    const size_t n = particles.GetCount();
    // Clears whole groups of four: 5 particles clear 8 records, though only 5 are filled. The
    // cases below that skip their fill depend on these zeros.
    if (recordStride != 0 && recordBase != nullptr)
        std::memset(recordBase, 0, RoundUpToMultiple(n, 4) * recordStride);
    const RecordWriter w{recordBase, recordStride, recordBase != nullptr && recordStride != 0 ? n : 0};
    const bool secondSize = particles.m_UsesCurrentSize;
    const ParticleSystemParticles::FloatArray* size = secondSize ? particles.m_CurrentSize : particles.m_StartSize;
    const bool size3D = particles.m_Uses3DSize;
    // Without 3D size, the first axis serves for all three components.
    const auto sizeAxis = [&](size_t i, int32_t axis) { return size3D ? size[axis][i] : size[0][i]; };
    // Each component hashes the next integer after the last, with unsigned wrap-around, so the
    // components of one stream differ.
    const auto random = [&](size_t i, uint32_t seedShift, int32_t c) {
        return ParticleRandomScalar(particles.m_RandomSeed[i] + seedShift + kStableRandomOffset + uint32_t(c));
    };
    // Makes the hash input move with age: at 12.5 percent the shift is 1250000. While the age
    // stands still, the varying values do too.
    const auto varyingShift = [&](size_t i) { return uint32_t(int32_t(particles.m_AgePercent[i] * 100000.0f)); };

    uint32_t offset = 0;
    // recordStride must cover the summed room of the listed streams, since fields are placed by
    // offset alone. A repeated id takes room again, and its slot points at the last occurrence.
    for (int32_t entry = 0; entry < StreamPointerTable::kSlots; ++entry)
    {
        const uint8_t id = streamList[entry];
        if (id == kStreamEnd)
            break;
        // Must come before the slot table is indexed, as such an id lies outside it.
        if (id > kStreamEnd)
        {
            ReportFormatted(VZ_REPORT_UNIT, __LINE__, kModeError, 0, "Unexpected Particle System vertex stream (%d)", int(id));
            continue;
        }
        const uint32_t room = RecordRoom(id, instanced);
        // Instanced UVs keep a null slot, whereas position, normal, tangent and colour, which also
        // take no room, point at the record base.
        if (IsPerVertex(id) && !(room == 0 && id >= kStreamUV && id <= kStreamUV4))
            table.slots[id] = recordBase + (room != 0 ? offset : 0);
        switch (id)
        {
            case kStreamAnimBlend:
                if (scratch.frames != nullptr)
                    w.Fill(offset, 1, [&](size_t i, int32_t) {
                        // The fraction between two frames: a value of 0.4 with a frameCount of 8
                        // gives 3.2, so the blend is 0.2. The frame stream below stores the whole
                        // 3.2.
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
                // z is written in both modes; x and y are nonzero only when the caller asks for 3D
                // rotation and the particles carry it.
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
            // Percent to a 0..1 fraction.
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
                // Picks the custom data set by id order, with every Custom2 id above the Custom1
                // ids.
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
                // The index is stored as a float like the other fields; without mesh info it stays
                // 0.
                break;
            default:
                // Per-vertex streams: the emitter fills them.
                break;
        }
        // Advances even when the fill was skipped, so a field's offset depends only on the stream
        // list and instancing, not on which data the particles have.
        offset += room;
    }
}
