#pragma once
// A fixed stack of up to 16 matrices; a new stack holds the identity alone. Push stores the
// matrix in the top slot and deepens the stack, so the matrix pushed is the top again after the
// matching pop.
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

    // At full depth logs "Matrix stack full depth reached" and changes nothing.
    void Push(const Matrix4x4f& matrix);
    // At depth 1 logs "Matrix stack empty" and changes nothing.
    void Pop();

private:
    Matrix4x4f m_Matrices[kCapacity];
    int32_t m_Depth;
};

// The process's stacks of the immediate-mode push and pop: world, view, projection, and for each
// of the two stereo eyes its matrices of kinds 0, 1 and 4. Main thread.
struct ScriptMatrixStacks
{
    static constexpr int32_t kStereoKinds[3] = {0, 1, 4};

    MatrixStack world;
    MatrixStack view;
    MatrixStack projection;
    MatrixStack eyes[2][3];
};
ScriptMatrixStacks& GetScriptMatrixStacks();
