/*
 * Exercises the stereo support of a graphics device through a device that is also its own stereo
 * implementation. Calls such as setting an eye's matrix, viewport, mode or active-eye mask enter
 * through the device, pass through the stereo support and come back as implementation calls, which
 * are logged as text in order. Tests compare that log with exact lists and read the stored
 * constant blocks by byte offset, block 0 for both eyes together and block 1 for the left/right
 * pair. The log also holds the calls made during construction, so tests that compare a later step
 * clear it first.
 */
#include "Runtime/GfxDevice/extensions/StereoSupportExt.h"
#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// A device whose stereo implementation records every operation; its ranged draw goes through the
// stereo support as the backends' do.
class StereoRecordingDevice : public ObservingGfxDevice, public ISinglePassStereoImpl
{
public:
    // Initialize calls back into this object while it is still being constructed. That works
    // because the bases are complete by now and virtual calls already reach the overrides of this
    // class, so the buffer creation is logged too; the initialization test depends on that.
    StereoRecordingDevice() { GetStereoSupport().Initialize(this, this); }

    // Logs the third entry of the name list, turned back into text, so the expected lists can tell
    // the block buffer from the eye-index buffer.
    void SetupStereoConstantBuffer(const int32_t* names, uint32_t size) override { Log("SetupStereoConstantBuffer", Name(names[2]), size); }
    void DrawBuffersStereoAware(GfxBuffer* indexBuffer, uint32_t indexStride, GfxBuffer* const* vertexBuffers, const uint32_t* strides,
                                int32_t streamCount, const DrawBuffersRange* ranges, int32_t rangeCount, VertexDeclaration* declaration) override
    {
        StereoSupportExt& stereo = GetStereoSupport();
        // Keep these three calls in this order: the work done around the draw, such as blanking
        // one eye's matrices and restoring them, has to land on either side of the logged draw.
        stereo.BeforeDraw();
        stereo.DrawBuffers({indexBuffer, indexStride, vertexBuffers, strides, streamCount, ranges, rangeCount, declaration});
        stereo.AfterDraw();
    }

    // The implementation.
    void ApplyEyeViewport(const RectInt& rect) override { Log("ApplyEyeViewport", rect.x, rect.y, rect.width, rect.height); }
    void ApplyEyeScissorRect(const RectInt& rect) override { Log("ApplyEyeScissorRect", rect.x, rect.y, rect.width, rect.height); }
    void UpdateEyeConstants(int32_t eye, bool constantsOnly) override { Log("UpdateEyeConstants", eye, constantsOnly); }
    void EnableEyeScissor() override { Log("EnableEyeScissor"); }
    void CreateEyeConstantBuffer(int32_t block, int32_t nameID, uint32_t size, const void*) override
    {
        Log("CreateEyeConstantBuffer", block, Name(nameID), size);
    }
    void UploadEyeConstantBuffer(int32_t block, const void*) override { Log("UploadEyeConstantBuffer", block); }
    void SetEyeMatrixConstant(int32_t block, uint32_t offset, const Matrix4x4f& m) override
    {
        // Looks at the diagonal and the x translation only, which is enough to tell a blank matrix
        // from the ones used here. An identity matrix logs an empty last argument, as in
        // "SetEyeMatrixConstant(1, 64, )", a blank one logs "zero".
        const bool zero = m[0] == 0 && m[5] == 0 && m[10] == 0 && m[15] == 0 && m[12] == 0;
        Log("SetEyeMatrixConstant", block, offset, zero ? "zero" : "");
    }
    // The vector's value is left out of the log; tests read it from the stored block instead.
    void SetEyeVectorConstant(int32_t block, uint32_t offset, const Vector4f&) override { Log("SetEyeVectorConstant", block, offset); }
    void DrawBuffersInstanced(const StereoDrawArgs&, bool instanced) override { Log("DrawBuffersInstanced", instanced); }

