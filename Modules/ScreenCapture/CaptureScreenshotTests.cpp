// Screen capture from the OpenGL ES device's back buffer (100 x 50 here), with a camera fixture
// standing in for the cameras: each camera "renders" by clearing the back buffer to a colour that
// tells which sub-pixel offset its projection carries.
#include <gtest/gtest.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include <png.h>
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESDeviceTestSupport.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The two sizes differ, so swapped width and height would fail the size checks.
constexpr int32_t kScreenWidth = 100, kScreenHeight = 50;

class FixedScreenManager : public ScreenManager
{
public:
    int32_t GetWidth() const override { return kScreenWidth; }
    int32_t GetHeight() const override { return kScreenHeight; }
};

// Keeps cameras in a map and counts the frames drawn. The accessors index the map with [], which
// adds a default camera for an unknown id, so Exists has to be asked first.
class CameraFixture : public IScreenCaptureCameras
{
public:
    // GetProjectionMatrix returns computed while implicit is true and projection otherwise, so
    // resetting a camera only has to set the flag.
    struct Camera
    {
        Rectf viewport{0.0f, 0.0f, 1.0f, 1.0f};
        Matrix4x4f computed = kMatrix4x4Identity;
        Matrix4x4f projection = kMatrix4x4Identity;
        bool implicit = true;
        bool orthographic = false;
    };
    explicit CameraFixture(GfxDevice& device)
        : m_Device(device)
    {
    }

    void GetCameras(dynamic_array<int32_t>& ids) override
    {
        for (const auto& entry : m_Cameras)
            ids.push_back(entry.first);
    }
    bool Exists(int32_t camera) override { return m_Cameras.count(camera) != 0; }
    Rectf GetNormalizedViewportRect(int32_t camera) override { return m_Cameras[camera].viewport; }
    void SetNormalizedViewportRect(int32_t camera, const Rectf& rect) override { m_Cameras[camera].viewport = rect; }
    // Every camera covers the whole screen, so a super size of 2 offsets x by -0.5 / 50 = -0.01 in
    // column 0 and by 0 in column 1.
    Rectf GetPixelRect(int32_t) override { return Rectf(0.0f, 0.0f, float(kScreenWidth), float(kScreenHeight)); }
    Matrix4x4f GetProjectionMatrix(int32_t camera) override
    {
        const Camera& c = m_Cameras[camera];
        return c.implicit ? c.computed : c.projection;
    }
    void SetProjectionMatrix(int32_t camera, const Matrix4x4f& matrix) override
    {
        // An explicit matrix is stored beside the computed one, which a later reset brings back
        // unchanged.
        m_Cameras[camera].projection = matrix;
        m_Cameras[camera].implicit = false;
    }
    void ResetProjectionMatrix(int32_t camera) override { m_Cameras[camera].implicit = true; }
    bool IsImplicitProjection(int32_t camera) override { return m_Cameras[camera].implicit; }
    bool IsOrthographic(int32_t camera) override { return m_Cameras[camera].orthographic; }
    // Clears to red 200 while camera 1's projection has no x offset, else 100; green likewise
    // for the y offset.
    void RenderCameras(int32_t display) override
    {
        ++m_Renders;
        // Camera 1 starts with an identity matrix and is not orthographic, so OffsetProjection
        // puts its shift into entries (0, 2) and (1, 2). Comparing with exactly 0 works because
        // 1/2 - 0.5 has no rounding error.
        const Matrix4x4f m = GetProjectionMatrix(1);
        const float red = m.Get(0, 2) == 0.0f ? 200.0f : 100.0f;
        const float green = m.Get(1, 2) == 0.0f ? 200.0f : 100.0f;
        m_Device.Clear(kGfxClearColor, ColorRGBAf(red / 255.0f, green / 255.0f, 0.0f, 1.0f), 1.0f, 0);
    }

