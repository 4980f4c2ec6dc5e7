#pragma once
// The plain three-float vector arithmetic of the particle vertex writers, written out so that
// each operation's float order is fixed (the writers' outputs are compared bit for bit), and the
// store of one vertex field.
#include <cstdint>
#include <cstring>

namespace particle_writer
{
struct V3
{
    float x, y, z;
};
inline V3 Add(V3 a, V3 b)
{
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline V3 Sub(V3 a, V3 b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 Mul(V3 a, float k)
{
    return {a.x * k, a.y * k, a.z * k};
}
inline V3 MulEach(V3 a, V3 b)
{
    return {a.x * b.x, a.y * b.y, a.z * b.z};
}
inline float Dot(V3 a, V3 b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 Load(const float* v)
{
    return {v[0], v[1], v[2]};
}
inline void Store(float* out, V3 v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}
// Frame (three columns) times a vector.
inline V3 InFrame(const V3 frame[3], V3 v)
{
    return Add(Add(Mul(frame[0], v.x), Mul(frame[1], v.y)), Mul(frame[2], v.z));
}
// The rotation matrix columns of a unit quaternion.
inline void QuaternionColumns(float x, float y, float z, float w, V3 c[3])
{
    c[0] = {1 - 2 * y * y - 2 * z * z, 2 * x * y + 2 * w * z, 2 * x * z - 2 * w * y};
    c[1] = {2 * x * y - 2 * w * z, 1 - 2 * x * x - 2 * z * z, 2 * y * z + 2 * w * x};
    c[2] = {2 * x * z + 2 * w * y, 2 * y * z - 2 * w * x, 1 - 2 * x * x - 2 * y * y};
}
// Copies value to cursor and returns the cursor behind it.
template<typename T>
uint8_t* Put(uint8_t* cursor, const T& value)
{
    std::memcpy(cursor, &value, sizeof(T));
    return cursor + sizeof(T);
}
}
