/*
 * Tests the matrix code against independent references: the two inverses must agree bit for bit
 * with plain scalar versions written here, while projections, products and construction are held
 * to known values or a reference product within small tolerances. The helpers build matrices from
 * row tables or from random draws, run the function and its reference on the same input, compare
 * the raw float bits and then repeat the call in place. The scalar versions define the expected
 * rounding, so the order of their operations is part of the contract. Random inputs come from
 * generators with fixed seeds, and the draws within a test share one generator, so adding a draw
 * changes the matrices that follow it.
 */
#include "Runtime/Math/Matrix4x4.h"
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/MathTestUtilities.h"
#include "Runtime/Math/Quaternion.h"
#include "Platform/Host/Host.h"

using namespace MathTest;

namespace
{
// Lets a test write a matrix the way it is read on paper; Get turns the row order into
// column-major storage, so rows[0][1] lands in element 4.
Matrix4x4f MatrixFromRows(const float (&rows)[4][4])
{
    Matrix4x4f m;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.Get(r, c) = rows[r][c];
    return m;
}

// Negative zero passes as zero, while a NaN compares unequal to 0 and makes the result false.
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
    // With x = y = 0 only columns 2 and 3 contribute. A perspective row 3 of (0, 0, -1, 0) gives w
    // = -z, positive in front of the eye; an orthographic row 3 gives w = 1.
    const float clipZ = p.Get(2, 2) * z + p.Get(2, 3);
    const float clipW = p.Get(3, 2) * z + p.Get(3, 3);
    return clipZ / clipW;
}

// Scalar Gauss-Jordan elimination written out step by step: the vector code must match it bit for bit.
bool ScalarInvertGeneral(const Matrix4x4f& in, Matrix4x4f& out)
{
    // Left half is a copy of the input, right half starts as the identity and becomes the inverse.
    // Working on a copy is what allows out to be the same matrix as in.
    float storage[4][8];
    // Row exchanges swap these pointers, not the floats, so r[i] is the current row i and storage
    // order no longer matters after setup.
    float* r[4];
    for (int i = 0; i < 4; ++i)
    {
        for (int c = 0; c < 4; ++c)
        {
            storage[i][c] = in.Get(i, c);
            storage[i][4 + c] = i == c ? 1.0f : 0.0f;
        }
        r[i] = storage[i];
    }
    for (int k = 0; k < 4; ++k)
    {
        // One bubble pass from the bottom lifts the largest magnitude to row k. Magnitudes 1, 2,
        // 3, 4 end as 4, 1, 2, 3, which is not the order that one swap of the first and last rows
        // would give. The strict comparison leaves ties in place, and since comparing with NaN is
        // false, a NaN neither rises nor lets a lower row pass it.
        for (int i = 3; i > k; --i)
            if (std::fabs(r[i][k]) > std::fabs(r[i - 1][k]))
                std::swap(r[i], r[i - 1]);
        // The test is exact: -0.0 counts as zero, but a tiny or NaN pivot goes on and the function
        // still reports success.
        if (r[k][k] == 0.0f)
        {
            std::memset(out.m_Data, 0, sizeof(out.m_Data));
            return false;
        }
        for (int i = k + 1; i < 4; ++i)
        {
            // Column k below the pivot is not cleared, because nothing reads it again: later steps
            // and the back-substitution use only the upper triangle and the right half.
            const float f = r[i][k] / r[k][k];
            // In the right half a zero in the pivot row skips the subtraction, except at step 2.
            // This shows in the bits: subtracting f * 0 yields NaN when f is infinite or NaN, and
            // -0.0 - (-0.0) turns a negative zero positive.
            for (int c = k + 1; c < 8; ++c)
                if (c < 4 || k == 2 || r[k][c] != 0.0f)
                    r[i][c] -= f * r[k][c];
        }
    }
    // Back-substitution for one column of the inverse, from row 3 upward, since each row needs the
    // finished values below it. Both the order of the subtractions and the multiplication by a
    // reciprocal, which can round differently from a division, fix the last bits.
    for (int c = 4; c < 8; ++c)
    {
        r[3][c] *= 1.0f / r[3][3];
        r[2][c] = (r[2][c] - r[3][c] * r[2][3]) * (1.0f / r[2][2]);
        r[1][c] -= r[3][c] * r[1][3];
        r[0][c] -= r[3][c] * r[0][3];
        r[1][c] = (r[1][c] - r[2][c] * r[1][2]) * (1.0f / r[1][1]);
        r[0][c] -= r[2][c] * r[0][2];
        r[0][c] = (r[0][c] - r[1][c] * r[0][1]) * (1.0f / r[0][0]);
    }
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out.Get(i, j) = r[i][4 + j];
    return true;
}

