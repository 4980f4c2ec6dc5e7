/*
 * Builds, inverts and multiplies 3x3 matrices in place. Operations that cannot fail return the
 * matrix itself so that calls can be chained, while the inversions return a success flag.
 * Inversion is done by widening to 4x4, so its pivoting and its zero result for a singular matrix
 * come from there.
 */
#include "Runtime/Math/Matrix3x3.h"
#include <cmath>
#include <utility>
#include "Runtime/Math/Matrix4x4.h"

Matrix3x3f::Matrix3x3f(const Matrix4x4f& m)
{
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            Get(row, column) = m.Get(row, column);
}

Matrix3x3f& Matrix3x3f::SetIdentity()
{
    *this = kMatrix3x3Identity;
    return *this;
}

Matrix3x3f& Matrix3x3f::SetBasisColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z)
{
    for (int row = 0; row < 3; ++row)
    {
        Get(row, 0) = x[row];
        Get(row, 1) = y[row];
        Get(row, 2) = z[row];
    }
    return *this;
}

// The axis must have unit length, or the result also scales. For the z axis and a quarter turn, s
// = 1, c = 0 and t = 1 give column 0 = (0, 1, 0), so x turns towards y.
Matrix3x3f& Matrix3x3f::SetAxisAngle(const Vector3f& axis, float angle)
{
    const float s = std::sin(angle);
    const float c = std::cos(angle);
    const float t = 1.0f - c;
    const float x = axis.x, y = axis.y, z = axis.z;
    Get(0, 0) = c + t * x * x;
    Get(1, 0) = t * x * y + s * z;
    Get(2, 0) = t * x * z - s * y;
    Get(0, 1) = t * x * y - s * z;
    Get(1, 1) = c + t * y * y;
    Get(2, 1) = t * y * z + s * x;
    Get(0, 2) = t * x * z + s * y;
    Get(1, 2) = t * y * z - s * x;
    Get(2, 2) = c + t * z * z;
    return *this;
}

float Matrix3x3f::Determinant() const
{
    const Matrix3x3f& m = *this;
    return m.Get(0, 0) * m.Get(1, 1) * m.Get(2, 2) + m.Get(0, 1) * m.Get(1, 2) * m.Get(2, 0) + m.Get(0, 2) * m.Get(1, 0) * m.Get(2, 1) -
           m.Get(0, 2) * m.Get(1, 1) * m.Get(2, 0) - m.Get(0, 1) * m.Get(1, 0) * m.Get(2, 2) - m.Get(0, 0) * m.Get(1, 2) * m.Get(2, 1);
}

bool Matrix3x3f::Invert()
{
    Matrix4x4f m;
    m.FromMatrix3x3(*this);
    // The 4x4 inverse allows input and output to be the same matrix. On failure it has zeroed m,
    // so the zeros are copied here as well.
    const bool success = Matrix4x4f::InvertGeneral(m, m);
    *this = Matrix3x3f(m);
    return success;
}

bool Matrix3x3f::InvertTranspose()
{
    const bool success = Invert();
    // Runs after a failed inversion too, where transposing zeros changes nothing.
    Transpose();
    return success;
}

Matrix3x3f& Matrix3x3f::Transpose()
{
    // Element (r, c) is at c * 3 + r, so each swap exchanges one pair across the diagonal, here
    // (1, 0) with (0, 1).
    std::swap(m_Data[1], m_Data[3]);
    std::swap(m_Data[2], m_Data[6]);
    std::swap(m_Data[5], m_Data[7]);
    return *this;
}

Matrix3x3f& Matrix3x3f::operator*=(const Matrix3x3f& rhs)
{
    // The product is gathered apart because both operands are read until the last element; this
    // also lets rhs be this matrix.
    Matrix3x3f product;
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row)
            product.Get(row, column) = Get(row, 0) * rhs.Get(0, column) + Get(row, 1) * rhs.Get(1, column) + Get(row, 2) * rhs.Get(2, column);
    *this = product;
    return *this;
}

Vector3f Matrix3x3f::MultiplyVector3(const Vector3f& v) const
{
    return Vector3f(m_Data[0] * v.x + m_Data[3] * v.y + m_Data[6] * v.z,
                    m_Data[1] * v.x + m_Data[4] * v.y + m_Data[7] * v.z,
                    m_Data[2] * v.x + m_Data[5] * v.y + m_Data[8] * v.z);
}
