#pragma once
// The weights of a point in an outer cell of the light probes' tetrahedral mesh: the cell is a
// hull triangle whose corners move outwards along their probes' hull rays; the extrusion t of the
// triangle through the point is the root of the cell's cubic or quadratic, and the weights are
// the point's barycentric coordinates in that triangle.
#include "Runtime/Math/Vector3.h"

struct Tetrahedron;

// (0, 0, 0, -1) for a point on the hull's inner side of the triangle (q0, q1, q2), else the
// barycentric weights in the extruded triangle through p and w3 = 0.
void GetOuterCellWeights(const Vector3f& q0, const Vector3f& q1, const Vector3f& q2, const Vector3f* hullRays, const Vector3f& p,
                         const Tetrahedron& tetrahedron, float weights[4]);
// The extrusion of t³ + a t² + b t + c: the single real root, or the smallest of three that is
// at least 0 (the largest when none is).
float SolveOuterCellCubic(float a, float b, float c);
// The extrusion of a t² + b t + c: -c / b when a is about 0 (0 when b is too), 0 for a negative
// discriminant, else (√δ - b) / 2a.
float SolveOuterCellQuadratic(float a, float b, float c);
