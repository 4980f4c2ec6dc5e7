#pragma once
// A fixed stack of up to 16 matrices; a new stack holds the identity alone.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"

class MatrixStack
{
public:
    static constexpr int32_t kCapacity = 16;

    MatrixStack()
        : m_Depth(1)
    {
        m_Matrices[0].SetIdentity();
    }

    int32_t GetDepth() const { return m_Depth; }
    const Matrix4x4f& GetTop() const { return m_Matrices[m_Depth - 1]; }

private:
    Matrix4x4f m_Matrices[kCapacity];
    int32_t m_Depth;
};
