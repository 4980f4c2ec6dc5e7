#pragma once
// 4x4 single-precision matrix. Column vectors (a point p maps to M·p, A·B applies B first),
// column-major storage: row r, column c is element c*4 + r; column 3 is the translation.
// Eye space is right-handed looking down -Z; projections map [near, far] to clip depth [-w, +w].
#include <cstddef>
#include <cstdint>
#include "Runtime/Math/Vector3.h"

struct Quaternionf;
class Matrix3x3f;

class Matrix4x4f
{
public:
    float m_Data[16];

    Matrix4x4f() = default;

    float& Get(int row, int column) { return m_Data[column * 4 + row]; }
    float Get(int row, int column) const { return m_Data[column * 4 + row]; }
    float& operator[](int index) { return m_Data[index]; }
    float operator[](int index) const { return m_Data[index]; }
    Vector3f GetAxisX() const { return Vector3f(m_Data[0], m_Data[1], m_Data[2]); }
    Vector3f GetAxisY() const { return Vector3f(m_Data[4], m_Data[5], m_Data[6]); }
    Vector3f GetAxisZ() const { return Vector3f(m_Data[8], m_Data[9], m_Data[10]); }
    Vector3f GetPosition() const { return Vector3f(m_Data[12], m_Data[13], m_Data[14]); }

    // Construction: each overwrites all 16 elements.
    Matrix4x4f& SetIdentity();
    Matrix4x4f& SetScale(const Vector3f& s);
    Matrix4x4f& SetTranslate(const Vector3f& t);
    Matrix4x4f& SetBasisColumns(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisRows(const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetBasisColumnsAndPosition(const Vector3f& position, const Vector3f& x, const Vector3f& y, const Vector3f& z);
    Matrix4x4f& SetTranslationRotation(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& SetTranslationRotationScale(const Vector3f& position, const Quaternionf& q, const Vector3f& scale);
    Matrix4x4f& SetInverseTranslationRotation(const Vector3f& position, const Quaternionf& q);
    Matrix4x4f& FromMatrix3x3(const Matrix3x3f& m);

    // Projections; the field of view is in degrees, the only angle in degrees in the math library.
    Matrix4x4f& SetPerspective(float fovYDegrees, float aspect, float zNear, float zFar);
    Matrix4x4f& SetPerspectiveCotan(float cotangent, float zNear, float zFar);
    Matrix4x4f& SetOrtho(float left, float right, float bottom, float top, float zNear, float zFar);
    // Replaces the depth row of an orthographic (row 3 exactly 0,0,0,1) or perspective matrix.
    Matrix4x4f& SetProjectionDepthRange(float zNear, float zFar);

    // In-place modifiers.
    Matrix4x4f& Scale(const Vector3f& s);               // this = this·diag(s, 1)
    Matrix4x4f& Translate(const Vector3f& t);           // this = this·T(t)
    Matrix4x4f& MultiplyInPlace(const Matrix4x4f& rhs); // this = this·rhs; rhs may be this matrix
    Matrix4x4f& Transpose();

    float Determinant() const; // evaluated in double precision
    Vector3f ExtractSignedScale() const;

    Vector3f MultiplyPoint3(const Vector3f& p) const;  // affine: upper 3x4 times (p, 1)
    Vector3f MultiplyVector3(const Vector3f& v) const; // upper 3x3 times v

    static bool ApproximatelyEqual(const Matrix4x4f& a, const Matrix4x4f& b, float epsilon);

    // Both write the result to out (which may be in) and return true on success; on failure out
    // becomes all zeros and the result is false.
    static bool InvertGeneral(const Matrix4x4f& in, Matrix4x4f& out);
    static bool InvertAffine(const Matrix4x4f& in, Matrix4x4f& out);
};

constexpr Matrix4x4f MakeIdentityMatrix4x4()
{
    Matrix4x4f m{};
    m.m_Data[0] = m.m_Data[5] = m.m_Data[10] = m.m_Data[15] = 1.0f;
    return m;
}

inline constexpr Matrix4x4f kMatrix4x4Identity = MakeIdentityMatrix4x4();

// Serialized form: sixteen "float" fields named "eRC" (row R, column C), written row by row;
// element is the memory index the field reads into ("e01" is element 4).
struct MatrixSerializedField
{
    const char* name;
    int element;
};
inline constexpr MatrixSerializedField kMatrix4x4fSerializedFields[16] = {
    {"e00", 0},
    {"e01", 4},
    {"e02", 8},
    {"e03", 12},
    {"e10", 1},
    {"e11", 5},
    {"e12", 9},
    {"e13", 13},
    {"e20", 2},
    {"e21", 6},
    {"e22", 10},
    {"e23", 14},
    {"e30", 3},
    {"e31", 7},
    {"e32", 11},
    {"e33", 15},
};

// The two paths of Matrix4x4f::InvertGeneral, which chooses once per process: the x86-64-v2
// baseline, and the same instructions in AVX encoding (only for processors with AVX,
// HostProcessorHasAvx). Both give the same bits; tests hold each to the scalar elimination.
bool InvertGeneralBaseline(const Matrix4x4f& in, Matrix4x4f& out);
bool InvertGeneralAvx(const Matrix4x4f& in, Matrix4x4f& out);

// out = lhs·rhs treating both as affine; row 3 of out is (0, 0, 0, 1). out must be a third matrix.
void MultiplyMatrices3x4(const Matrix4x4f& lhs, const Matrix4x4f& rhs, Matrix4x4f& out);

// Scale class of the upper 3x3: these are the scale bits of a transform type.
enum MatrixScaleClass : int32_t
{
    kNoScaleTransform = 0,
    kUniformScaleTransform = 1,
    kNonUniformScaleTransform = 2,
};
MatrixScaleClass ClassifyMatrixScale(const Matrix4x4f& m, float epsilon);

// dst = upper 3x3 of m times src for count vectors at byte strides; src and dst may be the same array.
void TransformDirectionArray(const Matrix4x4f& m, const void* src, size_t srcStride, void* dst, size_t dstStride, size_t count);
