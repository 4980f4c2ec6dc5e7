/*
 * Push saves its matrix in the slot below the new top and Pop uncovers it, so the first push
 * overwrites the initial identity.
 */
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/Logging/LogAssert.h"

void MatrixStack::Push(const Matrix4x4f& matrix)
{
    if (m_Depth >= kCapacity)
    {
        ErrorString("Matrix stack full depth reached");
        return;
    }
    m_Matrices[m_Depth - 1] = matrix;
    ++m_Depth;
}

void MatrixStack::Pop()
{
    if (m_Depth <= 1)
    {
        ErrorString("Matrix stack empty");
        return;
    }
    --m_Depth;
}

ScriptMatrixStacks& GetScriptMatrixStacks()
{
    static ScriptMatrixStacks s_Stacks;
    return s_Stacks;
}
