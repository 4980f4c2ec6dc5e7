/*
 * Chooses between two given matrices, or the identity, according to which space the system and the
 * module use, and copies the choice into plain columns. No inverse is computed here: the way back
 * is right only if the caller passes two matrices that undo each other.
 */
#include "Modules/ParticleSystem/ParticleSystemSpaceConversions.h"

namespace
{
// Copies all four rows but only the first count columns; the others keep their old content.
void CopyColumns(SpaceColumns& out, const Matrix4x4f& m, int count)
{
    for (int c = 0; c < count; ++c)
        for (int r = 0; r < 4; ++r)
            out.columns[c][r] = m.Get(r, c);
}

void Identity(SpaceColumns& out, int count)
{
    for (int c = 0; c < count; ++c)
        for (int r = 0; r < 4; ++r)
            out.columns[c][r] = c == r ? 1.0f : 0.0f;
}

bool Pair(SpaceColumns& out, SpaceColumns& outBack, bool flagA, bool flagB, const Matrix4x4f& a, const Matrix4x4f& b, int count)
{
    if (flagA == flagB)
    {
        Identity(out, count);
        Identity(outBack, count);
        if (count == 4)
            out.columns[3][3] = outBack.columns[3][3] = 1.0f;
        return false;
    }
    // With only flagB set, out takes b and outBack takes a.
    CopyColumns(out, flagA ? a : b, count);
    CopyColumns(outBack, flagA ? b : a, count);
    return true;
}
}

void VectorSpaceMatrix(SpaceColumns& out, bool systemInWorld, bool moduleInWorld, const Matrix4x4f& localToWorld, const Matrix4x4f& worldToLocal,
                       const Vector3f& scale)
{
    if (systemInWorld != moduleInWorld)
    {
        if (systemInWorld)
            CopyColumns(out, localToWorld, 3);
        else
        {
            // Scaling whole columns multiplies each component of the module's vector by its scale
            // before the matrix turns it.
            CopyColumns(out, worldToLocal, 3);
            for (int c = 0; c < 3; ++c)
                for (int r = 0; r < 4; ++r)
                    out.columns[c][r] *= (&scale.x)[c];
        }
        return;
    }
    Identity(out, 3);
    if (systemInWorld)
        for (int c = 0; c < 3; ++c)
            out.columns[c][c] = (&scale.x)[c];
}

bool VectorSpaceMatrices3(SpaceColumns& out, SpaceColumns& outBack, bool flagA, bool flagB, const Matrix4x4f& a, const Matrix4x4f& b)
{
    return Pair(out, outBack, flagA, flagB, a, b, 3);
}

bool VectorSpaceMatrices4(SpaceColumns& out, SpaceColumns& outBack, bool flagA, bool flagB, const Matrix4x4f& a, const Matrix4x4f& b)
{
    return Pair(out, outBack, flagA, flagB, a, b, 4);
}
