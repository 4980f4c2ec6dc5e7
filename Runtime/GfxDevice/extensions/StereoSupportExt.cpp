/*
 * Keeps the per-eye matrices, viewports and scissor rectangles of single-pass stereo and passes
 * them to the installed backend implementation. Matrices live in two places: a table that
 * GetMatrix reads, and CPU copies of two constant blocks, block 0 for eye 2 and block 1 for eyes 0
 * and 1. Setters write the CPU copy and then upload it, so a draw can override GPU values for a
 * while and restore them from that copy. Initialize must come before the calls that use the device
 * directly. BeforeDraw and AfterDraw bracket a draw, and DrawBuffers turns it into one or two
 * backend draws according to the stereo mode.
 */
#include "Runtime/GfxDevice/extensions/StereoSupportExt.h"

#include <atomic>
#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// Shared by every instance without a backend of its own; its operations are empty, so nothing
// passes between devices through it.
DefaultGfxDeviceImpl s_DefaultImpl;
std::atomic<GfxPluginQuery> s_PluginQuery{nullptr};

// Byte offsets in a constant block; eye entries follow 64 bytes apart (16 for vectors).
constexpr uint32_t kProjectionOffset = 0;
// Each matrix kind takes 128 bytes, eye 0 first: the view of eye 1 is at 128 + 64 = 192.
constexpr uint32_t kViewOffset = 128;
constexpr uint32_t kInverseViewOffset = 256;
constexpr uint32_t kViewProjectionOffset = 384;
constexpr uint32_t kMatrix16Offset = 512;
constexpr uint32_t kMatrix17Offset = 640;
constexpr uint32_t kMatrix4Offset = 768;
constexpr uint32_t kMatrix5Offset = 896;
constexpr uint32_t kTranslationOffset = 1024;
// The last entry: two vectors of 16 bytes end at 1056 + 32 = 1088, which is kBlockSize. A new
// entry needs a larger block.
constexpr uint32_t kScaleOffsetOffset = 1056;

int32_t NameID(const char* name)
{
    return FastPropertyName(name).index;
}

// Packs the size into the high half and the name index into the low half: size 32 and index 5 give
// 0x2000000005. The index is cast to 32 bits unsigned first, so a negative one could not spread
// its sign into the size.
uint64_t ConstantBufferKey(const char* name, uint32_t size)
{
    return (uint64_t(size) << 32) | uint32_t(NameID(name));
}

Matrix4x4f Product(const Matrix4x4f& a, const Matrix4x4f& b)
{
    // Works on a copy because the multiplication overwrites its left operand.
    Matrix4x4f result = a;
    return result.MultiplyInPlace(b);
}
}

void SetGfxPluginQuery(GfxPluginQuery query)
{
    s_PluginQuery.store(query, std::memory_order_release);
}

StereoSupportExt::StereoSupportExt(MemLabelId label)
    : m_Saved(label)
    , m_Impl(&s_DefaultImpl)
{
    // Matrices read before they are set are therefore all zeros, not identity.
    std::memset(m_Blocks, 0, sizeof(m_Blocks));
    std::memset(static_cast<void*>(m_Table), 0, sizeof(m_Table));
}

// Binds the backend and the device, which must not be null, and brings the stereo state to off
// with both eyes active. A null impl leaves the current implementation in place.
void StereoSupportExt::Initialize(ISinglePassStereoImpl* impl, GfxDevice* device)
{
    if (impl != nullptr)
        m_Impl = impl;
    m_Device = device;
    // Scale in x and y, then offset in x and y. Block 0 covers the full target for both entries;
    // block 1 gives each eye half the width, with eye 1 starting at 0.5.
    const Vector4f scaleOffsets[2][2] = {{{1, 1, 0, 0}, {1, 1, 0, 0}}, {{0.5f, 1, 0, 0}, {0.5f, 1, 0.5f, 0}}};
    const char* names[2] = {"VuzadStereoGlobals", "VuzadStereoGlobals_LeftRight"};
    for (int32_t block = 0; block < 2; ++block)
    {
        // Filled in before the buffer is created, since the block is passed as its initial
        // contents. For eye 1 the float index is (1056 + 16) / 4 = 268.
        for (int eye = 0; eye < kEyeCount; ++eye)
            std::memcpy(&m_Blocks[block][(kScaleOffsetOffset + 16 * eye) / 4], &scaleOffsets[block][eye], 16);
        m_Impl->CreateEyeConstantBuffer(block, NameID(names[block]), kBlockSize, m_Blocks[block]);
    }
    // The order follows the eye numbers 0, 1 and 2: both single eyes use block 1, eye 2 uses block
    // 0.
    const int32_t globals[3] = {NameID("VuzadStereoGlobals_LeftRight"), NameID("VuzadStereoGlobals_LeftRight"), NameID("VuzadStereoGlobals")};
    m_Device->SetupStereoConstantBuffer(globals, kBlockSize);
    UploadEyeIndexBuffers();
    m_Device->SetSinglePassStereo(0);
    m_CurrentEye = 2;
    m_Device->SetStereoActiveEyes(3);
}