// Scalar affine inverse: cofactor rows over the determinant, then the translation.
bool ScalarInvertAffine(const Matrix4x4f& in, Matrix4x4f& out)
{
    // These are copies taken before out is cleared, so in and out may be the same matrix. Row 3 of
    // the input is never read.
    const Vector3f c0 = in.GetAxisX(), c1 = in.GetAxisY(), c2 = in.GetAxisZ(), t = in.GetPosition();
    const Vector3f c1xc2 = Cross(c1, c2);
    const float det = Dot(c0, c1xc2);
    // Clearing first covers two needs: the failure result is already in place, and on success the
    // first three elements of row 3 stay 0.
    std::memset(out.m_Data, 0, sizeof(out.m_Data));
    // The product is rounded as a float and only then widened, so the limit lies near |det| =
    // 3.16e-13. A NaN determinant fails the comparison and continues to a true result.
    if (static_cast<double>(det * det) < 1e-25)
        return false;
    const float invDet = 1.0f / det;
    // Each row is perpendicular to the two columns it must cancel. For columns (2,0,0), (0,4,0),
    // (0,0,5) the first cross product is (20,0,0) and det is 40, so row 0 becomes (0.5, 0, 0).
    const Vector3f rows[3] = {c1xc2 * invDet, Cross(c2, c0) * invDet, Cross(c0, c1) * invDet};
    for (int r = 0; r < 3; ++r)
    {
        for (int c = 0; c < 3; ++c)
            out.Get(r, c) = rows[r][c];
        // The inverse translation is minus the inverted 3x3 times t: with row (0.5, 0, 0) and t =
        // (6, 0, 0) it is -3.
        out.Get(r, 3) = -Dot(rows[r], t);
    }
    out.Get(3, 3) = 1.0f;
    return true;
}

// Same bits, or both not a number (which NaN comes out is not part of the result).
void ExpectSameInverse(bool (*invert)(const Matrix4x4f&, Matrix4x4f&), bool (*reference)(const Matrix4x4f&, Matrix4x4f&), const Matrix4x4f& m,
                       const char* what)
{
    Matrix4x4f expected, actual;
    // Bytes of 0x7f make every element a huge finite float, about 3.4e38, so an element the
    // function leaves unwritten shows up as a mismatch.
    std::memset(actual.m_Data, 0x7f, sizeof(actual.m_Data));
    const bool expectedResult = reference(m, expected);
    // A failed ASSERT returns from this helper only; the calling test carries on with its next
    // matrix.
    ASSERT_EQ(expectedResult, invert(m, actual)) << what;
    for (int i = 0; i < 16; ++i)
    {
        // Comparing as integers tells -0.0 from 0.0, which a float comparison would treat as
        // equal.
        uint32_t e, a;
        std::memcpy(&e, &expected.m_Data[i], 4);
        std::memcpy(&a, &actual.m_Data[i], 4);
        if (!(std::isnan(expected.m_Data[i]) && std::isnan(actual.m_Data[i])))
        {
            ASSERT_EQ(e, a) << what << ", element " << i << ": " << expected.m_Data[i] << " vs " << actual.m_Data[i];
        }
    }
    // In place gives the same matrix.
    Matrix4x4f inPlace = m;
    ASSERT_EQ(expectedResult, invert(inPlace, inPlace)) << what;
    // Stricter than the loop above: both calls use the same function, so even the bits of a NaN
    // have to agree.
    ASSERT_EQ(0, std::memcmp(actual.m_Data, inPlace.m_Data, sizeof(inPlace.m_Data))) << what;
}

// The general inverse as called, and each of the paths it chooses from that this processor runs.
std::vector<std::pair<const char*, bool (*)(const Matrix4x4f&, Matrix4x4f&)>> GeneralInversePaths()
{
    std::vector<std::pair<const char*, bool (*)(const Matrix4x4f&, Matrix4x4f&)>> paths = {
        {"InvertGeneral", Matrix4x4f::InvertGeneral},
        {"baseline", InvertGeneralBaseline},
    };
    // Calling the AVX path on a processor without AVX would stop the test program with an illegal
    // instruction, so it joins the list only after this check.
    if (HostProcessorHasAvx())
        paths.push_back({"AVX", InvertGeneralAvx});
    return paths;
}