    static std::string Name(int32_t id)
    {
        FastPropertyName name;
        name.index = id;
        return name.GetName();
    }
    const StereoSupportExt& Stereo() const { return GetStereoExtension(); }
    // Returns the matching calls in the order they were made, so a comparison with a list also
    // checks their sequence. It matches by prefix: a name that begins another call's name would
    // collect both.
    std::vector<std::string> CallsNamed(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const std::string& call : m_Calls)
            if (call.compare(0, prefix.size(), prefix) == 0)
                found.push_back(call);
        return found;
    }
};

// The complement of CallsNamed: it drops the calls with the prefix and keeps the order of the
// rest.
std::vector<std::string> Without(const std::vector<std::string>& calls, const std::string& prefix)
{
    std::vector<std::string> kept;
    for (const std::string& call : calls)
        if (call.compare(0, prefix.size(), prefix) != 0)
            kept.push_back(call);
    return kept;
}

// Offsets are in bytes, as in the logged uploads, while the block pointer steps over 4-byte
// elements. Offset 1056 is therefore element 264, and 16 bytes fill the four components.
Vector4f BlockVector(const StereoSupportExt& stereo, int32_t block, uint32_t offset)
{
    Vector4f v;
    std::memcpy(&v, stereo.GetBlock(block) + offset / 4, 16);
    return v;
}

Matrix4x4f BlockMatrix(const StereoSupportExt& stereo, int32_t block, uint32_t offset)
{
    Matrix4x4f m;
    // The cast to void* marks the raw overwrite of a class object as intended; 64 bytes are the
    // sixteen floats of the matrix.
    std::memcpy(static_cast<void*>(&m), stereo.GetBlock(block) + offset / 4, 64);
    return m;
}

// The translation ends up in elements 12, 13 and 14, which is where the tests look for it:
// Translation(1, 2, 3) has 3 at [14].
Matrix4x4f Translation(float x, float y, float z)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, y, z));
    return m;
}

// Compares exactly, without a tolerance, so expected values should be ones that floats represent
// exactly, such as 0.5.
void ExpectVector(const Vector4f& expected, const Vector4f& v)
{
    EXPECT_EQ(expected.x, v.x);
    EXPECT_EQ(expected.y, v.y);
    EXPECT_EQ(expected.z, v.z);
    EXPECT_EQ(expected.w, v.w);
}

// Null buffers are enough because the implementation logs the draw without touching its arguments.
// One range of three vertices makes it a single request, so more than one logged draw comes from
// the stereo support.
void DrawOnce(GfxDevice& device)
{
    DrawBuffersRange range = {};
    range.vertexCount = 3;
    device.DrawBuffersStereoAware(nullptr, 0, nullptr, nullptr, 0, &range, 1, nullptr);
}

TEST(StereoSupportExt, InitializationLaysOutTheBlocksAndSelectsBothEyes)
{
    StereoRecordingDevice device;
    const StereoSupportExt& stereo = device.Stereo();
    // The two eyes' entries sit 16 bytes apart at 1056 and 1072 and end the block: 1072 + 16 =
    // 1088, the size in the creation calls below. In block 0 both eyes have the same entry; in
    // block 1 x is halved and the second eye differs by z = 0.5.
    ExpectVector(Vector4f(1, 1, 0, 0), BlockVector(stereo, 0, 1056));
    ExpectVector(Vector4f(1, 1, 0, 0), BlockVector(stereo, 0, 1072));
    ExpectVector(Vector4f(0.5f, 1, 0, 0), BlockVector(stereo, 1, 1056));
    ExpectVector(Vector4f(0.5f, 1, 0.5f, 0), BlockVector(stereo, 1, 1072));
    // Eye 2 means both eyes at once, while the active eyes are a bit mask: 3 = 1 | 2 selects eyes
    // 0 and 1.
    EXPECT_EQ(2, stereo.GetCurrentEye());
    EXPECT_EQ(3, device.GetState().activeEyes);
    EXPECT_EQ(0, device.GetState().stereoMode);
    const std::vector<std::string> expected = {
        "CreateEyeConstantBuffer(0, VuzadStereoGlobals, 1088)",
        "CreateEyeConstantBuffer(1, VuzadStereoGlobals_LeftRight, 1088)",
        "SetupStereoConstantBuffer(VuzadStereoGlobals, 1088)",
        "SetupStereoConstantBuffer(VuzadStereoEyeIndex, 16)",
    };
    // The constant buffer updates are removed here because their first argument is a numeric name
    // index assigned at run time; they are checked on their own below.
    EXPECT_EQ(expected, Without(device.m_Calls, "UpdateConstantBuffer"));
    // The eye-index buffers: zero for both eyes, and 0 and 1 for the per-eye pair.
    const std::vector<std::string> indices = {
        "UpdateConstantBuffer(" + std::to_string(FastPropertyName("VuzadStereoEyeIndex").index) + ", 16, 0)",
        "UpdateConstantBuffer(" + std::to_string(FastPropertyName("VuzadEyeIndex_Left").index) + ", 16, 0)",
        "UpdateConstantBuffer(" + std::to_string(FastPropertyName("VuzadEyeIndex_Right").index) + ", 16, 1)",
    };
    EXPECT_EQ(indices, device.CallsNamed("UpdateConstantBuffer"));
}

