/*
 * Computes 128-bit content hashes with SpookyHash and turns geometry into integers before hashing
 * it. HashBytesInto does the hashing for the other functions: ComputeHash128 starts it from zero,
 * and CombineHash128 chains two calls. The matrix and vector functions quantise each element
 * first.
 */
#include "Runtime/Utilities/Hash128.h"
#include <cmath>
#include <cstdio>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Utilities/SpookyV2.h"

core::string Hash128ToString(const Hash128& hash)
{
    // Each snprintf writes two digits and a terminator that the next one overwrites, hence 32 + 1.
    char text[33];
    for (int i = 0; i < 16; ++i)
        snprintf(text + 2 * i, 3, "%02hhx", hash.bytes()[i]);
    return core::string(text, 32);
}

Hash128 ComputeHash128(const void* data, size_t size)
{
    Hash128 hash;
    HashBytesInto(data, size, hash);
    return hash;
}

void HashBytesInto(const void* data, size_t size, Hash128& running)
{
    SpookyHash::Hash128(data, size, &running.u64[0], &running.u64[1]);
}

void CombineHash128(Hash128& running, const Hash128& a, const Hash128& b)
{
    HashBytesInto(a.bytes(), sizeof(Hash128), running);
    HashBytesInto(b.bytes(), sizeof(Hash128), running);
}

int32_t FloatToInt32Saturated(float x)
{
    if (std::isnan(x))
        return 0;
    // 2^31 is exact as a float while INT32_MAX is not, and casting a value out of range is
    // undefined.
    if (x >= 2147483648.0f)
        return INT32_MAX;
    if (x <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(x);
}

int32_t QuantizeForHash(float x)
{
    return FloatToInt32Saturated(x * 1000.0f + 0.5f);
}

Hash128 HashQuantizedMatrix4x4(const Matrix4x4f& matrix)
{
    int32_t quantized[16];
    for (int i = 0; i < 16; ++i)
        quantized[i] = QuantizeForHash(matrix.m_Data[i]);
    return ComputeHash128(quantized, sizeof(quantized));
}

Hash128 HashQuantizedVector3(const Vector3f& vector)
{
    const int32_t quantized[3] = {QuantizeForHash(vector.x), QuantizeForHash(vector.y), QuantizeForHash(vector.z)};
    return ComputeHash128(quantized, sizeof(quantized));
}
