#pragma once
// Moore-Penrose pseudo-inverse of a 3x3 matrix through a branch-free, quaternion-based Jacobi
// singular value decomposition in 4-wide SIMD: directions that exist are inverted, missing ones
// map to zero. For a well-conditioned matrix the result is the ordinary inverse.
#include "Runtime/Math/Vector4.h"

// A 3x3 matrix as three columns of four floats; the fourth float of each column is ignored on
// input (it may hold anything) and 0 on output.
struct PaddedMatrix3x3
{
    Vector4f columns[3];
};

PaddedMatrix3x3 PseudoInverse3x3(const PaddedMatrix3x3& matrix);
