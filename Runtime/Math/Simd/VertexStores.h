#pragma once
// Vertex loads, transforms and record stores shared by the vertex and skinning kernels. Loads
// read exactly the bytes of an attribute; a store may write a full 16 bytes where the surplus
// still falls inside the current or the next output record.
#include <cstdint>
#include "Runtime/Math/Simd/SimdMath.h"
#include "Runtime/Math/Matrix4x4.h"

namespace vertexkernels
{
using simd::Columns;

inline Columns LoadColumns(const Matrix4x4f& m)
{
    return simd::LoadColumns(m.m_Data);
}

// x, y, z from 12 bytes; the fourth lane is 0. The 8-byte moves are the unaligned integer
// forms: a vertex's position need only be 4-byte aligned.
inline __m128 LoadFloat3(const uint8_t* p)
{
    const __m128 xy = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
    const __m128 z = _mm_load_ss(reinterpret_cast<const float*>(p + 8));
    return _mm_movelh_ps(xy, z);
}

inline __m128 LoadFloat4(const uint8_t* p)
{
    return _mm_loadu_ps(reinterpret_cast<const float*>(p));
}

inline void StoreFloat3Exact(uint8_t* p, __m128 v)
{
    _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_castps_si128(v));
    _mm_store_ss(reinterpret_cast<float*>(p + 8), _mm_shuffle_ps(v, v, _MM_SHUFFLE(2, 2, 2, 2)));
}

inline void StoreFloat4(uint8_t* p, __m128 v)
{
    _mm_storeu_ps(reinterpret_cast<float*>(p), v);
}

using simd::TransformVector;

inline __m128 TransformPoint(const Columns& m, __m128 p)
{
    return _mm_add_ps(TransformVector(m, p), m.c3);
}

// The transformed direction with the tangent's w carried through unchanged.
inline __m128 TransformTangent(const Columns& m, __m128 t)
{
    return simd::Select(_mm_castsi128_ps(_mm_setr_epi32(0, 0, 0, -1)), t, TransformVector(m, t));
}

// Output record layout: position, then normal and tangent when present, then copied bytes.
template<bool kNormals, bool kTangents, int kCopyBytes>
struct RecordLayout
{
    static constexpr int kNormalOffset = 12;
    static constexpr int kTangentOffset = kNormals ? 24 : 12;
    static constexpr int kCopyOffset = kTangentOffset + (kTangents ? 16 : 0);
    static constexpr int kSize = kCopyOffset + kCopyBytes;
};

// Writes a 3-float attribute at offset: a 16-byte store unless this is the last record and the
// surplus would pass its end.
template<int kOffset, int kRecordSize, bool kLast>
inline void StoreAttribute3(uint8_t* record, __m128 v)
{
    if constexpr (kLast && kOffset + 16 > kRecordSize)
        StoreFloat3Exact(record + kOffset, v);
    else
        StoreFloat4(record + kOffset, v);
}

// Writes the transformed channels of one record in increasing offset order, so that the surplus
// of each wide store is overwritten by the next attribute.
template<bool kNormals, bool kTangents, int kCopyBytes, bool kLast>
inline void StoreChannels(uint8_t* record, __m128 position, __m128 normal, __m128 tangent)
{
    using Layout = RecordLayout<kNormals, kTangents, kCopyBytes>;
    StoreAttribute3<0, Layout::kSize, kLast>(record, position);
    if constexpr (kNormals)
        StoreAttribute3<Layout::kNormalOffset, Layout::kSize, kLast>(record, normal);
    if constexpr (kTangents)
        StoreFloat4(record + Layout::kTangentOffset, tangent);
}
}