    GfxDevice& m_Device;
    std::map<int32_t, Camera> m_Cameras;
    // One per tile: n x n for a super size n of 2 or more, 0 for a plain readback.
    int32_t m_Renders = 0;
};

// Gives each test an OpenGL ES device with a headless back buffer, a fixed screen size and camera
// 1 installed as the capture's camera.
class CaptureScreenshotTest : public GfxDeviceGLESFactoryTest
{
protected:
    void SetUp() override
    {
        GfxDeviceGLESFactoryTest::SetUp();
        GLESContextHooks hooks = GetGLESContextHooks();
        // The hooks have to be in place before Create, so that the device gets a back buffer of
        // the screen's size.
        hooks.createBackBuffer = [](GfxDeviceGLES& device) { return CreateHeadlessBackBufferGLES(device, kScreenWidth, kScreenHeight); };
        SetGLESContextHooks(&hooks);
        m_Device = Create(kGfxRendererOpenGLES3x);
        ASSERT_NE(nullptr, m_Device);
        // The capture finds its device and screen through these globals, not through parameters.
        SetGfxDevice(m_Device);
        SetScreenManager(new FixedScreenManager);
        m_Cameras = std::make_unique<CameraFixture>(*m_Device);
        m_Cameras->m_Cameras[1] = CameraFixture::Camera();
        SetScreenCaptureCameras(m_Cameras.get());
    }
    void TearDown() override
    {
        // The capture keeps a plain pointer to the fixture, so it is taken away before the fixture
        // is destroyed.
        SetScreenCaptureCameras(nullptr);
        // Textures go while their device still exists.
        for (Texture2D* texture : m_Textures)
            DestroySingleObject(texture);
        ReleaseScreenManager();
        SetGfxDevice(nullptr);
        // TearDown also runs after a failed assertion in SetUp, when there may be no device.
        if (m_Device != nullptr)
            m_Device->Destroy();
        GfxDeviceGLESFactoryTest::TearDown();
    }
    // Hands the texture to TearDown for destruction, so a test that returns early at an assertion
    // does not leak it. Null passes through for the test to check.
    Texture2D* Keep(Texture2D* texture)
    {
        if (texture != nullptr)
            m_Textures.push_back(texture);
        return texture;
    }

    GfxDeviceGLES* m_Device = nullptr;
    std::unique_ptr<CameraFixture> m_Cameras;
    std::vector<Texture2D*> m_Textures;
};

// The four RGBA bytes of a pixel in the texture's CPU copy; they stay valid only as long as the
// texture's data does. Pixel (99, 49) of a 100 wide texture starts at (49 * 100 + 99) * 4 = 19996.
const uint8_t* Pixel(const Texture2D& texture, int32_t x, int32_t y)
{
    return texture.GetSharedTextureData()->GetData() + (size_t(y) * texture.GetDataWidth() + x) * 4;
}
}

TEST_F(CaptureScreenshotTest, SuperSizeBelowTwoReadsTheBackBufferOnce)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    // Zero and negative sizes must behave as 1 does.
    for (int32_t superSize : {0, 1, -3})
    {
        Texture2D* texture = Keep(CaptureScreenshotAsTexture(superSize, 1));
        ASSERT_NE(nullptr, texture) << superSize;
        EXPECT_EQ(kScreenWidth, texture->GetDataWidth());
        EXPECT_EQ(kScreenHeight, texture->GetDataHeight());
        EXPECT_EQ(kTexFormatRGBA32, texture->GetStoredTextureFormat());
        EXPECT_EQ(1, texture->GetMipmapCount());
        EXPECT_TRUE(texture->IsReadable());
        // The last pixel of the last row, in its blue byte, shows that the copy reached the end of
        // the image.
        EXPECT_EQ(255, Pixel(*texture, 99, 49)[2]);
    }
    // Nothing was drawn again: the blue comes from the clear above, which a fixture render would
    // have replaced with red and green.
    EXPECT_EQ(0, m_Cameras->m_Renders);
}

