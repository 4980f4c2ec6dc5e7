#pragma once
// Plain C++ floors the particle benchmarks share: the view billboard of one particle written out
// with the work the writer does, and one sample of the 3D gradient noise's two derivatives.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include "Modules/ParticleSystem/ParticleSystemBillboardWriters.h"
#include "Modules/ParticleSystem/ParticleSystemGeometryJob.h"
#include "Modules/ParticleSystem/ParticleSystemVertexRecords.h"
#include "Runtime/Math/PerlinNoise.h"
#include "Runtime/Math/Vector3.h"

namespace particle_floor
{
// The values of one writer call that every particle shares: the scaled camera frame and the roll.
struct ViewFrame
{
    explicit ViewFrame(const ParticleGeometryParams& p)
        : params(p)
        , right(p.cameraMatrix.m_Data[0] * p.systemScale.x, p.cameraMatrix.m_Data[1] * p.systemScale.y, p.cameraMatrix.m_Data[2] * p.systemScale.z)
        , up(p.cameraMatrix.m_Data[4] * p.systemScale.x, p.cameraMatrix.m_Data[5] * p.systemScale.y, p.cameraMatrix.m_Data[6] * p.systemScale.z)
        , roll(ComputeCameraRollAngle(p.cameraRotation))
    {
    }
    const ParticleGeometryParams& params;
    Vector3f right, up;
    float roll;
};

// The four 36-byte vertices of one view billboard at out: the centre through the simulation
// matrix, the half extents within the size limits at the particle's depth (0 once lived out), the
// angle plus the camera roll by the library's sine polynomial, the corners in the scaled camera
// frame, the normals bent between the quad's plane and its first two corner directions, the
// colour and the corner's texture coordinate.
inline void ViewBillboard(const ViewFrame& frame, const Vector3f& position, float size, float angle, float agePercent, uint32_t colour, uint8_t* out)
{
    static const float kCornerX[4] = {-1, 1, 1, -1}, kCornerY[4] = {1, 1, -1, -1}, kU[4] = {0, 1, 1, 0}, kV[4] = {1, 1, 0, 0};
    const ParticleGeometryParams& params = frame.params;
    const float* sm = params.simulationMatrix.m_Data;
    const Vector3f centre(sm[0] * position.x + sm[4] * position.y + sm[8] * position.z + sm[12],
                          sm[1] * position.x + sm[5] * position.y + sm[9] * position.z + sm[13],
                          sm[2] * position.x + sm[6] * position.y + sm[10] * position.z + sm[14]);
    const float d = params.depthRow[3] + params.depthRow[2] * position.z + params.depthRow[0] * position.x + params.depthRow[1] * position.y;
    const float minLimit = params.orthographicSizeLimits[0] + d * params.perspectiveSizeLimits[0];
    const float maxLimit = d * params.perspectiveSizeLimits[1] + params.orthographicSizeLimits[1];
    const float m = std::max(size, 1e-6f);
    const float lo = minLimit >= 0.0f ? std::max(m, minLimit) * 0.5f : 0.0f;
    const float hi = maxLimit >= 0.0f ? std::min(lo, maxLimit * 0.5f) : lo;
    const float h = agePercent < 100.0f ? size * (hi / m) : 0.0f;
    float s, c;
    FastSinCosScalar(angle + frame.roll, s, c);
    const Vector3f x = frame.right * c - frame.up * s, y = frame.right * s + frame.up * c;
    Vector3f corner[4];
    for (int n = 0; n < 4; ++n)
        corner[n] = x * (kCornerX[n] * h) + y * (kCornerY[n] * h);
    const auto normalize = [](const Vector3f& v, const Vector3f& fallback) {
        const float sq = Dot(v, v);
        return sq <= 1e-30f ? fallback : v * (1.0f / std::sqrt(sq));
    };
    const float bend = params.normalBend;
    const Vector3f a = normalize(corner[0], Vector3f(1, 0, 0)), b = normalize(corner[1], Vector3f(0, 1, 0));
    const Vector3f plane = Cross(a, b) * (1.0f - bend), ka = a * bend, kb = b * bend;
    const Vector3f normals[4] = {ka + plane, kb + plane, plane - ka, plane - kb};
    for (int n = 0; n < 4; ++n)
    {
        const Vector3f at = centre + corner[n];
        const float vertex[6] = {at.x, at.y, at.z, normals[n].x, normals[n].y, normals[n].z};
        uint8_t* v = out + size_t(n) * 36;
        std::memcpy(v, vertex, 24);
        std::memcpy(v + 24, &colour, 4);
        std::memcpy(v + 28, &kU[n], 4);
        std::memcpy(v + 32, &kV[n], 4);
    }
}

// One sample of the 3D gradient noise's derivatives by x and by y at frequency f, one particle at
// a time, as the noise samplers define them.
struct GradientNoise3D
{
    const int32_t* perm = PerlinNoise::Permutation();
    // Gradient k: the cube edges 0 to 11 (pairs xy, xz, yz), then edges 0, 9, 1 and 11 again.
    float gradients[16][3];

    GradientNoise3D()
    {
        static const int kRepeated[4] = {0, 9, 1, 11};
        static const int kPairs[3][2] = {{0, 1}, {0, 2}, {1, 2}};
        for (int index = 0; index < 16; ++index)
        {
            const int k = index >= 12 ? kRepeated[index - 12] : index;
            float* g = gradients[index];
            g[0] = g[1] = g[2] = 0.0f;
            g[kPairs[k / 4][0]] = k % 2 == 0 ? 1.0f : -1.0f;
            g[kPairs[k / 4][1]] = k % 4 < 2 ? 1.0f : -1.0f;
        }
    }
    static float Fade(float u) { return u * u * u * (u * (u * 6.0f - 15.0f) + 10.0f); }
    static float DFade(float u) { return 30.0f * u * u * (u * u - 2.0f * u + 1.0f); }
    static int Cell(float x, float& u)
    {
        const float i = std::floor(x);
        u = x - i;
        return int(int64_t(i) & 255);
    }
    void Sample(float x, float y, float z, float f, float& g0, float& g1) const
    {
        float u, v, w;
        const int ix = Cell(x * f, u), iy = Cell(y * f, v), iz = Cell(z * f, w);
        const float fu = Fade(u), fv = Fade(v), fw = Fade(w), du = DFade(u), dv = DFade(v);
        g0 = g1 = 0.0f;
        for (int a = 0; a < 2; ++a)
            for (int b = 0; b < 2; ++b)
                for (int c = 0; c < 2; ++c)
                {
                    const float* g = gradients[perm[perm[perm[ix + a] + iy + b] + iz + c] & 15];
                    const float n = g[0] * (u - float(a)) + g[1] * (v - float(b)) + g[2] * (w - float(c));
                    const float wu = a ? fu : 1 - fu, wv = b ? fv : 1 - fv, ww = c ? fw : 1 - fw;
                    g0 += wu * wv * ww * g[0] + (a ? du : -du) * wv * ww * n;
                    g1 += wu * wv * ww * g[1] + wu * (b ? dv : -dv) * ww * n;
                }
        g0 *= f;
        g1 *= f;
    }
};
} // namespace particle_floor
