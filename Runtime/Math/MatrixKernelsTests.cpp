/*
 * Checks the matrix kernels against a reference product, exact bytes and hand-worked points,
 * including calls whose result overwrites an input. Each test seeds its own generator, so its
 * inputs do not depend on the other tests. Comparisons with ReferenceProduct allow a tolerance,
 * while copies, identity products and aliased single products must match byte for byte.
 */
#include "Runtime/Math/MatrixKernels.h"
#include <gtest/gtest.h>
#include <cstring>
#include <vector>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

TEST(MatrixKernels, IdentityOnEitherSideIsExact)
{
    Lcg rng(1);
    const Matrix4x4f m = rng.NextMatrix(-100, 100);
    Matrix4x4f r;
    MultiplyMatrices4x4(m, kMatrix4x4Identity, r);
    EXPECT_EQ(0, std::memcmp(m.m_Data, r.m_Data, sizeof(r.m_Data)));
    MultiplyMatrices4x4(kMatrix4x4Identity, m, r);
    EXPECT_EQ(0, std::memcmp(m.m_Data, r.m_Data, sizeof(r.m_Data)));
}

TEST(MatrixKernels, ProductOrderAndAliasing)
{
    Matrix4x4f t, s, ts, st;
    t.SetTranslate(Vector3f(1, 0, 0));
    s.SetScale(Vector3f(2, 2, 2));
    MultiplyMatrices4x4(t, s, ts);
    MultiplyMatrices4x4(s, t, st);
    // The right factor acts first: t·s doubles 1 to 2 and then adds 1, giving 3, while s·t adds 1
    // first and then doubles 2 to 4.
    EXPECT_EQ(Vector3f(3, 0, 0), ts.MultiplyPoint3(Vector3f(1, 0, 0)));
    EXPECT_EQ(Vector3f(4, 0, 0), st.MultiplyPoint3(Vector3f(1, 0, 0)));

    Lcg rng(2);
    const Matrix4x4f a = rng.NextMatrix(-1, 1), b = rng.NextMatrix(-1, 1);
    Matrix4x4f separate;
    MultiplyMatrices4x4(a, b, separate);
    ExpectMatrixNear(ReferenceProduct(a, b), separate, 1e-6f);
    // Aliased calls do the same arithmetic as the separate one, so they must agree to the last
    // bit. Storing a column before both operands were loaded would break this.
    Matrix4x4f aliasA = a, aliasB = b;
    MultiplyMatrices4x4(aliasA, b, aliasA);
    MultiplyMatrices4x4(a, aliasB, aliasB);
    EXPECT_EQ(0, std::memcmp(separate.m_Data, aliasA.m_Data, sizeof(separate.m_Data)));
    EXPECT_EQ(0, std::memcmp(separate.m_Data, aliasB.m_Data, sizeof(separate.m_Data)));
}

TEST(MatrixKernels, CopyAndTranspose)
{
    Lcg rng(3);
    const Matrix4x4f m = rng.NextMatrix(-1, 1);
    Matrix4x4f copy, transposed;
    CopyMatrix4x4f(m, copy);
    EXPECT_EQ(0, std::memcmp(m.m_Data, copy.m_Data, sizeof(m.m_Data)));
    TransposeMatrix4x4(m, transposed);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(m.Get(c, r), transposed.Get(r, c));
}

TEST(MatrixKernels, BatchedProductsInPlaceMatchSeparateProducts)
{
    Lcg rng(4);
    const Matrix4x4f base = rng.NextMatrix(-1, 1);
    // Counts 1, 2 and 3 exercise zero, one and two look-ahead loads.
    for (size_t count = 1; count <= 3; ++count)
    {
        std::vector<Matrix4x4f> a(count + 1), b(count);
        for (size_t i = 0; i < count; ++i)
        {
            a[i] = rng.NextMatrix(-1, 1);
            b[i] = rng.NextMatrix(-1, 1);
        }
        a[count] = kMatrix4x4Identity; // guard after the last result
        // The in-place call overwrites a, so the expected products are computed from this copy.
        const std::vector<Matrix4x4f> original = a;

        MultiplyMatrixArrayWithBase4x4(base, a.data(), b.data(), a.data(), count);
        for (size_t i = 0; i < count; ++i)
            ExpectMatrixNear(ReferenceProduct(ReferenceProduct(base, original[i]), b[i]), a[i], 1e-5f);
        EXPECT_EQ(0, std::memcmp(kMatrix4x4Identity.m_Data, a[count].m_Data, sizeof(Matrix4x4f)));

        // b stays intact for the reference products while its copy serves as both second input and
        // result.
        std::vector<Matrix4x4f> intoB = b;
        MultiplyMatrixArray4x4(original.data(), intoB.data(), intoB.data(), count);
        for (size_t i = 0; i < count; ++i)
            ExpectMatrixNear(ReferenceProduct(original[i], b[i]), intoB[i], 1e-5f);
    }
}
