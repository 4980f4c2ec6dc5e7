#include "Runtime/Math/Matrix4x4.h"
#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MathTestUtilities.h"
#include "Runtime/Math/Quaternion.h"

using namespace MathTest;

namespace
{
Matrix4x4f MatrixFromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

bool IsAllZero(const Matrix4x4f& m)
{
    for (float e : m.m_Data)
        if (e != 0.0f)
            return false;
    return true;
}

// Normalised device depth of the eye-space point (0, 0, z).
float ProjectedDepth(const Matrix4x4f& p, float z)
{
    const float clipZ = p.Get(2, 2) * z + p.Get(2, 3);
    const float clipW = p.Get(3, 2) * z + p.Get(3, 3);
    return clipZ / clipW;
}
}

TEST(Matrix4x4Layout, ColumnMajorWithRowColumnSerializedNames)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(1, 2, 3));
    EXPECT_EQ(1.0f, m.m_Data[12]);
    EXPECT_EQ(3.0f, m.Get(2, 3));

    EXPECT_STREQ("e01", kMatrix4x4fSerializedFields[1].name);
    EXPECT_EQ(4, kMatrix4x4fSerializedFields[1].element);
    EXPECT_STREQ("e10", kMatrix4x4fSerializedFields[4].name);
    EXPECT_EQ(1, kMatrix4x4fSerializedFields[4].element);
    // Every field names its own row and column.
    for (const MatrixSerializedField& field : kMatrix4x4fSerializedFields)
    {
        const int row = field.name[1] - '0';
        const int column = field.name[2] - '0';
        EXPECT_EQ(column * 4 + row, field.element) << field.name;
    }
}

TEST(Matrix4x4InvertGeneral, SingularMatricesFailWithZeroOutput)
{
    const float zeroRow[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {1, 0, 0, 1}};
    const float equalRows[4][4] = {{1, 2, 3, 4}, {2, 1, 0, 5}, {1, 2, 3, 4}, {0, 0, 1, 1}};
    for (const auto* rows : {&zeroRow, &equalRows})
    {
        Matrix4x4f out;
        std::memset(out.m_Data, 0x7f, sizeof(out.m_Data));
        EXPECT_FALSE(Matrix4x4f::InvertGeneral(MatrixFromRows(*rows), out));
        EXPECT_TRUE(IsAllZero(out));
    }
}

TEST(Matrix4x4InvertGeneral, PivotsPermutationAndInvertsInPlace)
{
    const float permutation[4][4] = {{0, 1, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 0}, {0, 0, 1, 0}};
    const Matrix4x4f p = MatrixFromRows(permutation);
    Matrix4x4f inverse;
    ASSERT_TRUE(Matrix4x4f::InvertGeneral(p, inverse));
    Matrix4x4f transposed = p;
    transposed.Transpose();
    ExpectMatrixNear(transposed, inverse, 0.0f);

    Lcg rng(7);
    for (int i = 0; i < 20; ++i)
    {
        const Matrix4x4f m = rng.NextMatrix(-2, 2);
        Matrix4x4f inPlace = m;
        ASSERT_TRUE(Matrix4x4f::InvertGeneral(inPlace, inPlace));
        ExpectMatrixNear(kMatrix4x4Identity, ReferenceProduct(m, inPlace), 2e-3f);
    }
}

