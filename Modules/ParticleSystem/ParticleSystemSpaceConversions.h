#pragma once
// The matrices that carry a module's vectors (forces, velocity limits, velocities), given in the
// module's own space (local or world), into the space the system simulates in, and back.
// Matrices are column-major; a result is three or four columns of four floats.
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"

struct SpaceColumns
{
    float columns[4][4];
};

// The 3x3 part (fourth component of each column carried along) converting a module vector into
// simulation space: spaces differ with the system in world: localToWorld; spaces differ with the
// system local: worldToLocal with column i times scale[i]; both world: diag(scale); both local:
// the identity. Only columns 0 to 2 are written.
void VectorSpaceMatrix(SpaceColumns& out, bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal,
                       const Vector3f& scale);

// When exactly one flag is set: out gets the 3x3 columns of the matrix of the set flag (a when
// flagA, else b), outBack those of the other, and the answer is true. Otherwise both are the
// identity and the answer is false.
bool VectorSpaceMatrices3(SpaceColumns& out, SpaceColumns& outBack, bool flagA, bool flagB, const Matrix4x4f& a, const Matrix4x4f& b);
// The same with all four columns (translation included; zero translation for the identity).
bool VectorSpaceMatrices4(SpaceColumns& out, SpaceColumns& outBack, bool flagA, bool flagB, const Matrix4x4f& a, const Matrix4x4f& b);

// columns · v with the first three columns.
inline Vector3f TransformBySpaceColumns(const SpaceColumns& m, const Vector3f& v)
{
    return Vector3f(m.columns[0][0] * v.x + m.columns[1][0] * v.y + m.columns[2][0] * v.z,
                    m.columns[0][1] * v.x + m.columns[1][1] * v.y + m.columns[2][1] * v.z,
                    m.columns[0][2] * v.x + m.columns[1][2] * v.y + m.columns[2][2] * v.z);
}