TEST(StereoSupportExt, AnEyesViewFillsItsBlockEntriesAndViewProjection)
{
    StereoRecordingDevice device;
    Matrix4x4f projection = Translation(0, 0, 0);
    // An x scale of 2 makes the product recognizable: with a view that moves x by 1, element 12 of
    // the view-projection becomes 2 * 1 = 2, which neither matrix contains there.
    projection[0] = 2.0f;
    device.SetStereoMatrix(1, kStereoMatrixProjection, projection);
    device.m_Calls.clear();
    const Matrix4x4f view = Translation(1, 2, 3);
    device.SetStereoMatrix(1, kStereoMatrixView, view);

    std::vector<std::string> offsets = device.CallsNamed("SetEyeMatrixConstant");
    // The view-projection is uploaded as the view changes (still zero without a view), then anew.
    EXPECT_EQ((std::vector<std::string>{"SetEyeMatrixConstant(1, 448, zero)",
                                        "SetEyeMatrixConstant(1, 192, )",
                                        "SetEyeMatrixConstant(1, 320, )",
                                        "SetEyeMatrixConstant(1, 448, zero)",
                                        "SetEyeMatrixConstant(1, 448, )"}),
              offsets);
    const StereoSupportExt& stereo = device.Stereo();
    // Offset 192 holds eye 1's view and 320 its inverse, so the y translation of 2 shows up as -2
    // in the second.
    EXPECT_EQ(3.0f, BlockMatrix(stereo, 1, 192)[14]);
    EXPECT_EQ(-2.0f, BlockMatrix(stereo, 1, 320)[13]);
    // The block's view-projection uses the block's device projection.
    Matrix4x4f expected = BlockMatrix(stereo, 1, 64);
    expected.MultiplyInPlace(view);
    EXPECT_EQ(expected[12], BlockMatrix(stereo, 1, 448)[12]);
    EXPECT_EQ(2.0f, BlockMatrix(stereo, 1, 448)[12]);
    // Eye 0's entries are untouched.
    EXPECT_EQ(0.0f, BlockMatrix(stereo, 1, 128)[14]);
    // The matrix table read through the device has to agree with the block, since the two are
    // stored separately.
    Matrix4x4f tableViewProjection;
    device.GetStereoMatrix(1, kStereoMatrixViewProjection, tableViewProjection);
    EXPECT_EQ(2.0f, tableViewProjection[12]);
}