TEST(Matrix4x4InvertAffine, DeterminantThresholdAndRowThree)
{
    // det 1e-13 (det² 1e-26) fails; det 1e-12 (det² 1e-24) succeeds.
    Matrix4x4f m;
    Matrix4x4f out;
    m.SetScale(Vector3f(1e-13f, 1.0f, 1.0f));
    EXPECT_FALSE(Matrix4x4f::InvertAffine(m, out));
    EXPECT_TRUE(IsAllZero(out));
    m.SetScale(Vector3f(1e-12f, 1.0f, 1.0f));
    EXPECT_TRUE(Matrix4x4f::InvertAffine(m, out));
    EXPECT_FLOAT_EQ(1e12f, out.Get(0, 0));

    // Row 3 of the input does not matter; row 3 of the output is (0, 0, 0, 1).
    Lcg rng(11);
    Matrix4x4f trs;
    trs.SetTranslationRotationScale(Vector3f(1, -2, 3), rng.NextRotation(), Vector3f(2, 0.5f, 3));
    Matrix4x4f garbage = trs;
    garbage.Get(3, 0) = 5;
    garbage.Get(3, 1) = -1;
    garbage.Get(3, 2) = 7;
    garbage.Get(3, 3) = 9;
    ASSERT_TRUE(Matrix4x4f::InvertAffine(garbage, garbage));
    EXPECT_EQ(0.0f, garbage.Get(3, 0));
    EXPECT_EQ(0.0f, garbage.Get(3, 1));
    EXPECT_EQ(0.0f, garbage.Get(3, 2));
    EXPECT_EQ(1.0f, garbage.Get(3, 3));
    ExpectMatrixNear(kMatrix4x4Identity, ReferenceProduct(trs, garbage), 1e-5f);
}

TEST(Matrix4x4Projection, PerspectiveMapsNearAndFar)
{
    Matrix4x4f p;
    p.SetPerspective(60.0f, 1.0f, 0.3f, 1000.0f);
    EXPECT_NEAR(-1.0f, ProjectedDepth(p, -0.3f), 1e-5f);
    EXPECT_NEAR(1.0f, ProjectedDepth(p, -1000.0f), 1e-5f);
    EXPECT_NEAR(1.0f / std::tan(3.14159265f / 6.0f), p.Get(1, 1), 1e-5f);
    EXPECT_EQ(0.0f, p.Get(3, 3));

    p.SetProjectionDepthRange(1.0f, 50.0f);
    EXPECT_EQ(-1.0f, p.Get(3, 2));
    EXPECT_NEAR(-1.0f, ProjectedDepth(p, -1.0f), 1e-5f);
    EXPECT_NEAR(1.0f, ProjectedDepth(p, -50.0f), 1e-5f);
}

TEST(Matrix4x4Projection, OrthoDepthRangeStaysOrthographic)
{
    Matrix4x4f o;
    o.SetOrtho(-2, 2, -1, 1, 0.5f, 10);
    Matrix4x4f expected;
    expected.SetOrtho(-2, 2, -1, 1, 3, 30);
    o.SetProjectionDepthRange(3, 30);
    ExpectMatrixNear(expected, o, 1e-6f);
    EXPECT_NEAR(-1.0f, ProjectedDepth(o, -3.0f), 1e-6f);
}

TEST(Matrix4x4Scale, ClassifyMatrixScale)
{
    struct Case
    {
        Vector3f scale;
        MatrixScaleClass expected;
    };
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1, 0, 1), kNonUniformScaleTransform},
        {Vector3f(1.000004f, 1, 1), kNoScaleTransform},
    };
    Lcg rng(3);
    const Quaternionf rotation = rng.NextRotation();
    for (const Case& c : cases)
    {
        Matrix4x4f m;
        m.SetTranslationRotationScale(Vector3f(4, 5, 6), rotation, c.scale);
        EXPECT_EQ(c.expected, ClassifyMatrixScale(m, 1e-5f)) << c.scale.x << " " << c.scale.y << " " << c.scale.z;
    }
}

TEST(Matrix4x4Construction, TranslationRotationScaleAndInverse)
{
    Lcg rng(5);
    const Quaternionf q = rng.NextRotation();
    const Vector3f t(1, 2, 3), s(2, 3, 4);
    Matrix4x4f trs;
    trs.SetTranslationRotationScale(t, q, s);
    Matrix4x4f tm, rm, sm;
    tm.SetTranslate(t);
    QuaternionToMatrix(q, rm);
    sm.SetScale(s);
    ExpectMatrixNear(ReferenceProduct(ReferenceProduct(tm, rm), sm), trs, 1e-6f);

    Matrix4x4f tr, inverse;
    tr.SetTranslationRotation(t, q);
    inverse.SetInverseTranslationRotation(t, q);
    ExpectMatrixNear(kMatrix4x4Identity, ReferenceProduct(tr, inverse), 1e-6f);

    // Signed scale: a mirrored matrix negates the x component.
    Matrix4x4f mirrored;
    mirrored.SetTranslationRotationScale(t, q, Vector3f(2, -3, 4));
    ExpectVectorNear(Vector3f(-2, 3, 4), mirrored.ExtractSignedScale(), 1e-5f);
    EXPECT_NEAR(-24.0f, mirrored.Determinant(), 1e-4f);
}

