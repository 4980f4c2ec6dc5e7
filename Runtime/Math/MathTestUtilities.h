/*
 * Produces repeatable inputs for math tests and checks results against them within absolute
 * tolerances. A generator seeded by the test supplies floats, vectors, rotations, matrices and raw
 * float bytes, and each draw advances its one state, so adding a draw changes all later inputs.
 * Kernels that write to raw memory can be given a buffer with a guarded tail, whose records are
 * then read back as vectors.
 */
#pragma once
// Helpers shared by the math tests: deterministic random inputs and element-wise comparisons.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <vector>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Vector4.h"

namespace MathTest
{
// Small deterministic generator for test inputs (independent of the engine's generator).
class Lcg
{
public:
    explicit Lcg(uint32_t seed)
        : m_State(seed)
    {
    }
    float Next(float lo, float hi)
    {
        // The state wraps modulo 2^32. Its upper 24 bits, which a float holds exactly, are divided
        // by 2^24 to give a fraction from 0 to just below 1.
        m_State = m_State * 1664525u + 1013904223u;
        return lo + (hi - lo) * static_cast<float>(m_State >> 8) / 16777216.0f;
    }
    Vector3f NextVector(float lo, float hi) { return Vector3f(Next(lo, hi), Next(lo, hi), Next(lo, hi)); }
    Quaternionf NextRotation()
    {
        // Four draws scaled to unit length.
        Quaternionf q(Next(-1, 1), Next(-1, 1), Next(-1, 1), Next(-1, 1));
        return q * (1.0f / Magnitude(q));
    }
    Matrix4x4f NextMatrix(float lo, float hi)
    {
        Matrix4x4f m;
        // All sixteen elements are drawn, so the bottom row is generally not (0, 0, 0, 1) and the
        // matrix is not affine.
        for (float& e : m.m_Data)
            e = Next(lo, hi);
        return m;
    }

private:
    uint32_t m_State;
};

inline Matrix4x4f ReferenceProduct(const Matrix4x4f& a, const Matrix4x4f& b)
{
    Matrix4x4f r;
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
        {
            // Summing in double and rounding once at the end keeps the reference closer to the
            // exact product than a float kernel, so the tolerance can be spent on the kernel's own
            // error.
            double sum = 0.0;
            for (int k = 0; k < 4; ++k)
                sum += static_cast<double>(a.Get(row, k)) * b.Get(k, column);
            r.Get(row, column) = static_cast<float>(sum);
        }
    return r;
}

inline void ExpectMatrixNear(const Matrix4x4f& expected, const Matrix4x4f& actual, float tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], tolerance) << "element " << i;
}

inline void ExpectVectorNear(const Vector3f& expected, const Vector3f& actual, float tolerance)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance);
    EXPECT_NEAR(expected.y, actual.y, tolerance);
    EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Same rotation: q and -q are accepted.
inline void ExpectSameRotation(const Quaternionf& expected, const Quaternionf& actual, float tolerance)
{
    // Negating all four components leaves the rotation unchanged, so a negative dot product means
    // the actual value is compared with its sign flipped.
    const float sign = Dot(expected, actual) < 0.0f ? -1.0f : 1.0f;
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(expected[i], sign * actual[i], tolerance) << "component " << i;
}

inline constexpr uint8_t kGuard = 0xCD;
inline constexpr size_t kGuardBytes = 64;

// Output buffer with a guard region after the last record.
struct GuardedOutput
{
    std::vector<uint8_t> bytes;
    size_t size;
    explicit GuardedOutput(size_t outputSize)
        : bytes(outputSize + kGuardBytes, kGuard)
        , size(outputSize)
    {
    }
    uint8_t* data() { return bytes.data(); }
    bool GuardIntact() const
    {
        // Looks only at the 64 bytes after the output; a write further on, or one that stores
        // 0xCD, is not noticed.
        for (size_t i = size; i < bytes.size(); ++i)
            if (bytes[i] != kGuard)
                return false;
        return true;
    }
};

inline Vector3f ReadVector3(const uint8_t* p)
{
    Vector3f v;
    // Copying the bytes places no alignment demand on p, so records at any stride can be read.
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline Vector4f ReadVector4(const uint8_t* p)
{
    Vector4f v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

inline void ExpectNear3(const Vector3f& expected, const uint8_t* actual, float tolerance)
{
    ExpectVectorNear(expected, ReadVector3(actual), tolerance);
}

// The count is in floats, so the result has four times as many bytes; a count of 0 gives an empty
// buffer.
inline std::vector<uint8_t> RandomFloats(Lcg& rng, size_t count)
{
    std::vector<uint8_t> bytes(count * 4);
    for (size_t i = 0; i < count; ++i)
    {
        const float f = rng.Next(-4, 4);
        std::memcpy(&bytes[i * 4], &f, 4);
    }
    return bytes;
}
}
