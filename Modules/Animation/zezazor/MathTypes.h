#pragma once
// The zezazor's value types: three-component vectors held in 16-byte slots, four-component
// vectors (also quaternions x, y, z, w) and the transform xform (translation, rotation, scale),
// with their transfers (types "float3", "float4" in flow style, "xform") and the few quaternion
// and transform operations the runtime records need.
#include <cmath>
#include <cstdint>
#include "Runtime/Core/SerializationMetaFlags.h"

namespace zezazor
{
namespace math
{
// x, y, z in a 16-byte slot; the fourth component is not part of the value and is never stored.
struct alignas(16) float3
{
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float unused = 0.0f;

    static constexpr const char* kSerializedTypeName = "float3";

    constexpr float3() = default;
    constexpr float3(float inX, float inY, float inZ)
        : x(inX)
        , y(inY)
        , z(inZ)
    {
    }
    constexpr bool operator==(const float3& o) const { return x == o.x && y == o.y && z == o.z; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
    }
};

struct alignas(16) float4
{
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 0.0f;

    static constexpr const char* kSerializedTypeName = "float4";
    // Its memory bytes are its stream bytes: arrays of it are copied in bulk.
    static constexpr bool kAllowTransferOptimization = true;

    constexpr float4() = default;
    constexpr float4(float inX, float inY, float inZ, float inW)
        : x(inX)
        , y(inY)
        , z(inZ)
        , w(inW)
    {
    }
    constexpr bool operator==(const float4& o) const { return x == o.x && y == o.y && z == o.z && w == o.w; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.AddMetaFlag(kMetaFlowStyle);
        transfer.Transfer(x, "x");
        transfer.Transfer(y, "y");
        transfer.Transfer(z, "z");
        transfer.Transfer(w, "w");
    }
};

inline constexpr float4 kIdentityQuaternion(0.0f, 0.0f, 0.0f, 1.0f);

// A transform; a new one is the identity.
struct alignas(16) xform
{
    float3 t{0.0f, 0.0f, 0.0f};
    float4 q = kIdentityQuaternion;
    float3 s{1.0f, 1.0f, 1.0f};

    static constexpr const char* kSerializedTypeName = "xform";

    bool operator==(const xform& o) const { return t == o.t && q == o.q && s == o.s; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(t, "t");
        transfer.Transfer(q, "q");
        transfer.Transfer(s, "s");
    }
};
static_assert(sizeof(float3) == 16 && sizeof(float4) == 16 && sizeof(xform) == 48, "vectors take 16-byte slots");

inline float Dot(const float4& a, const float4& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
inline float4 Conjugate(const float4& q)
{
    return float4(-q.x, -q.y, -q.z, q.w);
}
// Hamilton product a·b.
inline float4 QuaternionMultiply(const float4& a, const float4& b)
{
    return float4(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                  a.w * b.y + a.y * b.w + a.z * b.x - a.x * b.z,
                  a.w * b.z + a.z * b.w + a.x * b.y - a.y * b.x,
                  a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}
// q / |q|, or the identity when the squared length is not above 1e-30.
inline float4 NormalizeQuaternion(const float4& q)
{
    const float n = Dot(q, q);
    if (!(n > 1e-30f))
        return kIdentityQuaternion;
    const float inverse = 1.0f / std::sqrt(n);
    return float4(q.x * inverse, q.y * inverse, q.z * inverse, q.w * inverse);
}

// The transform w of the way from a to b: translations and scales linearly, the rotation along
// the shorter arc, normalized.
inline xform XFormBlend(const xform& a, const xform& b, float w)
{
    xform out;
    out.t = float3(a.t.x + (b.t.x - a.t.x) * w, a.t.y + (b.t.y - a.t.y) * w, a.t.z + (b.t.z - a.t.z) * w);
    out.s = float3(a.s.x + (b.s.x - a.s.x) * w, a.s.y + (b.s.y - a.s.y) * w, a.s.z + (b.s.z - a.s.z) * w);
    const float sign = Dot(a.q, b.q) < 0.0f ? -1.0f : 1.0f;
    out.q = NormalizeQuaternion(float4(a.q.x + (sign * b.q.x - a.q.x) * w,
                                       a.q.y + (sign * b.q.y - a.q.y) * w,
                                       a.q.z + (sign * b.q.z - a.q.z) * w,
                                       a.q.w + (sign * b.q.w - a.q.w) * w));
    return out;
}
}
}