void ExpectSameGeneralInverse(const Matrix4x4f& m, const char* what)
{
    // Built on the first call and reused, so the processor is queried once for the thousands of
    // matrices that follow.
    static const auto paths = GeneralInversePaths();
    for (const auto& [name, invert] : paths)
        ExpectSameInverse(invert, ScalarInvertGeneral, m, (std::string(what) + " (" + name + ")").c_str());
}

// Matrices whose elements are drawn from `values`: small sets give ties between pivot candidates,
// exact zeros, signed zeros and singular matrices.
Matrix4x4f MatrixFromValues(Lcg& rng, const std::vector<float>& values)
{
    Matrix4x4f m;
    // The bound lies just under the count, so truncation cannot produce an index past the end:
    // five values give a bound of 4.999 and indices 0 to 4.
    for (float& e : m.m_Data)
        e = values[static_cast<size_t>(rng.Next(0, static_cast<float>(values.size()) - 0.001f))];
    return m;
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
        // Relies on one-digit indices: "e21" gives row 2 and column 1, hence element 1 * 4 + 2 =
        // 6.
        const int row = field.name[1] - '0';
        const int column = field.name[2] - '0';
        EXPECT_EQ(column * 4 + row, field.element) << field.name;
    }
}

TEST(Matrix4x4InvertGeneral, SingularMatricesFailWithZeroOutput)
{
    // Failure needs a pivot of exactly zero, so the values are chosen to cancel without rounding.
    // In the second matrix the equal rows are both reduced with factor 0.5, stay identical, and
    // then subtract to zeros.
    const float zeroRow[4][4] = {{1, 2, 3, 4}, {0, 0, 0, 0}, {5, 6, 7, 8}, {1, 0, 0, 1}};
    const float equalRows[4][4] = {{1, 2, 3, 4}, {2, 1, 0, 5}, {1, 2, 3, 4}, {0, 0, 1, 1}};
    for (const auto* rows : {&zeroRow, &equalRows})
    {
        Matrix4x4f out;
        // Starts out nonzero, so the zeros checked below must have been written by the failing
        // call.
        std::memset(out.m_Data, 0x7f, sizeof(out.m_Data));
        EXPECT_FALSE(Matrix4x4f::InvertGeneral(MatrixFromRows(*rows), out));
        EXPECT_TRUE(IsAllZero(out));
    }
}

TEST(Matrix4x4InvertGeneral, PivotsPermutationAndInvertsInPlace)
{
    // Element (0, 0) is zero, so elimination without row exchanges would fail at once. The inverse
    // of a permutation is its transpose, and no step rounds, hence the tolerance of 0.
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
        // The tolerance is wide because a random matrix may lie close to singular, which magnifies
        // rounding in the inverse.
        ExpectMatrixNear(kMatrix4x4Identity, ReferenceProduct(m, inPlace), 2e-3f);
    }
}

