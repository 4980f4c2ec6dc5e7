/*
 * Computes the weights of a point beyond the hull of the light-probe mesh. The outer-cell function
 * turns the point into polynomial coefficients with the cell's matrix, a solver gives the distance
 * to push the hull triangle outwards, and the weights are read off in the moved triangle. The
 * functions work on their arguments alone and keep no state.
 */
#include "Runtime/Camera/Lighting/LightProbeTetrahedra.h"
#include <algorithm>
#include <cmath>
#include "Runtime/Camera/Lighting/LightProbes.h"

float SolveOuterCellCubic(float a, float b, float c)
{
    // Substituting t = x - o removes the square term and leaves x³ + 3q x + 2r = 0; the sign of d
    // then tells one real root from three.
    const double o = double(a) / 3.0;
    const double q = double(b) / 3.0 - o * o;
    const double r = o * o * o - o * double(b) / 2.0 + double(c) / 2.0;
    const double d = q * q * q + r * r;
    if (d > 0.0)
    {
        const double s = std::cbrt(std::sqrt(d) - r);
        return float(s - q / s - o);
    }
    // Three real roots; 2π and 4π as their single-precision values.
    const double twoPi = double(6.2831855f);
    const double fourPi = double(12.566371f);
    const double root = std::sqrt(-q * q * q);
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double ratio = root > 0.0 ? std::clamp(-r / root, -1.0, 1.0) : 1.0;
    const double phi = std::acos(ratio);
    const double scale = 2.0 * std::sqrt(-q);
    const double roots[3] = {scale * std::cos(phi / 3.0) - o, scale * std::cos((phi + twoPi) / 3.0) - o, scale * std::cos((phi + fourPi) / 3.0) - o};
    double smallestPositive = 0.0, largest = roots[0];
    bool found = false;
    // For t³ - 6t² + 11t - 6 the angles give 3, 1 and 2 in that order, and 1 is kept.
    for (const double t : roots)
    {
        largest = std::max(largest, t);
        if (t >= 0.0 && (!found || t < smallestPositive))
        {
            smallestPositive = t;
            found = true;
        }
    }
    return float(found ? smallestPositive : largest);
}

float SolveOuterCellQuadratic(float a, float b, float c)
{
    if (std::fabs(a) < 0.00001f)
        return std::fabs(b) > 0.00001f ? -c / b : 0.0f;
    const float discriminant = b * b - 4.0f * a * c;
    if (discriminant < 0.0f)
        return 0.0f;
    // The larger root when a is positive: 1, 1, -6 gives (5 - 1) / 2 = 2.
    return (std::sqrt(discriminant) - b) / (2.0f * a);
}

void GetOuterCellWeights(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f* hullRays, const Vector3f& p,
                         const Tetrahedron& tetrahedron, float weights[4])
{
    if (Dot(p - q0, Cross(q2 - q0, q1 - q0)) < 0.0f)
    {
        weights[0] = weights[1] = weights[2] = 0.0f;
        weights[3] = -1.0f;
        return;
    }
    const Matrix3x4f& m = tetrahedron.matrix;
    float coefficients[3];
    for (int row = 0; row < 3; ++row)
        coefficients[row] = m.Get(row, 0) * p.x + m.Get(row, 1) * p.y + m.Get(row, 2) * p.z + m.Get(row, 3);
    const float t = tetrahedron.indices[3] == -1 ? SolveOuterCellCubic(coefficients[0], coefficients[1], coefficients[2])
                                                 : SolveOuterCellQuadratic(coefficients[0], coefficients[1], coefficients[2]);
    // Rays are looked up by probe index, not by hull triangle.
    const Vector3f a = q0 + hullRays[tetrahedron.indices[0]] * t;
    const Vector3f b = q1 + hullRays[tetrahedron.indices[1]] * t;
    const Vector3f c = q2 + hullRays[tetrahedron.indices[2]] * t;
    // Barycentric coordinates in the plane that drops the normal's largest axis (x before y
    // before z on a tie).
    const Vector3f normal = Cross(b - a, c - a);
    const float nx = std::fabs(normal.x), ny = std::fabs(normal.y), nz = std::fabs(normal.z);
    int u = 1, v = 2;
    // Dropping the largest axis keeps the projected triangle, and so the determinant, as large as
    // possible.
    if (nx < ny || nx < nz)
    {
        u = 0;
        v = ny >= nz ? 2 : 1;
    }
    const float pa[2] = {p[u] - c[u], p[v] - c[v]};
    const float e0[2] = {a[u] - c[u], a[v] - c[v]};
    const float e1[2] = {b[u] - c[u], b[v] - c[v]};
    const float determinant = e0[0] * e1[1] - e1[0] * e0[1];
    // A triangle without area gives the weights 0, 0 and 1 instead of a division by zero.
    const float inverse = determinant != 0.0f ? 1.0f / determinant : 0.0f;
    weights[0] = (pa[0] * e1[1] - e1[0] * pa[1]) * inverse;
    weights[1] = (e0[0] * pa[1] - pa[0] * e0[1]) * inverse;
    weights[2] = 1.0f - weights[0] - weights[1];
    weights[3] = 0.0f;
}
