/*
 * Checks the pseudo-inverse against the ordinary inverse, diagonal matrices with tiny or zero
 * entries, and a rank-two matrix. Helpers convert between the padded column layout and Matrix3x3f,
 * so most tests can work with plain matrices and one element-wise comparison.
 */
#include "Runtime/Math/PseudoInverse3x3.h"
#include <gtest/gtest.h>
#include <cmath>
#include "Runtime/Math/MathTestUtilities.h"

using namespace MathTest;

namespace
{
PaddedMatrix3x3 FromMatrix(const Matrix3x3f& m, float padding = 0.0f)
{
    PaddedMatrix3x3 p;
    for (int c = 0; c < 3; ++c)
        p.columns[c] = Vector4f(m.Get(0, c), m.Get(1, c), m.Get(2, c), padding);
    return p;
}

Matrix3x3f ToMatrix(const PaddedMatrix3x3& p)
{
    Matrix3x3f m;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            m.Get(r, c) = p.columns[c][r];
    return m;
}

Matrix3x3f Diagonal(float a, float b, float c)
{
    Matrix3x3f m = kMatrix3x3Identity;
    m.Get(0, 0) = a;
    m.Get(1, 1) = b;
    m.Get(2, 2) = c;
    return m;
}

// The first operand is taken by value because the in-place multiplication overwrites it.
Matrix3x3f Product(Matrix3x3f a, const Matrix3x3f& b)
{
    a *= b;
    return a;
}

void ExpectMatrixNear(const Matrix3x3f& expected, const Matrix3x3f& actual, float tolerance)
{
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(expected.m_Data[i], actual.m_Data[i], tolerance) << "element " << i;
}

Matrix3x3f PseudoInverse(const Matrix3x3f& m)
{
    return ToMatrix(PseudoInverse3x3(FromMatrix(m)));
}
}

TEST(PseudoInverse3x3, InvertibleMatricesGiveTheInverse)
{
    Lcg rng(41);
    for (int i = 0; i < 50; ++i)
    {
        Matrix3x3f m;
        for (float& e : m.m_Data)
            e = rng.Next(-2, 2);
        if (std::fabs(m.Determinant()) < 0.2f)
            continue; // keep the condition number moderate
        Matrix3x3f inverse = m;
        ASSERT_TRUE(inverse.Invert());
        float largest = 0.0f;
        for (float e : inverse.m_Data)
            largest = std::max(largest, std::fabs(e));
        // Errors grow with the size of the inverse, so the tolerance is relative to its largest
        // element.
        ExpectMatrixNear(inverse, PseudoInverse(m), 1e-5f * largest);
    }

    // A rotation times a scale gives the inverse scale times the inverse rotation.
    Matrix3x3f rotation;
    QuaternionToMatrix3x3(rng.NextRotation(), rotation);
    Matrix3x3f inverseRotation = rotation;
    inverseRotation.Transpose();
    // Inverting a product reverses it: (R · D)⁻¹ = D⁻¹ · Rᵀ, with D⁻¹ = diag(1/2, 1/3, 2).
    ExpectMatrixNear(Product(Diagonal(0.5f, 1.0f / 3.0f, 2.0f), inverseRotation), PseudoInverse(Product(rotation, Diagonal(2, 3, 0.5f))), 1e-5f);
}

TEST(PseudoInverse3x3, MissingDirectionsMapToZero)
{
    // The middle direction has singular value 0 and must come back as 0, not as an infinite
    // reciprocal.
    ExpectMatrixNear(Diagonal(0.5f, 0, 1.0f / 3.0f), PseudoInverse(Diagonal(2, 0, 3)), 2.5e-7f);
    ExpectMatrixNear(kMatrix3x3Zero, PseudoInverse(kMatrix3x3Zero), 0.0f);

    // The singular value threshold is 1e-6.
    ExpectMatrixNear(Diagonal(1, 0, 1), PseudoInverse(Diagonal(1, 5e-7f, 1)), 1e-6f);
    ExpectMatrixNear(Diagonal(1, 0, 1), PseudoInverse(Diagonal(1, 9.9e-7f, 1)), 1e-6f);
    // Just past the threshold the value is inverted in full, 1 / 1.01e-6 ≈ 990,099, so the result
    // jumps there from 0; the tolerance is relative for that reason.
    const Matrix3x3f justAbove = PseudoInverse(Diagonal(1, 1.01e-6f, 1));
    EXPECT_NEAR(1.0f / 1.01e-6f, justAbove.Get(1, 1), 2e-6f / 1.01e-6f);
    EXPECT_NEAR(1.0f, justAbove.Get(0, 0), 1e-6f);
    EXPECT_NEAR(1.0f, justAbove.Get(2, 2), 1e-6f);
}

TEST(PseudoInverse3x3, RankTwoMatrixSatisfiesPenroseConditions)
{
    Matrix3x3f a;
    // The second column is twice the first, which leaves rank 2 and no ordinary inverse.
    a.SetBasisColumns(Vector3f(1, 2, 3), Vector3f(2, 4, 6), Vector3f(1, 0, 1));
    const Matrix3x3f p = PseudoInverse(a);
    // The two conditions checked are A·P·A = A and P·A·P = P.
    ExpectMatrixNear(a, Product(Product(a, p), a), 1e-5f * 7.0f);
    ExpectMatrixNear(p, Product(Product(p, a), p), 1e-5f);
}

TEST(PseudoInverse3x3, PaddingIsIgnoredAndWrittenAsZero)
{
    Lcg rng(42);
    Matrix3x3f m;
    QuaternionToMatrix3x3(rng.NextRotation(), m);
    const PaddedMatrix3x3 clean = PseudoInverse3x3(FromMatrix(m, 0.0f));
    // NaN spreads through arithmetic and never compares equal, so padding that leaked into any
    // result element would fail the exact comparison below.
    const PaddedMatrix3x3 noisy = PseudoInverse3x3(FromMatrix(m, std::nanf("")));
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_EQ(clean.columns[c], noisy.columns[c]);
        EXPECT_EQ(0.0f, noisy.columns[c].w);
    }
}