TEST(Matrix4x4InvertGeneral, MatchesScalarEliminationBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        std::vector<float> values; // empty: uniform in [-2, 2]
        int count;
    };
    // Each set aims at a different hazard: ties and exact cancellation, the sign of zero, overflow
    // and underflow (the reciprocal of 1e-40f is infinite), and the spread of infinities and NaN
    // through skipped or executed subtractions.
    const Case cases[] = {
        {"dense", {}, 3000},
        {"small integers", {-2, -1, 0, 1, 2}, 6000},
        {"signed zeros", {-0.0f, 0.0f, 1, -1, 0.5f}, 4000},
        {"wide range", {1e-30f, -3e-20f, 1e-40f, 7, 1e30f, -2e35f, 0}, 3000},
        {"special values", {inf, -inf, nan, 1, 0, -2}, 2000},
    };
    Lcg rng(21);
    for (const Case& c : cases)
        for (int i = 0; i < c.count; ++i)
            ExpectSameGeneralInverse(c.values.empty() ? rng.NextMatrix(-2, 2) : MatrixFromValues(rng, c.values), c.name);

    // Every row order of a scaled permutation matrix.
    int order[4] = {0, 1, 2, 3};
    // next_permutation visits all 24 orders only because the array starts sorted.
    do
    {
        // The braces matter: they zero the elements, which a plain declaration would leave
        // uninitialised. The loop then sets one element per row, 1, -2, 3 and -4.
        Matrix4x4f p{};
        for (int i = 0; i < 4; ++i)
            p.Get(i, order[i]) = static_cast<float>(i + 1) * (i % 2 ? -1.0f : 1.0f);
        ExpectSameGeneralInverse(p, "permutation");
    } while (std::next_permutation(order, order + 4));

    // Transforms and projections.
    for (int i = 0; i < 300; ++i)
    {
        Matrix4x4f trs, projection;
        // C++ does not fix the order in which these arguments are evaluated, so compilers may draw
        // different matrices from one seed. The check is unaffected, as both functions receive the
        // same matrix.
        trs.SetTranslationRotationScale(rng.NextVector(-100, 100), rng.NextRotation(), rng.NextVector(0.01f, 10));
        ExpectSameGeneralInverse(trs, "affine");
        projection.SetPerspective(rng.Next(10, 120), rng.Next(0.5f, 2), rng.Next(0.01f, 1), rng.Next(10, 5000));
        ExpectSameGeneralInverse(projection, "perspective");
        projection.MultiplyInPlace(trs);
        ExpectSameGeneralInverse(projection, "view projection");
        // Opposite bounds come from ranges that do not overlap, which keeps the width, height and
        // depth away from zero.
        projection.SetOrtho(rng.Next(-10, -1), rng.Next(1, 10), rng.Next(-10, -1), rng.Next(1, 10), rng.Next(-1, 1), rng.Next(2, 100));
        ExpectSameGeneralInverse(projection, "orthographic");
    }
}

// Every order of the pivot candidates of columns 0 and 1, ties included (magnitudes 1, 2, 3 of
// either sign): the row exchanges and the pivot's sign must be those of the scalar elimination.
// Column 1 is reached unchanged when row 0 leads column 0 and the other rows hold 0 there.
TEST(Matrix4x4InvertGeneral, EveryCandidateOrderMatchesScalarElimination)
{
    const float values[6] = {1, -1, 2, -2, 3, -3};
    Lcg rng(5);
    for (int pattern = 0; pattern < 6 * 6 * 6 * 6; ++pattern)
    {
        Matrix4x4f column0 = rng.NextMatrix(-1, 1), column1 = rng.NextMatrix(-1, 1);
        // The pattern is read as four base-6 digits, one per row. Pattern 8 is 2 + 1 * 6, so the
        // rows get 2, -1, 1, 1.
        for (int row = 0, rest = pattern; row < 4; ++row, rest /= 6)
        {
            column0.Get(row, 0) = values[rest % 6];
            column1.Get(row, 0) = row == 0 ? 4.0f : 0.0f;
            // Row 0 also receives a value but does not compete for the column 1 pivot, so each
            // arrangement of the other three rows occurs six times with different upper rows.
            column1.Get(row, 1) = values[rest % 6];
        }
        ExpectSameGeneralInverse(column0, "column 0 candidates");
        ExpectSameGeneralInverse(column1, "column 1 candidates");
    }
}

// Hand-built pivot situations: ties at every step, an exactly zero pivot at each of the four
// steps, signed zeros, a column-0 pivot carried up from the last row, and non-finite pivots.
TEST(Matrix4x4InvertGeneral, PivotCasesMatchScalarEliminationBitForBit)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float rows[4][4];
        // The expected return value, not a statement about the mathematics: the NaN and infinity
        // cases are true because none of their pivots equals zero.
        bool invertible;
    };
    // The singular cases use small integers that cancel exactly. In the one for column 1, that
    // column is twice column 0, so eliminating column 0 leaves only zeros; in the one for column
    // 3, the last row is the sum of the other three.
    const Case cases[] = {
        // Equal magnitudes meet in the comparisons of columns 0, 1 and 2; the results round, so
        // another pivot order would change them.
        {"equal magnitudes in every pivot column", {{7, 7, -1, 5}, {3, -3, 5, 5}, {-1, -3, 1, 0.7f}, {-1, -3, 1, -0.3f}}, true},
        {"zero pivot in column 0", {{0, 1, 2, 3}, {0, 4, 5, 6}, {-0.0f, 7, 8, 10}, {0, 1, 0, 1}}, false},
        {"zero pivot in column 1", {{4, 8, 1, 0}, {2, 4, 0, 1}, {1, 2, 3, 1}, {-1, -2, 1, 5}}, false},
        {"zero pivot in column 2", {{4, 0, 8, 1}, {0, 2, 2, 0}, {2, 1, 5, 3}, {1, 1, 3, 7}}, false},
        {"zero pivot in column 3", {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 1, 3}}, false},
        {"signed zeros", {{1, -0.0f, -0.0f, -0.0f}, {-0.0f, -1, -0.0f, 0}, {0, -0.0f, 2, -0.0f}, {-0.0f, 0, -0.0f, -2}}, true},
        {"pivot carried up from the last row", {{1, 2, 0, 1}, {2, 0, 1, 0}, {3, 1, 4, 1}, {-4, 1, 0, 2}}, true},
        {"not a number in the pivot column", {{1e-30f, 1, 0, 0}, {nan, 0, 1, 0}, {1e30f, 0, 0, 1}, {0, 1, 1, 1}}, true},
        {"infinite pivot", {{inf, 1, 0, 0}, {1, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}, true},
    };
    for (const Case& c : cases)
    {
        const Matrix4x4f m = MatrixFromRows(c.rows);
        Matrix4x4f out;
        // Checked against the table as well as the reference, so a mistake shared by the scalar
        // and vector code would still be noticed.
        EXPECT_EQ(c.invertible, Matrix4x4f::InvertGeneral(m, out)) << c.name;
        ExpectSameGeneralInverse(m, c.name);
    }
}

