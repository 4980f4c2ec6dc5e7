/*
 * Keeps matrices, viewports and scissor rectangles for two eyes. Matrix access by kind first turns
 * the kind into a slot of the current block and reports an error when there is none. Pushing and
 * popping copy that whole block, so viewports, scissors, mode and the enabled flag are not
 * restored by a pop.
 */
#include "Runtime/GfxDevice/StereoExtension.h"

#include "Runtime/Logging/LogAssert.h"

StereoExtension::StereoExtension(MemLabelId label)
    : m_Stack(label)
{
    for (auto& eye : m_Block.matrices)
        for (Matrix4x4f& m : eye)
            m.SetIdentity();
}

// Maps the sparse kinds to the dense slots 0 to 6, so a new kind also needs a larger kKindCount.
// Kind 3 can be read but not set, so its slot keeps the constructor's identity.
int StereoExtension::KindSlot(int32_t kind, bool forWriting)
{
    switch (kind)
    {
        case 0: return 0;
        case 1: return 1;
        case 3: return forWriting ? -1 : 2;
        case 4: return 3;
        case 5: return 4;
        case 16: return 5;
        case 17: return 6;
        default: return -1;
    }
}

void StereoExtension::SetStereoMatrix(int eye, int32_t kind, const Matrix4x4f& m)
{
    int slot = KindSlot(kind, true);
    if (slot < 0)
    {
        VZ_REPORT(kModeError, "Trying to set an unsupported stereo matrix.");
        return;
    }
    m_Block.matrices[ClampEye(eye)][slot] = m;
}

bool StereoExtension::GetStereoMatrix(int eye, int32_t kind, Matrix4x4f& out) const
{
    int slot = KindSlot(kind, false);
    if (slot < 0)
    {
        VZ_REPORT(kModeError, "Trying to get an unsupported stereo matrix.");
        return false;
    }
    out = m_Block.matrices[ClampEye(eye)][slot];
    return true;
}

Matrix4x4f StereoExtension::GetViewProjectionMatrix(int eye) const
{
    // The kind constants serve directly as slots here, which holds because kinds 0 and 1 map to
    // themselves. The product is built in a copy, so the stored projection stays as it is.
    const auto& matrices = m_Block.matrices[ClampEye(eye)];
    Matrix4x4f result = matrices[kStereoMatrixProjection];
    return result.MultiplyInPlace(matrices[kStereoMatrixView]);
}

void StereoExtension::SetEyeViewport(int eye, const RectInt& rect, uint32_t flags)
{
    m_EyeViewports[ClampEye(eye)] = rect;
    m_EyeViewportFlags[ClampEye(eye)] = flags;
}

void StereoExtension::SetEyeScissorRects(const RectInt& left, const RectInt& right)
{
    m_EyeScissors[0] = left;
    m_EyeScissors[1] = right;
}

void StereoExtension::PushMatrices()
{
    m_Stack.push_back(m_Block);
}

void StereoExtension::PopMatrices()
{
    if (m_Stack.empty())
        return;
    m_Block = m_Stack.back();
    m_Stack.pop_back();
}
