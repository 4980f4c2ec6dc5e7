#pragma once
// The device's single-pass stereo state in its least form: the stereo mode (0 off), the enabled
// flag that decides whether view and projection changes are copied per eye, the per-eye matrices
// by kind with a push/pop stack, and the per-eye viewports and scissor rectangles.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;

enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
};

class StereoExtension
{
public:
    static constexpr int kEyeCount = 2;
    // Matrix kinds kept per eye: 0 projection, 1 view, and the further kinds 3, 4, 5, 16, 17.
    static constexpr int kKindCount = 7;

    explicit StereoExtension(MemLabelId label);

    void Initialize(GfxDevice* device) { m_Device = device; }
    bool IsEnabled() const { return m_Enabled; }
    void SetEnabled(bool enabled) { m_Enabled = enabled; }
    int32_t GetMode() const { return m_Mode; }
    void SetMode(int32_t mode) { m_Mode = mode; }

    // Kinds outside 0, 1, 4, 5, 16, 17 are refused with a logged error.
    void SetStereoMatrix(int eye, int32_t kind, const Matrix4x4f& m);
    // Kinds outside 0, 1, 3, 4, 5, 16, 17 are refused with a logged error and leave out unchanged.
    bool GetStereoMatrix(int eye, int32_t kind, Matrix4x4f& out) const;
    // Projection x view of the eye; eye 2 stands for eye 0.
    Matrix4x4f GetViewProjectionMatrix(int eye) const;

    void SetEyeViewport(int eye, const RectInt& rect, uint32_t flags);
    RectInt GetEyeViewport(int eye) const { return m_EyeViewports[ClampEye(eye)]; }
    void SetEyeScissorRects(const RectInt& left, const RectInt& right);
    RectInt GetEyeScissorRect(int eye) const { return m_EyeScissors[ClampEye(eye)]; }

    void PushMatrices();
    // Restores the block last pushed; nothing when none was pushed.
    void PopMatrices();

private:
    struct MatrixBlock
    {
        Matrix4x4f matrices[kEyeCount][kKindCount];
    };

    static int ClampEye(int eye) { return eye == 1 ? 1 : 0; }
    static int KindSlot(int32_t kind, bool forWriting);

    GfxDevice* m_Device = nullptr;
    bool m_Enabled = false;
    int32_t m_Mode = 0;
    MatrixBlock m_Block;
    dynamic_array<MatrixBlock> m_Stack;
    RectInt m_EyeViewports[kEyeCount];
    uint32_t m_EyeViewportFlags[kEyeCount] = {0, 0};
    RectInt m_EyeScissors[kEyeCount];
};