void StereoSupportExt::UploadEyeIndexBuffers()
{
    if (m_Impl->m_HasEyeIndexBuffersForInstancing)
    {
        const float zeros[8] = {};
        // One four-component vector per eye, holding the eye's index: zeros for the left, ones for
        // the right.
        const float leftRight[8] = {0, 0, 0, 0, 1, 1, 1, 1};
        m_Device->UpdateConstantBuffer(ConstantBufferKey("VuzadStereoEyeIndices", 32), zeros, 32);
        m_Device->UpdateConstantBuffer(ConstantBufferKey("VuzadStereoEyeIndices_LeftRight", 32), leftRight, 32);
        const int32_t indices[3] = {
            NameID("VuzadStereoEyeIndices_LeftRight"), NameID("VuzadStereoEyeIndices_LeftRight"), NameID("VuzadStereoEyeIndices")};
        m_Device->SetupStereoConstantBuffer(indices, 32);
        return;
    }
    // Without instancing buffers each eye has a small buffer of its own, with the index as an
    // integer in the first component.
    const int32_t zero[4] = {0, 0, 0, 0};
    const int32_t one[4] = {1, 0, 0, 0};
    m_Device->UpdateConstantBuffer(ConstantBufferKey("VuzadStereoEyeIndex", 16), zero, 16);
    m_Device->UpdateConstantBuffer(ConstantBufferKey("VuzadEyeIndex_Left", 16), zero, 16);
    m_Device->UpdateConstantBuffer(ConstantBufferKey("VuzadEyeIndex_Right", 16), one, 16);
    const int32_t index[3] = {NameID("VuzadEyeIndex_Left"), NameID("VuzadEyeIndex_Right"), NameID("VuzadStereoEyeIndex")};
    m_Device->SetupStereoConstantBuffer(index, 16);
}

int32_t StereoSupportExt::Mode() const
{
    // Before Initialize there is no device, and stereo counts as off.
    return m_Device != nullptr ? m_Device->GetState().stereoMode : 0;
}

int32_t StereoSupportExt::ActiveEyes() const
{
    return m_Device != nullptr ? m_Device->GetState().activeEyes : 3;
}

// Converts a projection to the device's conventions, including its current inversion state.
// Without a device the matrix comes back unchanged.
Matrix4x4f StereoSupportExt::DeviceProjection(const Matrix4x4f& projection) const
{
    Matrix4x4f device = projection;
    if (m_Device != nullptr)
        m_Device->CalculateDeviceProjectionMatrix(device, GetGraphicsCaps().projectionInDeviceRange, m_Device->GetState().invertProjection);
    return device;
}

Matrix4x4f StereoSupportExt::BlockMatrix(int32_t block, uint32_t byteOffset) const
{
    Matrix4x4f matrix;
    std::memcpy(static_cast<void*>(&matrix), &m_Blocks[block][byteOffset / 4], 64);
    return matrix;
}

void StereoSupportExt::StoreMatrix(int32_t block, uint32_t byteOffset, const Matrix4x4f& matrix)
{
    std::memcpy(&m_Blocks[block][byteOffset / 4], static_cast<const void*>(&matrix), 64);
}

// Keeps the CPU copy and the GPU value equal. AfterDraw, PopMatrices and the view-projection
// products read the CPU copy, so an upload that bypasses it must be temporary.
void StereoSupportExt::StoreAndUpload(int32_t block, uint32_t byteOffset, const Matrix4x4f& matrix)
{
    StoreMatrix(block, byteOffset, matrix);
    m_Impl->SetEyeMatrixConstant(block, byteOffset, matrix);
}

