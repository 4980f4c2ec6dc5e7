/*
 * Copies, transposes and multiplies 4x4 float matrices by loading them as four column vectors,
 * working on those and storing the result last. Since each source is fully loaded before its
 * result is written, a destination may be the same matrix as a source. The array forms keep that
 * property by loading one input pair ahead of each store.
 */
#include "Runtime/Math/MatrixKernels.h"
#include "Runtime/Math/Simd/SimdMath.h"

namespace
{
using simd::Columns;

inline Columns Load(const Matrix4x4f& m)
{
    return simd::LoadColumns(m.m_Data);
}

inline void Store(const Columns& m, Matrix4x4f& out)
{
    simd::StoreColumns(m, out.m_Data);
}

inline Columns Multiply(const Columns& a, const Columns& b)
{
    // Each column of the product is a applied to the matching column of b, so in a·b the factor b
    // acts on a vector first.
    return {simd::TransformVector4(a, b.c0), simd::TransformVector4(a, b.c1), simd::TransformVector4(a, b.c2), simd::TransformVector4(a, b.c3)};
}
}

void CopyMatrix4x4f(const Matrix4x4f& source, Matrix4x4f& destination)
{
    Store(Load(source), destination);
}

void TransposeMatrix4x4(const Matrix4x4f& source, Matrix4x4f& destination)
{
    Columns m = Load(source);
    _MM_TRANSPOSE4_PS(m.c0, m.c1, m.c2, m.c3);
    Store(m, destination);
}

void MultiplyMatrices4x4(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& result)
{
    Store(Multiply(Load(a), Load(b)), result);
}

// The batched forms load the next pair before storing the current result, so the result array
// may be one of the input arrays element by element.
void MultiplyMatrixArray4x4(const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    Columns nextA = Load(a[0]);
    Columns nextB = Load(b[0]);
    for (size_t i = 0; i < count; ++i)
    {
        const Columns product = Multiply(nextA, nextB);
        // The look-ahead stops at the last pair: with count 3, pairs 1 and 2 are loaded at i = 0
        // and 1, and i = 2 loads nothing.
        if (i + 1 < count)
        {
            nextA = Load(a[i + 1]);
            nextB = Load(b[i + 1]);
        }
        Store(product, result[i]);
    }
}

void MultiplyMatrixArrayWithBase4x4(const Matrix4x4f& m, const Matrix4x4f* a, const Matrix4x4f* b, Matrix4x4f* result, size_t count)
{
    const Columns base = Load(m);
    Columns nextA = Load(a[0]);
    Columns nextB = Load(b[0]);
    for (size_t i = 0; i < count; ++i)
    {
        // Grouped as (m·a)·b, which can round differently from m·(a·b).
        const Columns product = Multiply(Multiply(base, nextA), nextB);
        if (i + 1 < count)
        {
            nextA = Load(a[i + 1]);
            nextB = Load(b[i + 1]);
        }
        Store(product, result[i]);
    }
}