TEST(StereoSupportExt, TheKind5MatrixCarriesItsTranslation)
{
    StereoRecordingDevice device;
    // The matrix goes to offset 896 and its translation, with w = 1, to 1024. The vector is
    // uploaded last, which the check of the final logged call pins down.
    device.SetStereoMatrix(0, 5, Translation(4, 5, 6));
    ExpectVector(Vector4f(4, 5, 6, 1), BlockVector(device.Stereo(), 1, 1024));
    EXPECT_EQ(6.0f, BlockMatrix(device.Stereo(), 1, 896)[14]);
    EXPECT_EQ("SetEyeVectorConstant(1, 1024)", device.m_Calls.back());
    // Eye 2 writes the both-eyes block.
    device.SetStereoMatrix(2, 5, Translation(7, 8, 9));
    ExpectVector(Vector4f(7, 8, 9, 1), BlockVector(device.Stereo(), 0, 1024));
    ExpectVector(Vector4f(4, 5, 6, 1), BlockVector(device.Stereo(), 1, 1024));
}

TEST(StereoSupportExt, MirroredEyeTwoSetsBothEyes)
{
    StereoRecordingDevice device;
    // Mirroring depends on stereo being enabled: then a matrix set for eye 2 is also stored for
    // eyes 0 and 1.
    device.SetStereoEnabled(true);
    const Matrix4x4f projection = Translation(0, 0, 5);
    device.SetStereoMatrix(2, kStereoMatrixProjection, projection);
    for (int32_t eye : {0, 1})
    {
        Matrix4x4f out;
        device.GetStereoMatrix(eye, kStereoMatrixProjection, out);
        EXPECT_EQ(5.0f, out[14]) << eye;
    }
    // With stereo disabled the same call leaves the single eyes alone, so eye 1 still reads 5
    // rather than 1.
    device.SetStereoEnabled(false);
    device.SetStereoMatrix(2, kStereoMatrixProjection, Translation(0, 0, 1));
    Matrix4x4f out;
    device.GetStereoMatrix(1, kStereoMatrixProjection, out);
    EXPECT_EQ(5.0f, out[14]);
}

TEST(StereoSupportExt, EyeByEyeDrawsOncePerActiveEye)
{
    StereoRecordingDevice device;
    device.SetStereoEyeViewport(0, RectInt{0, 0, 4, 8});
    device.SetStereoEyeViewport(1, RectInt{4, 0, 4, 8});
    // Mode 1 draws eye by eye and selects eye 0 at once. Clearing the log afterwards removes that
    // switch, which is why the first draw below has no viewport call before it.
    device.SetSinglePassStereo(1);
    EXPECT_EQ(0, device.Stereo().GetCurrentEye());
    device.m_Calls.clear();
    DrawOnce(device);
    const std::vector<std::string> expected = {
        "UpdateEyeConstants(0, false)",
        "DrawBuffersInstanced(false)",
        "ApplyEyeViewport(4, 0, 4, 8)",
        "UpdateEyeConstants(1, true)",
        "DrawBuffersInstanced(false)",
    };
    EXPECT_EQ(expected, device.m_Calls);
    // The draw ends on eye 1 and does not switch back, so the viewport set next for eye 0 is
    // stored without a call.
    EXPECT_EQ(1, device.Stereo().GetCurrentEye());

    // Only the current eye's viewport applies at once; a mask of one eye draws only that eye.
    device.m_Calls.clear();
    device.SetStereoEyeViewport(0, RectInt{0, 0, 2, 2});
    EXPECT_TRUE(device.m_Calls.empty());
    // The mask has one bit per eye, so 2 = 1 << 1 leaves just eye 1.
    device.SetStereoActiveEyes(2);
    DrawOnce(device);
    EXPECT_EQ(1u, device.CallsNamed("DrawBuffersInstanced").size());

    // Back to mode 0: the device's own viewport returns.
    device.m_Calls.clear();
    device.SetSinglePassStereo(0);
    EXPECT_EQ(std::vector<std::string>{"ApplyEyeViewport(0, 0, 0, 0)"}, device.m_Calls);
    EXPECT_EQ(2, device.Stereo().GetCurrentEye());
}

bool PluginsDrawBothEyes(int32_t query)
{
    return query == 8;
}