int StereoSupportExt::TableSlotOfKind(int32_t kind, bool reading)
{
    switch (kind)
    {
        case 0: return kTableProjection;
        case 1: return kTableView;
        // View-projection is derived from the other two, so it can be read but not set.
        case 3: return reading ? kTableViewProjection : -1;
        case 4: return kTable4;
        case 5: return kTable5;
        case 16: return kTable16;
        case 17: return kTable17;
        default: return -1;
    }
}

void StereoSupportExt::SetMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    const int e = EyeIndex(eye);
    const int slot = TableSlotOfKind(kind, false);
    if (slot < 0)
    {
        ErrorString("Trying to set an unsupported stereo matrix.");
        return;
    }
    m_Table[e][slot] = matrix;
    // A new projection updates its device form but not the product; a new view does update it. Set
    // the projection first, or call UpdateViewProjection afterwards.
    if (kind == kStereoMatrixProjection)
        m_Table[e][kTableDeviceProjection] = DeviceProjection(matrix);
    else if (kind == kStereoMatrixView)
        UpdateViewProjection(eye);
    // Eye 2 has already written table entry 0; the calls for eyes 0 and 1 also fill entry 1 and,
    // for a view, refresh the products in block 1. They cannot recurse further, as neither passes
    // eye 2.
    if (eye == 2 && m_MirrorToEyes)
    {
        SetMatrix(0, kind, matrix);
        SetMatrix(1, kind, matrix);
    }
}

void StereoSupportExt::SetConstantMatrix(int32_t eye, int32_t kind, const Matrix4x4f& matrix)
{
    // Eye 2 shares index 0 with eye 0 but goes to the other block. A view for eye 1 lands in block
    // 1 at 192, its inverse at 320 and the product at 448.
    const int32_t block = eye == 2 ? 0 : 1;
    const uint32_t e = uint32_t(EyeIndex(eye));
    switch (kind)
    {
        case 0: StoreAndUpload(block, kProjectionOffset + 64 * e, DeviceProjection(matrix)); break;
        case 1:
        {
            Matrix4x4f inverse;
            Matrix4x4f::InvertGeneral(matrix, inverse);
            StoreAndUpload(block, kViewOffset + 64 * e, matrix);
            StoreAndUpload(block, kInverseViewOffset + 64 * e, inverse);
            m_Impl->SetEyeMatrixConstant(block, kViewProjectionOffset + 64 * e, BlockMatrix(block, kViewProjectionOffset + 64 * e));
            UpdateViewProjection(eye);
            break;
        }
        case 16: StoreAndUpload(block, kMatrix16Offset + 64 * e, matrix); break;
        case 17: StoreAndUpload(block, kMatrix17Offset + 64 * e, matrix); break;
        case 4: StoreAndUpload(block, kMatrix4Offset + 64 * e, matrix); break;
        case 5:
        {
            StoreMatrix(block, kMatrix5Offset + 64 * e, matrix);
            // Elements 12 to 14 are the matrix's translation; it is also kept as a separate vector
            // with w = 1, so both must be updated together.
            const Vector4f translation(matrix[12], matrix[13], matrix[14], 1.0f);
            std::memcpy(&m_Blocks[block][(kTranslationOffset + 16 * e) / 4], &translation, 16);
            m_Impl->SetEyeMatrixConstant(block, kMatrix5Offset + 64 * e, matrix);
            m_Impl->SetEyeVectorConstant(block, kTranslationOffset + 16 * e, translation);
            break;
        }
        default: ErrorString("Invalid param to SetStereoMatrix()"); break;
    }
}

bool StereoSupportExt::GetMatrix(int32_t eye, int32_t kind, Matrix4x4f& out) const
{
    const int slot = TableSlotOfKind(kind, true);
    if (slot < 0)
    {
        ErrorString("Trying to get an unsupported stereo matrix.");
        return false;
    }
    // Kind 0 returns the projection as it was set, not the device form, which has its own slot.
    out = m_Table[EyeIndex(eye)][slot];
    return true;
}

// Refreshes two independent products: the table's from table matrices, the block's from block
// matrices. They can differ, because SetMatrix and SetConstantMatrix fill different inputs.
void StereoSupportExt::UpdateViewProjection(int32_t eye)
{
    const int e = EyeIndex(eye);
    m_Table[e][kTableViewProjection] = Product(m_Table[e][kTableDeviceProjection], m_Table[e][kTableView]);
    const int32_t block = eye == 2 ? 0 : 1;
    const uint32_t offset = 64 * uint32_t(e);
    StoreAndUpload(
        block, kViewProjectionOffset + offset, Product(BlockMatrix(block, kProjectionOffset + offset), BlockMatrix(block, kViewOffset + offset)));
}