TEST(Matrix4x4Products, InPlaceSquareAndAffineProduct)
{
    Lcg rng(9);
    Matrix4x4f m = rng.NextMatrix(-1, 1);
    const Matrix4x4f expected = ReferenceProduct(m, m);
    m.MultiplyInPlace(m);
    ExpectMatrixNear(expected, m, 1e-5f);

    Matrix4x4f a = rng.NextMatrix(-1, 1), b = rng.NextMatrix(-1, 1), out;
    a.Get(3, 0) = a.Get(3, 1) = a.Get(3, 2) = 0.0f;
    a.Get(3, 3) = 1.0f;
    b.Get(3, 0) = 3.0f; // row 3 of the inputs is ignored
    MultiplyMatrices3x4(a, b, out);
    b.Get(3, 0) = 0.0f;
    b.Get(3, 1) = b.Get(3, 2) = 0.0f;
    b.Get(3, 3) = 1.0f;
    ExpectMatrixNear(ReferenceProduct(a, b), out, 1e-5f);
}

TEST(Matrix4x4Products, TransformDirectionArrayStridedAndInPlace)
{
    Matrix4x4f m;
    m.SetTranslationRotationScale(Vector3f(10, 20, 30), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(2, 2, 2));
    Vector3f inPlace[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    TransformDirectionArray(m, inPlace, sizeof(Vector3f), inPlace, sizeof(Vector3f), 3);
    ExpectVectorNear(Vector3f(0, 0, -2), inPlace[0], 1e-5f);
    ExpectVectorNear(Vector3f(0, 2, 0), inPlace[1], 1e-5f);
    ExpectVectorNear(Vector3f(2, 0, 0), inPlace[2], 1e-5f);

    struct Padded { Vector3f v; float pad; };
    Padded src[2] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 7}};
    Vector3f dst[3] = {kVector3One, kVector3One, Vector3f(9, 9, 9)};
    TransformDirectionArray(m, src, sizeof(Padded), dst, sizeof(Vector3f), 2);
    ExpectVectorNear(Vector3f(0, 2, 0), dst[1], 1e-5f);
    EXPECT_EQ(Vector3f(9, 9, 9), dst[2]);
}

TEST(Matrix4x4ApproximatelyEqual, ToleranceAndNaN)
{
    Matrix4x4f a = kMatrix4x4Identity, b = kMatrix4x4Identity;
    b.m_Data[7] = 1e-4f;
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(a, b, 1e-4f));
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(a, b, 1e-5f));
    b.m_Data[7] = std::nanf("");
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(a, b, 1e30f));
}

TEST(Matrix3x3, InvertSingularAxisAngleAndDeterminant)
{
    Matrix3x3f singular = kMatrix3x3Identity;
    singular.Get(1, 1) = 0.0f;
    EXPECT_FALSE(singular.Invert());
    for (float e : singular.m_Data)
        EXPECT_EQ(0.0f, e);

    Matrix3x3f r;
    r.SetAxisAngle(Vector3f(0, 0, 1), 1.5707964f);
    ExpectVectorNear(Vector3f(0, 1, 0), r.MultiplyVector3(Vector3f(1, 0, 0)), 1e-6f);
    EXPECT_NEAR(1.0f, r.Determinant(), 1e-6f);

    Matrix3x3f scaled = r;
    scaled *= Matrix3x3f(Matrix4x4f().SetScale(Vector3f(2, 4, 8)));
    Matrix3x3f inverseTranspose = scaled;
    ASSERT_TRUE(inverseTranspose.InvertTranspose());
    // (M^-1)^T · M^T = I
    Matrix3x3f transposed = scaled;
    transposed.Transpose();
    Matrix3x3f product = inverseTranspose;
    product *= transposed;
    for (int i = 0; i < 9; ++i)
        EXPECT_NEAR(kMatrix3x3Identity.m_Data[i], product.m_Data[i], 1e-6f);
}