TEST(StereoSupportExt, PluginsThatDrawBothEyesGetOneDraw)
{
    StereoRecordingDevice device;
    device.SetSinglePassStereo(1);
    // The query is global state. It is reset straight after the draw so that later tests in the
    // same process see no plugin.
    SetGfxPluginQuery(PluginsDrawBothEyes);
    device.m_Calls.clear();
    DrawOnce(device);
    SetGfxPluginQuery(nullptr);
    EXPECT_EQ(1u, device.CallsNamed("DrawBuffersInstanced").size());
    // Eye 0 is still current because the second pass, which would have selected eye 1, was
    // skipped.
    EXPECT_EQ(0, device.Stereo().GetCurrentEye());
}

TEST(StereoSupportExt, InstancedDrawOfOneEyeCollapsesTheOther)
{
    StereoRecordingDevice device;
    // Eye 1 needs a projection and a view before the draw. Without them its stored view-projection
    // would be zero, and the restoring upload could not be told from the blanking one.
    device.SetStereoMatrix(1, kStereoMatrixProjection, Translation(0, 0, 1));
    device.SetStereoMatrix(1, kStereoMatrixView, Translation(0, 0, 0));
    device.SetSinglePassStereo(2);
    // In mode 2 both eyes share one draw, so leaving out eye 1 means uploading zero matrices for
    // its projection (64) and view-projection (448), which collapse its geometry to a point. The
    // draw is then not instanced, and both matrices are uploaded again afterwards.
    device.SetStereoActiveEyes(1);
    device.m_Calls.clear();
    DrawOnce(device);
    const std::vector<std::string> expected = {
        "SetEyeMatrixConstant(1, 64, zero)",
        "SetEyeMatrixConstant(1, 448, zero)",
        "UpdateEyeConstants(0, false)",
        "DrawBuffersInstanced(false)",
        "SetEyeMatrixConstant(1, 64, )",
        "SetEyeMatrixConstant(1, 448, )",
    };
    EXPECT_EQ(expected, device.m_Calls);
    EXPECT_TRUE(device.Stereo().GetInstanced());
    // The stored block keeps eye 1's matrices.
    EXPECT_EQ(1.0f, BlockMatrix(device.Stereo(), 1, 64)[0]);

    device.SetStereoActiveEyes(3);
    device.m_Calls.clear();
    DrawOnce(device);
    EXPECT_EQ((std::vector<std::string>{"UpdateEyeConstants(0, false)", "DrawBuffersInstanced(true)"}), device.m_Calls);
}

TEST(StereoSupportExt, InvertingTheProjectionFlipsBothEyesInStereo)
{
    StereoRecordingDevice device;
    Matrix4x4f projection = Translation(0, 0, 0);
    projection[5] = 3.0f;
    device.SetStereoMatrix(0, kStereoMatrixProjection, projection);
    device.SetStereoMatrix(1, kStereoMatrixProjection, projection);
    device.SetStereoMatrix(1, kStereoMatrixView, Translation(0, 0, 0));
    // The sign of the stored value depends on the device's projection convention, so the test
    // compares with this reading instead of assuming 3 or -3.
    const float before = BlockMatrix(device.Stereo(), 1, 0)[5];
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(before, BlockMatrix(device.Stereo(), 1, 0)[5]) << "mode 0 leaves the eyes alone";
    // Turned off again so that the next call is a real change from false to true, this time in
    // mode 2.
    device.SetInvertProjectionMatrix(false);
    device.SetSinglePassStereo(2);
    device.SetInvertProjectionMatrix(true);
    EXPECT_EQ(-before, BlockMatrix(device.Stereo(), 1, 0)[5]);
    EXPECT_EQ(-before, BlockMatrix(device.Stereo(), 1, 64)[5]);
    Matrix4x4f viewProjection;
    device.GetStereoMatrix(1, kStereoMatrixViewProjection, viewProjection);
    // Eye 1's view is the identity, so the flipped projection element appears unchanged in the
    // view-projection. This shows that the product is recomputed along with the projection.
    EXPECT_EQ(-before, viewProjection[5]);
}
}
