#pragma once
// 3x3 single-precision matrix for rotations and normal transforms, column-major
// (row r, column c at element c*3 + r), no translation.
#include "Runtime/Math/Vector3.h"

class Matrix4x4f;

class Matrix3x3f
{
public:
    float m_Data[9];

    Matrix3x3f() = default;
    explicit Matrix3x3f(const Matrix4x4f& m); // the upper-left 3x3

    float& Get(int row, int column) { return m_Data[column * 3 + row]; }
    float Get(int row, int column) const { return m_Data[column * 3 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    Vector3f GetColumn(int column) const { return Vector3f(m_Data[column * 3], m_Data[column * 3 + 1], m_Data[column * 3 + 2]); }

    Matrix3x3f& SetIdentity();
    // Rotation about a unit axis by angle radians (right-hand rule).
    Matrix3x3f& SetAxisAngle(const Vector3f& axis, float angle);
    Matrix3x3f& SetBasisColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z);

    float Determinant() const;
    // Both return the success flag; a singular matrix becomes all zeros.
    bool Invert();
    bool InvertTranspose();
    Matrix3x3f& Transpose();
    Matrix3x3f& operator*=(const Matrix3x3f& rhs); // this = this·rhs

    Vector3f MultiplyVector3(const Vector3f& v) const;
};

constexpr Matrix3x3f MakeIdentityMatrix3x3()
{
    Matrix3x3f m{};
    m.m_Data[0] = m.m_Data[4] = m.m_Data[8] = 1.0f;
    return m;
}

inline constexpr Matrix3x3f kMatrix3x3Identity = MakeIdentityMatrix3x3();
inline constexpr Matrix3x3f kMatrix3x3Zero{};