TEST_F(CaptureScreenshotTest, SuperSizeTwoInterleavesFourTiles)
{
    Texture2D* texture = Keep(CaptureScreenshotAsTexture(2, 1));
    ASSERT_NE(nullptr, texture);
    // Two columns times two rows of offsets, one frame each.
    EXPECT_EQ(4, m_Cameras->m_Renders);
    EXPECT_EQ(200, texture->GetDataWidth());
    EXPECT_EQ(100, texture->GetDataHeight());
    EXPECT_EQ(1, texture->GetMipmapCount());
    EXPECT_TRUE(texture->IsReadable());
    // Pixel (i * 2 + c, j * 2 + r) comes from the tile of column offset c and row offset r; only
    // the last offset of each axis carries no shift.
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 4; ++x)
        {
            // Red tells the column offset and green the row offset. Pixel (1, 0) comes from column
            // 1, row 0, so it has red 200 and green 100; swapped axes would give the reverse.
            EXPECT_EQ(x % 2 == 1 ? 200 : 100, Pixel(*texture, x, y)[0]) << x << "," << y;
            EXPECT_EQ(y % 2 == 1 ? 200 : 100, Pixel(*texture, x, y)[1]) << x << "," << y;
        }
}

TEST_F(CaptureScreenshotTest, SuperSizeRestoresTheCamerasProjections)
{
    Matrix4x4f explicitMatrix;
    // Sixteen different values from 0 to 7.5, so a moved or still shifted entry would show.
    for (int i = 0; i < 16; ++i)
        explicitMatrix[i] = float(i) * 0.5f;
    CameraFixture::Camera explicitCamera;
    explicitCamera.projection = explicitMatrix;
    explicitCamera.implicit = false;
    // Camera 1 stays implicit and camera 2 is explicit, which covers both ways of restoring.
    m_Cameras->m_Cameras[2] = explicitCamera;

    Image* image = CaptureScreenshotToImage(4, 1);
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(400, image->GetWidth());
    VZ_DELETE(image, kMemScreenCapture);
    // 4 x 4 tiles, so both cameras were offset 16 times before being restored.
    EXPECT_EQ(16, m_Cameras->m_Renders);
    EXPECT_TRUE(m_Cameras->m_Cameras[1].implicit) << "a computed projection is computed again";
    EXPECT_FALSE(m_Cameras->m_Cameras[2].implicit);
    // Exact equality holds because the saved matrix is set again; taking the offsets back out
    // could leave rounding errors.
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(explicitMatrix[i], m_Cameras->m_Cameras[2].projection[i]) << "the explicit matrix is kept exactly";
}

// Follows the null image from a refused readback to a null texture and a single logged error.
TEST_F(CaptureScreenshotTest, ADeviceThatCannotReadBackGivesNoTexture)
{
    RecordingGfxDevice recording;
    SetGfxDevice(&recording);
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, CaptureScreenshotAsTexture(1, 1));
    // The test's own device is put back before the assertion that may return early, as the
    // recording device lives only in this function.
    SetGfxDevice(m_Device);
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("CaptureScreenshotAsTexture() failed to generate texture! Was method called before the 'end of frame' state was reached?",
              capture.GetEntries()[0].message);
}

