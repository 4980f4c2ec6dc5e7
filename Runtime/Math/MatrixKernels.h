#pragma once
// 4-wide SIMD matrix kernels: each matrix column is one 4-float vector. No alignment is
// required; arguments are sources before destinations. They allocate nothing and report nothing.
#include <cstddef>
#include "Runtime/Math/Matrix4x4.h"

void CopyMatrix4x4f(const Matrix4x4f& source, Matrix4x4f& destination);
void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination);
// result = a·b; both operands are read before the result is written, so result may alias either.
void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result);
// result[i] = a[i]·b[i]; result may be the same array as a or as b. count >= 1.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
// result[i] = m·a[i]·b[i]; result may be the same array as a. count >= 1.
void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count);
