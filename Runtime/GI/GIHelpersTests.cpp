#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <iterator>
#include "Platform/GIKit/GIKit.h"
#include "Platform/GIKit/GIKitFileWriter.h"
#include "Runtime/GI/GIHelpers.h"
#include "Runtime/GI/GIModule.h"
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// The texture classes register with the test environment's classes.
StaticInitCleanupRegistration s_GITestLibraries([](void*) { RegisterAllGraphicsClasses(); }, nullptr, 0);

class GITextures : public testing::Test
{
protected:
    void SetUp() override
    {
        std::copy(std::begin(GetGraphicsCaps().formatCaps), std::end(GetGraphicsCaps().formatCaps), m_SavedCaps);
        // The device samples and filters the 8-bit formats.
        GetGraphicsCaps().formatCaps[GetGraphicsFormat(4, false)] |= (1u << kFormatUsageBitSample) | (1u << kFormatUsageBitSampleCompanion);
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        SetGfxDevice(nullptr);
        std::copy(std::begin(m_SavedCaps), std::end(m_SavedCaps), GetGraphicsCaps().formatCaps);
    }
    RecordingGfxDevice m_Device;
    uint32_t m_SavedCaps[kGraphicsFormatCount];
};
}

TEST(GIHelpers, MatricesDifferingBelowAThousandthHashAlike)
{
    Matrix4x4f a;
    Matrix4x4f b;
    Matrix4x4f c;
    for (int i = 0; i < 16; ++i)
        a[i] = b[i] = c[i] = float(i);
    a[5] = 0.0012f;
    b[5] = 0.0014f;
    c[5] = 0.0016f;
    EXPECT_EQ(QuantizedMatrixHash(a), QuantizedMatrixHash(b));
    EXPECT_NE(QuantizedMatrixHash(a), QuantizedMatrixHash(c));
}

TEST_F(GITextures, IrradianceWithoutTheSharedExponentFormatIsRGBM)
{
    GetGraphicsCaps().formatCaps[kGIIrradianceGraphicsFormat] &= ~(1u << kFormatUsageBitSample);
    Texture2D* texture = BuildSystemTexture(16, 8, kGITextureIrradiance);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "Vuzad GI (16x8) Irradiance RGBM");
    EXPECT_EQ(texture->GetStoredTextureFormat(), 4);
    EXPECT_EQ(texture->GetUsageMode(), 9);
    EXPECT_EQ(texture->GetStoredColorSpace(), 0);
    EXPECT_EQ(texture->GetSettings().m_FilterMode, 1);
    EXPECT_EQ(texture->GetSettings().m_WrapV, 1);
    EXPECT_EQ(texture->GetDataWidth(), 16);
    DestroySingleObject(texture);
}

TEST_F(GITextures, PointFilteredTypesAndUnknownTypes)
{
    Texture2D* albedo = BuildSystemTexture(4, 4, kGITextureAlbedo);
    ASSERT_NE(albedo, nullptr);
    EXPECT_STREQ(albedo->GetName(), "Vuzad GI (4x4) Albedo");
    EXPECT_EQ(albedo->GetSettings().m_FilterMode, 0);
    EXPECT_EQ(albedo->GetStoredColorSpace(), 1);
    DestroySingleObject(albedo);
    ScopedLogCapture capture;
    Texture2D* other = BuildSystemTexture(4, 4, 8);
    ASSERT_NE(other, nullptr);
    EXPECT_STREQ(other->GetName(), "Vuzad GI (4x4)");
    ASSERT_EQ(capture.GetEntries().size(), 1u);
    EXPECT_EQ(capture.GetEntries()[0].message, "Explicitly handle all the GI texture types in BuildSystemTexture.");
    DestroySingleObject(other);
}

TEST(GIHelpers, TheInputWorkspaceTextureIsSizedFromItsPointCount)
{
    RegisterGILibrary();
    const struct
    {
        int32_t points;
        bool known;
        int32_t width;
        int32_t height;
    } rows[] = {{10, true, 3, 4}, {1, true, 1, 2}, {4, true, 2, 3}, {0, false, 0, 0}};
    for (const auto& row : rows)
    {
        const GIKitFiles::Bytes file = GIKitFiles::InputWorkspaceFile(Geo::GeoGuid{1, 2}, row.points);
        GIKitFiles::MemoryStream stream(file);
        Enlighten::InputWorkspace* workspace = Enlighten::ReadInputWorkspace(stream, Enlighten::kAllBlocks);
        ASSERT_NE(workspace, nullptr);
        int32_t width = 0;
        int32_t height = 0;
        EXPECT_EQ(GetSystemTextureSize(workspace, nullptr, false, false, kGITextureInputWorkspace, width, height), row.known) << row.points;
        EXPECT_EQ(width, row.width) << row.points;
        EXPECT_EQ(height, row.height) << row.points;
        Enlighten::FreeInputWorkspace(workspace);
    }
}