// The screen goes into a render texture on the device from both bottom-left corners, as much as
// the render texture holds (here the left half, the whole height), and a later change of the back
// buffer leaves the copy as it was; without a render texture nothing is copied and it says so.
TEST_F(CaptureScreenshotTest, TheScreenIsCopiedIntoARenderTextureOnTheDevice)
{
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 0.0f, 1.0f, 1.0f), 1.0f, 0);
    RenderTexture* target = RenderTexture::NewRenderTexture();
    // A target of 50 x 100 is narrower and taller than the screen, so the width is limited by the
    // target and the height by the screen: 50 x 50 pixels are copied.
    target->SetWidth(kScreenWidth / 2);
    target->SetHeight(kScreenHeight * 2);
    ASSERT_TRUE(CaptureScreenshotIntoRenderTexture(target));
    // The back buffer turns red after the copy, so blue read from the target proves that it holds
    // its own pixels.
    m_Device->Clear(kGfxClearColor, ColorRGBAf(1.0f, 0.0f, 0.0f, 1.0f), 1.0f, 0);
    // With the target active, the readback takes its pixels from there instead of the back buffer.
    RenderTexture::SetActive(target);
    // Only the copied 50 rows are read; nothing wrote the target's upper half.
    Image copy(kScreenWidth / 2, kScreenHeight, kTexFormatRGBA32, kMemScreenCapture);
    const bool read = m_Device->ReadbackImage(0, 0, kScreenWidth / 2, kScreenHeight, copy);
    RenderTexture::SetActive(nullptr);
    DestroySingleObject(target);
    // Checked only after the target is inactive and destroyed, so a failure leaves neither behind.
    ASSERT_TRUE(read);
    // The four corners of the copied area, which a shifted or too small copy would miss.
    for (const auto& [x, y] :
         {std::pair<int, int>{0, 0}, {kScreenWidth / 2 - 1, 0}, {0, kScreenHeight - 1}, {kScreenWidth / 2 - 1, kScreenHeight - 1}})
    {
        const uint8_t* pixel = copy.GetImageData() + (size_t(y) * copy.GetRowBytes()) + size_t(x) * 4;
        EXPECT_EQ(0, pixel[0]) << x << "," << y;
        EXPECT_EQ(255, pixel[2]) << x << "," << y;
    }

    ScopedLogCapture capture;
    EXPECT_FALSE(CaptureScreenshotIntoRenderTexture(nullptr));
    ASSERT_EQ(1u, capture.GetEntries().size());
    EXPECT_EQ("CaptureScreenshotIntoRenderTexture() needs a render texture, the graphics device and the screen.", capture.GetEntries()[0].message);
}

// Takes a file capture through all its stages, from the request to the stored file, and decodes
// the PNG with libpng.
TEST_F(CaptureScreenshotTest, AFileCaptureWritesAnRgbPngOnTheWriterThread)
{
    // This installs the render manager's cameras in place of the fixture; with a super size of 1
    // no camera is drawn, so the green clear below is what gets captured.
    InitializeScreenCaptureModule();
    ICaptureScreenshot* module = GetICaptureScreenshot();
    ASSERT_NE(nullptr, module);
    EXPECT_FALSE(module->IsCapturePending());
    m_Device->Clear(kGfxClearColor, ColorRGBAf(0.0f, 1.0f, 0.0f, 1.0f), 1.0f, 0);
    // The file is written through the virtual file system.
    vfs_test::EnsureVirtualFileSystem();
    vfs_test::TempDirectory folder;
    const std::string path = folder.Path() + "/capture.png";
    RequestScreenshotFile(path.c_str(), 1, 1);
    // True whether or not the device has already run the hand-over, since both slots are looked
    // at.
    EXPECT_TRUE(module->IsCapturePending());
    // Called directly, because the player-loop step captures only on Metal.
    module->PerformPendingCapture();
    EXPECT_FALSE(module->IsCapturePending());
    // Clean-up waits for the writer thread, so the file is complete when it is opened below.
    CleanupScreenCaptureModule();
    EXPECT_EQ(nullptr, GetICaptureScreenshot());

    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng's simplified reader needs the structure zeroed and its version set before reading
    // begins.
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(0, png_image_begin_read_from_file(&image, path.c_str()));
    EXPECT_EQ(uint32_t(kScreenWidth), image.width);
    EXPECT_EQ(uint32_t(PNG_FORMAT_RGB), image.format) << "colour type 2: no alpha";
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    ASSERT_NE(0, png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr));
    // The green byte of the first pixel, at three bytes per pixel.
    EXPECT_EQ(255, rgb[1]);
}
