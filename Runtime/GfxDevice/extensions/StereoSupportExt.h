#pragma once
// Single-pass stereo state, embedded in every device: per-eye camera matrices and the two
// constant blocks that carry them to the GPU, per-eye viewports and scissor rectangles, the
// current eye, and the routing of draws by stereo mode (0 off, 1 eye by eye, 2 instanced, 3 one
// draw). Backend work goes through ISinglePassStereoImpl; until a backend installs its own, an
// implementation of empty operations serves. Only the thread that records or executes the
// device's commands uses it.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDevice;
class VertexDeclaration;
struct DrawBuffersRange;

enum StereoMatrixKind : int32_t
{
    kStereoMatrixProjection = 0,
    kStereoMatrixView = 1,
    kStereoMatrixViewProjection = 3,
};

// The arguments of a device's ranged draw.
struct StereoDrawArgs
{
    GfxBuffer* indexBuffer = nullptr;
    uint32_t indexStride = 0;
    GfxBuffer* const* vertexBuffers = nullptr;
    const uint32_t* strides = nullptr;
    int32_t streamCount = 0;
    const DrawBuffersRange* ranges = nullptr;
    int32_t rangeCount = 0;
    VertexDeclaration* declaration = nullptr;
};

class ISinglePassStereoImpl
{
public:
    virtual ~ISinglePassStereoImpl() = default;
    virtual void ApplyEyeViewport(const RectInt& rect) = 0;
    virtual void EnableEyeScissor() = 0;
    virtual void ApplyEyeScissorRect(const RectInt& rect) = 0;
    virtual void UpdateEyeConstants(int32_t eye, bool eyeConstantsOnly) = 0;
    virtual void CreateEyeConstantBuffer(int32_t block, int32_t nameID, uint32_t size, const void* data) = 0;
    virtual void UploadEyeConstantBuffer(int32_t block, const void* data) = 0;
    virtual void SetEyeMatrixConstant(int32_t block, uint32_t byteOffset, const Matrix4x4f& matrix) = 0;
    virtual void SetEyeVectorConstant(int32_t block, uint32_t byteOffset, const Vector4f& vector) = 0;
    virtual void DrawBuffersInstanced(const StereoDrawArgs& args, bool instanced) = 0;

    // Whether the implementation has eye-index buffers for instancing.
    bool m_HasEyeIndexBuffersForInstancing = false;
};

// The implementation of a device without stereo support of its own: nine empty operations.
class DefaultGfxDeviceImpl : public ISinglePassStereoImpl
{
public:
    void ApplyEyeViewport(const RectInt&) override {}
    void EnableEyeScissor() override {}
    void ApplyEyeScissorRect(const RectInt&) override {}
    void UpdateEyeConstants(int32_t, bool) override {}
    void CreateEyeConstantBuffer(int32_t, int32_t, uint32_t, const void*) override {}
    void UploadEyeConstantBuffer(int32_t, const void*) override {}
    void SetEyeMatrixConstant(int32_t, uint32_t, const Matrix4x4f&) override {}
    void SetEyeVectorConstant(int32_t, uint32_t, const Vector4f&) override {}
    void DrawBuffersInstanced(const StereoDrawArgs&, bool) override {}
};

// The answer of the installed native plug-ins to a device query (8: they render both eyes of an
// eye-by-eye draw themselves); none installed answers false.
typedef bool (*GfxPluginQuery)(int32_t query);
void SetGfxPluginQuery(GfxPluginQuery query);

class StereoSupportExt
{
public:
    static constexpr uint32_t kBlockSize = 1088;
    static constexpr int kEyeCount = 2;

    explicit StereoSupportExt(MemLabelId label);

    // Null keeps the default implementation.
    void Initialize(ISinglePassStereoImpl* impl, GfxDevice* device);

    // Kinds 0 (projection), 1 (view), 4, 5, 16 and 17; eye 2 addresses eye 0 and, with the mirror
    // flag, both eyes.
    void SetMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    // Writes the kind into the eye's constant block (block 0 for eye 2) and uploads it.
    void SetConstantMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix);
    // Kinds 0, 1, 3 (view-projection), 4, 5, 16, 17; other kinds are refused, out untouched.
    bool GetMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const;
    void UpdateViewProjection(int32_t eye);

    void SetEyeViewport(int32_t eye, const RectInt& rect, bool defer);
    RectInt GetEyeViewport(int32_t eye) const { return m_Viewports[EyeIndex(eye)]; }
    void SetScissorRects(const RectInt rects[2]);
    RectInt GetEyeScissorRect(int32_t eye) const { return m_Scissors[EyeIndex(eye)]; }

    void PushMatrices();
    // Restores block 1 from the last push; nothing without one.
    void PopMatrices();
    void SetStereoMode(int32_t mode);

    // Block 0 follows the device's own camera.
    void UploadViewMatrices();
    void UploadProjectionMatrix();
    void UploadViewProjectionMatrix();
    void InvertProjection();

    void BeforeDraw();
    void AfterDraw();
    void DrawBuffers(const StereoDrawArgs& args);
    void SwitchEye();
    int32_t GetCurrentEye() const { return m_CurrentEye; }

    bool GetMirrorToEyes() const { return m_MirrorToEyes; }
    void SetMirrorToEyes(bool mirror) { m_MirrorToEyes = mirror; }
    bool GetInstanced() const { return m_Instanced; }
    // The constant block's bytes (0: both-eyes block, 1: per-eye block).
    const float* GetBlock(int32_t block) const { return m_Blocks[block]; }

private:
    static constexpr int kFloatsPerBlock = kBlockSize / 4;
    // Table entries per eye.
    enum TableSlot
    {
        kTableDeviceProjection,
        kTableView,
        kTableViewProjection,
        kTable16,
        kTable17,
        kTable4,
        kTable5,
        kTableProjection,
        kTableSlotCount
    };
    struct SavedBlock
    {
        float values[kFloatsPerBlock];
    };

    static int EyeIndex(int32_t eye) { return eye == 1 ? 1 : 0; }
    static int TableSlotOfKind(int32_t kind, bool reading);
    int32_t Mode() const;
    int32_t ActiveEyes() const;
    Matrix4x4f DeviceProjection(const Matrix4x4f& projection) const;
    Matrix4x4f BlockMatrix(int32_t block, uint32_t byteOffset) const;
    void StoreMatrix(int32_t block, uint32_t byteOffset, const Matrix4x4f& matrix);
    void StoreAndUpload(int32_t block, uint32_t byteOffset, const Matrix4x4f& matrix);
    void ApplyEye(int eye);
    void UploadEyeIndexBuffers();

    alignas(16) float m_Blocks[2][kFloatsPerBlock];
    dynamic_array<SavedBlock> m_Saved;
    RectInt m_Viewports[kEyeCount];
    RectInt m_Scissors[kEyeCount];
    Matrix4x4f m_Table[kEyeCount][kTableSlotCount];
    int32_t m_CurrentEye = 0;
    ISinglePassStereoImpl* m_Impl;
    GfxDevice* m_Device = nullptr;
    bool m_MirrorToEyes = false;
    bool m_Instanced = true;
};