void StereoSupportExt::ApplyEye(int eye)
{
    m_Impl->ApplyEyeViewport(m_Viewports[eye]);
    // The stored rectangle must not reach the backend while the device has scissoring off.
    if (m_Device != nullptr && m_Device->IsScissorEnabled())
        m_Impl->ApplyEyeScissorRect(m_Scissors[eye]);
}

void StereoSupportExt::SetEyeViewport(int32_t eye, const RectInt& rect, bool defer)
{
    m_Viewports[EyeIndex(eye)] = rect;
    // The rectangle is always stored; it takes effect at once only if this eye is the one being
    // drawn eye by eye. Otherwise ApplyEye or SetStereoMode picks it up later.
    if (!defer && Mode() == 1 && eye == m_CurrentEye)
        m_Impl->ApplyEyeViewport(rect);
}

void StereoSupportExt::SetScissorRects(const RectInt rects[2])
{
    m_Impl->EnableEyeScissor();
    m_Scissors[0] = rects[0];
    m_Scissors[1] = rects[1];
    m_Impl->ApplyEyeScissorRect(m_Scissors[EyeIndex(m_CurrentEye)]);
}

void StereoSupportExt::PushMatrices()
{
    // Saves block 1 alone: block 0 and the matrix table are not restored by PopMatrices.
    SavedBlock& saved = m_Saved.emplace_back();
    std::memcpy(saved.values, m_Blocks[1], kBlockSize);
}

void StereoSupportExt::PopMatrices()
{
    if (m_Saved.empty())
        return;
    std::memcpy(m_Blocks[1], m_Saved.back().values, kBlockSize);
    m_Saved.pop_back();
    m_Impl->UploadEyeConstantBuffer(1, m_Blocks[1]);
}

void StereoSupportExt::SetStereoMode(int32_t mode)
{
    if (mode == 0)
    {
        // Mode() still reports the old mode here, because the device state is written at the end.
        // Leaving eye-by-eye mode must put back the device's viewport in place of an eye's.
        if (Mode() == 1 && m_Device != nullptr)
            m_Impl->ApplyEyeViewport(m_Device->GetViewport());
        m_CurrentEye = 2;
    }
    else
    {
        if (mode == 1)
            m_Impl->ApplyEyeViewport(m_Viewports[0]);
        m_CurrentEye = 0;
    }
    if (m_Device != nullptr)
    {
        m_Device->m_State.stereoMode = mode;
        m_Device->m_State.stateDirty = true;
    }
}

void StereoSupportExt::UploadViewMatrices()
{
    const GfxDeviceState& state = m_Device->GetState();
    // Offsets without an eye step address entry 0, the one eye 2 uses in block 0.
    StoreAndUpload(0, kViewOffset, state.builtinMatrices[kBuiltinView]);
    StoreAndUpload(0, kInverseViewOffset, state.builtinMatrices[kBuiltinInverseView]);
    StoreAndUpload(0, kViewProjectionOffset, state.builtinMatrices[kBuiltinViewProjection]);
}

void StereoSupportExt::UploadProjectionMatrix()
{
    StoreAndUpload(0, kProjectionOffset, m_Device->GetState().builtinMatrices[kBuiltinDeviceProjection]);
}

void StereoSupportExt::UploadViewProjectionMatrix()
{
    StoreAndUpload(0, kViewProjectionOffset, m_Device->GetState().builtinMatrices[kBuiltinViewProjection]);
}

void StereoSupportExt::InvertProjection()
{
    UploadProjectionMatrix();
    UploadViewProjectionMatrix();
    if (Mode() == 0)
        return;
    for (uint32_t e = 0; e < kEyeCount; ++e)
    {
        Matrix4x4f projection = BlockMatrix(1, kProjectionOffset + 64 * e);
        // In column-major order these are the y row of columns 1 to 3, so the image flips
        // vertically; a second call restores it. Element 1, the y row of column 0, is left as it
        // is.
        for (int element : {5, 9, 13})
            projection[element] = -projection[element];
        StoreMatrix(1, kProjectionOffset + 64 * e, projection);
        StoreMatrix(1, kViewProjectionOffset + 64 * e, Product(projection, BlockMatrix(1, kViewOffset + 64 * e)));
        // The table takes over the flipped matrices too, so that later products and GetMatrix
        // agree with the block.
        m_Table[e][kTableDeviceProjection] = projection;
        m_Table[e][kTableViewProjection] = Product(projection, m_Table[e][kTableView]);
        m_Impl->SetEyeMatrixConstant(1, kProjectionOffset + 64 * e, projection);
        m_Impl->SetEyeMatrixConstant(1, kViewProjectionOffset + 64 * e, BlockMatrix(1, kViewProjectionOffset + 64 * e));
    }
}