TEST(Matrix4x4InvertAffine, MatchesScalarReferenceBitForBit)
{
    Lcg rng(23);
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    for (int i = 0; i < 2000; ++i)
    {
        Matrix4x4f m;
        // Scales run from -4 to 4, which brings in mirrored matrices and determinants of both
        // signs.
        m.SetTranslationRotationScale(rng.NextVector(-100, 100), rng.NextRotation(), rng.NextVector(-4, 4));
        m.Get(3, i % 4) = rng.Next(-3, 3); // row 3 is ignored
        ExpectSameInverse(Matrix4x4f::InvertAffine, ScalarInvertAffine, m, "transform");
        ExpectSameInverse(Matrix4x4f::InvertAffine, ScalarInvertAffine, rng.NextMatrix(-2, 2), "dense");
        ExpectSameInverse(Matrix4x4f::InvertAffine, ScalarInvertAffine, MatrixFromValues(rng, {-0.0f, 0.0f, 1, -1, 2}), "small integers");
        ExpectSameInverse(Matrix4x4f::InvertAffine, ScalarInvertAffine, MatrixFromValues(rng, {inf, nan, 1, 0, -2}), "special values");
        // Determinants around the failure threshold (det² = 1e-25).
        m.SetScale(Vector3f(rng.Next(1e-13f, 1e-12f), rng.Next(0.5f, 1), 1));
        // The determinant here runs from about 5e-14 to 1e-12, on both sides of the limit near
        // 3.16e-13, so both outcomes must agree with the reference.
        ExpectSameInverse(Matrix4x4f::InvertAffine, ScalarInvertAffine, m, "threshold");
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
    // A separate copy is spoiled and inverted, so trs keeps its proper row 3 for the product check
    // at the end.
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
    // The eye looks down -Z, so the near plane lies at z = -0.3, not at 0.3.
    EXPECT_NEAR(-1.0f, ProjectedDepth(p, -0.3f), 1e-5f);
    EXPECT_NEAR(1.0f, ProjectedDepth(p, -1000.0f), 1e-5f);
    // The vertical scale is the cotangent of half the field of view: 60 degrees gives 1 / tan(30
    // degrees), about 1.732.
    EXPECT_NEAR(1.0f / std::tan(3.14159265f / 6.0f), p.Get(1, 1), 1e-5f);
    EXPECT_EQ(0.0f, p.Get(3, 3));

    p.SetProjectionDepthRange(1.0f, 50.0f);
    // Changing the depth range must leave row 3 alone, or the division by w = -z would be lost.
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
    // The replaced range must give the same matrix as building it with 3 and 30 directly, so any
    // change to x, y or row 3 fails too.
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
    // The last scale differs from 1 by 4e-6, or about 8e-6 when squared, so it stays within the
    // 1e-5 tolerance either way. A zero scale on one axis counts as non-uniform.
    const Case cases[] = {
        {Vector3f(1, 1, 1), kNoScaleTransform},
        {Vector3f(2, 2, 2), kUniformScaleTransform},
        {Vector3f(1, 2, 1), kNonUniformScaleTransform},
        {Vector3f(1, 0, 1), kNonUniformScaleTransform},
        {Vector3f(1.000004f, 1, 1), kNoScaleTransform},
    };
    Lcg rng(3);
    // With a rotation applied the scale no longer sits on the diagonal, so the class has to come
    // from the axes as a whole.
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
    // Fixes the order of composition: scale acts first, then rotation, then translation.
    ExpectMatrixNear(ReferenceProduct(ReferenceProduct(tm, rm), sm), trs, 1e-6f);

    Matrix4x4f tr, inverse;
    tr.SetTranslationRotation(t, q);
    inverse.SetInverseTranslationRotation(t, q);
    ExpectMatrixNear(kMatrix4x4Identity, ReferenceProduct(tr, inverse), 1e-6f);

    // Signed scale: a mirrored matrix negates the x component.
    Matrix4x4f mirrored;
    mirrored.SetTranslationRotationScale(t, q, Vector3f(2, -3, 4));
    // Y was mirrored, yet x comes back negative: a matrix shows only that an odd number of axes is
    // flipped, not which one, so the sign goes to x by convention.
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
    // The reference multiplies full 4x4 matrices, so a needs a true affine row 3 for the two
    // results to be comparable.
    a.Get(3, 0) = a.Get(3, 1) = a.Get(3, 2) = 0.0f;
    a.Get(3, 3) = 1.0f;
    b.Get(3, 0) = 3.0f; // row 3 of the inputs is ignored
    MultiplyMatrices3x4(a, b, out);
    // Row 3 of b is repaired only after the call, so the product was computed with the stray
    // values present and the reference without them.
    b.Get(3, 0) = 0.0f;
    b.Get(3, 1) = b.Get(3, 2) = 0.0f;
    b.Get(3, 3) = 1.0f;
    ExpectMatrixNear(ReferenceProduct(a, b), out, 1e-5f);
}

TEST(Matrix4x4Products, TransformDirectionArrayStridedAndInPlace)
{
    Matrix4x4f m;
    // A quarter turn about Y with scale 2 sends X to -2Z and Z to 2X. The large translation would
    // be obvious in the results if directions picked it up.
    m.SetTranslationRotationScale(Vector3f(10, 20, 30), EulerToQuaternion(Vector3f(0, 1.5707964f, 0)), Vector3f(2, 2, 2));
    Vector3f inPlace[3] = {Vector3f(1, 0, 0), Vector3f(0, 1, 0), Vector3f(0, 0, 1)};
    TransformDirectionArray(m, inPlace, sizeof(Vector3f), inPlace, sizeof(Vector3f), 3);
    ExpectVectorNear(Vector3f(0, 0, -2), inPlace[0], 1e-5f);
    ExpectVectorNear(Vector3f(0, 2, 0), inPlace[1], 1e-5f);
    ExpectVectorNear(Vector3f(2, 0, 0), inPlace[2], 1e-5f);

    struct Padded
    {
        Vector3f v;
        float pad;
    };
    // The 7 in the padding would turn up in the second result if the source stride were ignored.
    Padded src[2] = {{Vector3f(1, 0, 0), 7}, {Vector3f(0, 1, 0), 7}};
    Vector3f dst[3] = {kVector3One, kVector3One, Vector3f(9, 9, 9)};
    TransformDirectionArray(m, src, sizeof(Padded), dst, sizeof(Vector3f), 2);
    ExpectVectorNear(Vector3f(0, 2, 0), dst[1], 1e-5f);
    // The element past the count keeps its marker value, which shows that the call stops after two
    // vectors.
    EXPECT_EQ(Vector3f(9, 9, 9), dst[2]);
}

TEST(Matrix4x4ApproximatelyEqual, ToleranceAndNaN)
{
    Matrix4x4f a = kMatrix4x4Identity, b = kMatrix4x4Identity;
    // Element 7 is row 3, column 1, so the comparison has to cover the bottom row. The difference
    // equals the first tolerance exactly, making that limit inclusive.
    b.m_Data[7] = 1e-4f;
    EXPECT_TRUE(Matrix4x4f::ApproximatelyEqual(a, b, 1e-4f));
    EXPECT_FALSE(Matrix4x4f::ApproximatelyEqual(a, b, 1e-5f));
    b.m_Data[7] = std::nanf("");
    // Comparisons with NaN are false, so the matrices must count as different however large the
    // tolerance is.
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
    // The unequal scale gives the next check its force: for a pure rotation the inverse transpose
    // is the matrix itself, and doing nothing would pass.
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