void StereoSupportExt::BeforeDraw()
{
    const int32_t mode = Mode();
    const int32_t active = ActiveEyes();
    if (active != 3 && (mode == 2 || mode == 3))
    {
        // With the left eye alone (active 1) one plain draw is enough. With the right eye alone
        // (active 2) the draw stays instanced and the left instance is collapsed.
        m_Instanced = active != 1;
        // The inactive eye's geometry collapses.
        const uint32_t inactive = (active & 1) != 0 ? 1 : 0;
        Matrix4x4f zero;
        std::memset(static_cast<void*>(&zero), 0, sizeof(zero));
        // Uploaded without touching m_Blocks, from which AfterDraw restores the real matrices. For
        // active 2 the inactive eye is 0, so the zeros go to offsets 0 and 384.
        m_Impl->SetEyeMatrixConstant(1, kProjectionOffset + 64 * inactive, zero);
        m_Impl->SetEyeMatrixConstant(1, kViewProjectionOffset + 64 * inactive, zero);
        if (active == 2)
            ApplyEye(1);
    }
    const GfxDeviceRenderer renderer = m_Device != nullptr ? m_Device->GetRenderer() : kGfxRendererNull;
    if (mode == 1 && renderer == kGfxRendererMetal && m_CurrentEye != 2)
        m_Impl->ApplyEyeViewport(m_Viewports[m_CurrentEye]);
    m_Impl->UpdateEyeConstants(m_CurrentEye, false);
}

void StereoSupportExt::AfterDraw()
{
    const int32_t mode = Mode();
    const int32_t active = ActiveEyes();
    if (active != 3 && (mode == 2 || mode == 3))
    {
        // Must find the same eye as BeforeDraw did, so the mode and the active eyes may not change
        // between the two calls.
        const uint32_t inactive = (active & 1) != 0 ? 1 : 0;
        m_Impl->SetEyeMatrixConstant(1, kProjectionOffset + 64 * inactive, BlockMatrix(1, kProjectionOffset + 64 * inactive));
        m_Impl->SetEyeMatrixConstant(1, kViewProjectionOffset + 64 * inactive, BlockMatrix(1, kViewProjectionOffset + 64 * inactive));
        if (active == 2)
            ApplyEye(0);
    }
    m_Instanced = true;
}

void StereoSupportExt::SwitchEye()
{
    // Eye 2 also goes to 1, as if eye 0 had been current.
    m_CurrentEye = m_CurrentEye == 1 ? 0 : 1;
    ApplyEye(m_CurrentEye);
    m_Impl->UpdateEyeConstants(m_CurrentEye, true);
}

void StereoSupportExt::DrawBuffers(const StereoDrawArgs& args)
{
    const int32_t mode = Mode();
    if (mode == 0 || mode == 3)
        m_Impl->DrawBuffersInstanced(args, false);
    else if (mode == 2)
        m_Impl->DrawBuffersInstanced(args, m_Instanced);
    else if (mode == 1)
    {
        const int32_t active = ActiveEyes();
        const GfxPluginQuery query = s_PluginQuery.load(std::memory_order_acquire);
        // The plug-ins render both eyes from a single draw, so no switch of eye takes place.
        if (active == 3 && query != nullptr && query(8))
        {
            m_Impl->DrawBuffersInstanced(args, false);
            return;
        }
        // Eye 0 is bit 1 and eye 1 is bit 2, so 3 - currentBit is the other eye.
        const int32_t currentBit = m_CurrentEye == 1 ? 2 : 1;
        if ((active & currentBit) != 0)
            m_Impl->DrawBuffersInstanced(args, false);
        if ((active & (3 - currentBit)) != 0)
        {
            // The eye is not switched back: after drawing 0 then 1, the next draw goes 1 then 0,
            // which costs one switch per draw instead of two. With active 2 and eye 0 current, the
            // first draw is skipped and this one renders eye 1.
            SwitchEye();
            m_Impl->DrawBuffersInstanced(args, false);
        }
    }
}
