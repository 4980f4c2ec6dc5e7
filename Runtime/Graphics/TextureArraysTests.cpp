// Cubemaps, volume textures and texture arrays on the CPU side over a recording device: their
// creation checks, sizes and fills, uploads, mip rebuilding, stored form and script creation.
#include <gtest/gtest.h>
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RecordingGfxDeviceTestSupport.h"
#include "Runtime/Graphics/AsyncTextureUpload.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/GraphicsFormat.h"
#include "Runtime/Graphics/Image.h"
#include "Runtime/Graphics/TextureArrays.h"
#include "Runtime/Graphics/TextureArraysTestSupport.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadTestSupport.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystemTestUtilities.h"

namespace
{
// The size sums of the tests rest on both RGBA formats taking 4 bytes a texel. Reading stored data
// may turn the second into the first, depending on the active colour space.
constexpr uint32_t kRGBA8 = 8;
constexpr uint32_t kRGBA8SRGB = 4;
// One byte a texel, so a byte index into a level is also a texel index.
constexpr uint32_t kR8 = 5;
// The graphics format of the DXT1 texture format.
const uint32_t kDXT1 = GetGraphicsFormat(10, false, kGammaColorSpace);

// Records each upload of the cube, volume and array kinds with its arguments.
class ElementRecordingDevice : public RecordingGfxDevice
{
public:
    // One recorded call. The bytes are a copy, because an unreadable texture frees its buffer once
    // it is uploaded and the checks run later.
    struct Upload
    {
        std::string kind;
        uint32_t id;
        size_t size;    // whole data, or one element for arrays
        int32_t width;  // edge length for cubes
        int32_t height; // count for cube arrays
        int32_t depth;
        uint32_t format;
        int32_t mips;
        std::vector<uint8_t> bytes;
    };
    // The counter is raised before use, so the first ID is 5001 and no ID is handed out twice by
    // one device.
    TextureID CreateTextureID() override { return TextureID(++m_LastID); }
    // IDs are kept in the order they are freed, so the last entry belongs to the latest texture
    // destroyed.
    void FreeTextureID(TextureID texture) override { m_Freed.push_back(texture.m_ID); }
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t size, int32_t edge, uint32_t format, int32_t mips, uint32_t) override
    {
        // The call passes one edge and no face count, so the edge is recorded as both sides and
        // the depth as 6. The size already covers all six faces.
        m_Uploads.push_back({"cube", texture.m_ID, size, edge, edge, 6, format, mips, std::vector<uint8_t>(data, data + size)});
    }
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int32_t width, int32_t height, int32_t depth, uint32_t format,
                         int32_t mips, uint32_t) override
    {
        // The size is that of the whole volume with all its levels, so it is not multiplied by the
        // depth.
        m_Uploads.push_back({"volume", texture.m_ID, size, width, height, depth, format, mips, std::vector<uint8_t>(data, data + size)});
    }
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t width, int32_t height, int32_t count,
                              uint32_t format, int32_t mips, uint32_t) override
    {
        // The recorded size is one slice, but the copy reads elementSize times count bytes: 3
        // slices of 12 bytes read 36. A texture that sent a shorter buffer would be read past its
        // end here.
        m_Uploads.push_back(
            {"array", texture.m_ID, elementSize, width, height, count, format, mips, std::vector<uint8_t>(data, data + elementSize * count)});
    }
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t elementSize, int32_t edge, int32_t count, uint32_t format,
                                int32_t mips, uint32_t) override
    {
        // The height field holds the cubemap count and the depth field the face count. With faces
        // of 4 bytes and 2 cubemaps, 4 * 2 * 6 = 48 bytes are copied.
        m_Uploads.push_back({"cubearray",
                             texture.m_ID,
                             elementSize,
                             edge,
                             count,
                             count * 6,
                             format,
                             mips,
                             std::vector<uint8_t>(data, data + elementSize * count * 6)});
    }
    std::vector<Upload> m_Uploads;
    std::vector<uint32_t> m_Freed;
    uint32_t m_LastID = 5000;
};

// Gives each test its own recording device and known device limits. The capabilities and the
// current device are global, so what SetUp changes TearDown must put back, or later tests would
// see it.
class TextureArraysTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The copy must be taken before the first change below, since GetGraphicsCaps returns the
        // shared object itself.
        m_SavedCaps = GetGraphicsCaps();
        GraphicsCaps& caps = GetGraphicsCaps();
        // Level 2 lets sizes that are not powers of two have mip levels. Tests that need the
        // refusal lower it to 1.
        caps.npotLevel = 2;
        caps.has3DTexture = caps.has2DArrayTexture = caps.hasCubeArrayTexture = true;
        // The expected messages quote these limits: 4096 for a side, 2048 for slices, and 2048 / 6
        // = 341 for whole cubemaps.
        caps.maxTextureSize = 4096;
        caps.maxTextureArraySlices = 2048;
        SetGfxDevice(&m_Device);
    }
    void TearDown() override
    {
        // The textures go while the recording device is still current, because destroying an
        // uploaded one hands its ID back to the device.
        DestroyTestTextures(m_Objects);
        SetGfxDevice(nullptr);
        GetGraphicsCaps() = m_SavedCaps;
    }
    template<typename T>
    T& Make()
    {
        // The ID is noted in m_Objects, so TearDown destroys the texture. A test may destroy it
        // earlier, since an ID no longer registered is skipped.
        return MakeTestTexture<T>(m_Objects);
    }
    // Keeps only the texts, in the order they were logged, so that one comparison checks the
    // wording, the order and the number of messages.
    static std::vector<std::string> Messages(const ScopedLogCapture& capture)
    {
        std::vector<std::string> messages;
        for (const CapturedLogEntry& entry : capture.GetEntries())
            messages.push_back(entry.message);
        return messages;
    }

    ElementRecordingDevice m_Device;
    std::vector<InstanceID> m_Objects;
    GraphicsCaps m_SavedCaps;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F(TextureArraysTest, CubemapCreationChecksSizesAndTakesTheColourSpaceOfItsFormat)
{
    // An empty message list marks a row that must succeed. The colour space of -1 in the refused
    // rows is a filler that is never compared.
    struct Case
    {
        int32_t width, height;
        uint32_t flags;
        int32_t npotLevel;
        uint32_t format;
        Strings messages;
        int32_t colorSpace;
    };
    // The first two rows differ only in the mip flag: at level 1 a 100 x 100 cubemap is accepted
    // without mip levels and refused with them. The third has the same size and flag at level 2
    // and passes.
    const Case cases[] = {
        {100, 100, 0, 1, kRGBA8, {}, 0},
        {100, 100, 1, 1, kRGBA8, {"NPOT Cubemaps are not supported"}, -1},
        {100, 100, 1, 2, kRGBA8SRGB, {}, 1},
        {64, 32, 0, 2, kRGBA8, {"Cubemap faces must be square"}, -1},
        {64, 64, 0, 1, kRGBA8SRGB, {}, 1},
    };
    for (const Case& c : cases)
    {
        // Set before the creation, which reads the level, and set again for each row so that no
        // row inherits the level of the one before.
        GetGraphicsCaps().npotLevel = c.npotLevel;
        Cubemap& cube = Make<Cubemap>();
        ScopedLogCapture capture;
        const bool made = cube.InitTexture(c.width, c.height, c.format, c.flags, -1);
        EXPECT_EQ(c.messages, Messages(capture)) << c.width << "x" << c.height;
        EXPECT_EQ(c.messages.empty(), made);
        if (!made)
        {
            // A refused creation must not leave a pixel store behind.
            EXPECT_EQ(nullptr, cube.GetSharedTextureData());
            continue;
        }
        EXPECT_EQ(c.colorSpace, cube.GetStoredColorSpace());
        ASSERT_NE(nullptr, cube.GetSharedTextureData());
        EXPECT_EQ(6, cube.GetSharedTextureData()->GetImageCount());
        // The bound for one face is 4 bytes a texel, times 4/3 when there are mip levels. For 100
        // x 100 the sides 100, 50, 25, 12, 6, 3 and 1 add up to 13315 texels or 53260 bytes,
        // within the bound of 53333.
        EXPECT_EQ(int64_t(c.width) * c.width * 4 * (c.flags != 0 ? 4 : 3) / 3 >= cube.GetSharedTextureData()->GetImageSize(), true);
        EXPECT_EQ(4, cube.GetDimension());
        EXPECT_EQ(6, cube.GetGLDepth());
    }
}

// Runs the same upload twice, with the readable flag as the only difference, so the last check can
// tie the loss of the pixels to that flag.
TEST_F(TextureArraysTest, ACubemapUploadSendsSixFacesClampsItsWrapModesAndDropsPixelsUnlessReadable)
{
    for (const bool readable : {true, false})
    {
        Cubemap& cube = Make<Cubemap>();
        ASSERT_TRUE(cube.InitTexture(2, 2, kRGBA8, 0, 1));
        for (int32_t face = 0; face < 6; ++face)
        {
            ImageReference view;
            ASSERT_TRUE(cube.GetWritableImageReference(view, face, 0));
            // A face is 2 x 2 x 4 = 16 bytes. The faces hold 1, 11, 21, 31, 41 and 51, so a
            // swapped or repeated face would show in the upload.
            std::memset(view.GetImageData(), 10 * face + 1, 16);
        }
        // A reference, so the checks after the upload see what the upload wrote into the texture's
        // own settings.
        GLTextureSettings& settings = cube.GetSettings();
        // Starts from 0 on all three axes, so that the 1 found afterwards can only come from the
        // upload.
        settings.m_WrapU = settings.m_WrapV = settings.m_WrapW = 0;
        cube.SetIsReadable(readable);
        // The pass before has left its record, and the checks read the upload at index 0.
        m_Device.m_Uploads.clear();
        cube.UploadTexture();
        ASSERT_EQ(1u, m_Device.m_Uploads.size());
        const ElementRecordingDevice::Upload& upload = m_Device.m_Uploads[0];
        EXPECT_EQ("cube", upload.kind);
        EXPECT_EQ(cube.GetTextureID().m_ID, upload.id);
        EXPECT_EQ(6u * 16u, upload.size);
        EXPECT_EQ(2, upload.width);
        EXPECT_EQ(kRGBA8, upload.format);
        // Looks at the last byte of each face; for face 5 that is byte 95, which must be 51.
        for (int32_t face = 0; face < 6; ++face)
            EXPECT_EQ(10 * face + 1, upload.bytes[face * 16 + 15]) << face;
        EXPECT_EQ(1, settings.m_WrapU);
        EXPECT_EQ(1, settings.m_WrapV);
        EXPECT_EQ(1, settings.m_WrapW);
        EXPECT_TRUE(cube.IsUploaded());
        EXPECT_EQ(&cube, Texture::FindTextureWithID(cube.GetTextureID()));
        // The pixel store outlives the upload only when the cubemap is readable.
        EXPECT_EQ(readable, cube.GetSharedTextureData() != nullptr);
    }
}

// A stored cubemap whose image count reads as 1, with the pixels of one face, is reported at its
// upload and not uploaded: the device would read six faces from a store of one.
TEST_F(TextureArraysTest, ACubemapStoreOfOneFaceIsReportedAndNotUploaded)
{
    // A valid cubemap is stored and its bytes are then edited, so everything but the image count
    // and the pixel length stays as the writer made it.
    Cubemap& source = Make<Cubemap>();
    ASSERT_TRUE(source.InitTexture(2, 2, kRGBA8, 0, 1));
    std::vector<uint8_t> bytes = serialize_test::StoreObject(source).bytes;
    // The header's image count (after width, height, image size, format, mip count, two flags and
    // the streaming priority) and the image data of six faces of 16 bytes.
    const int32_t header[4] = {2, 2, 16, 4};
    // The four header values in a row mark the place, so the test need not know how many bytes the
    // fields before them take.
    const auto at = std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(header), reinterpret_cast<const uint8_t*>(header + 4));
    ASSERT_NE(bytes.end(), at);
    // The steps are 16 bytes for the four values searched for, 4 for the mip count, 4 for the two
    // flags with their padding and 4 for the priority, 28 in all.
    const size_t imageCount = size_t(at - bytes.begin()) + 16 + 4 + 4 + 4;
    int32_t stored = 0;
    std::memcpy(&stored, bytes.data() + imageCount, 4);
    // Guards the computed offset: if the layout of the header changes, the test stops here and
    // does not overwrite some other field.
    ASSERT_EQ(6, stored);
    const int32_t one = 1;
    std::memcpy(bytes.data() + imageCount, &one, 4);
    // The length in front of the pixels, 6 * 16 bytes, is found by its value.
    const int32_t sixFaces = 96;
    const auto pixels =
        std::search(bytes.begin(), bytes.end(), reinterpret_cast<const uint8_t*>(&sixFaces), reinterpret_cast<const uint8_t*>(&sixFaces + 1));
    ASSERT_NE(bytes.end(), pixels);
    const int32_t oneFace = 16;
    // The length is rewritten before the erase. The iterator stays usable for the erase because
    // the removed range starts behind it.
    std::memcpy(&*pixels, &oneFace, 4);
    // Keeps the length and the first 16 bytes and removes the other 80. The fields behind move up,
    // so they still follow the pixels directly and are read correctly.
    bytes.erase(pixels + 4 + 16, pixels + 4 + 96);

    Cubemap& copy = Make<Cubemap>();
    // Reading accepts the single image, as the two assertions below confirm; it is the upload that
    // refuses it.
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    ASSERT_NE(nullptr, copy.GetSharedTextureData());
    ASSERT_EQ(1, copy.GetSharedTextureData()->GetImageCount());
    m_Device.m_Uploads.clear();
    ScopedLogCapture capture;
    copy.UploadTexture();
    // The message is the text of the condition that failed. The faces are square here, so the
    // image count of 1 is what makes it true.
    EXPECT_EQ(Strings{"GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6"}, Messages(capture));
    EXPECT_TRUE(m_Device.m_Uploads.empty());
    EXPECT_FALSE(copy.IsUploaded());
}

TEST_F(TextureArraysTest, CubemapMipRebuildingRegeneratesEveryFaceAndRefusesCompressedData)
{
    Cubemap& cube = Make<Cubemap>();
    // The mip flag with a request of -1 gives the whole chain, which for 2 x 2 is two levels.
    ASSERT_TRUE(cube.InitTexture(2, 2, kRGBA8, 1, -1));
    ASSERT_EQ(2, cube.GetMipmapCount());
    for (int32_t face = 0; face < 6; ++face)
    {
        ImageReference view;
        ASSERT_TRUE(cube.GetWritableImageReference(view, face, 0));
        // Only the first channel of the last texel depends on the face. At face 5 it is 200, which
        // still fits a byte.
        const uint8_t texels[16] = {0, 0, 0, 0, 40, 40, 40, 40, 80, 80, 80, 80, uint8_t(40 * face), 0, 0, 0};
        std::memcpy(view.GetImageData(), texels, 16);
    }
    cube.RebuildMipMap();
    const SharedTextureData* data = cube.GetSharedTextureData();
    for (int32_t face = 0; face < 6; ++face)
    {
        // Level 1 follows the 16 bytes of level 0 within each face. Its single texel is the
        // average of four: for face 5 the first channel is (0 + 40 + 80 + 200) / 4 = 80, and the
        // second is 120 / 4 = 30.
        const uint8_t* level1 = data->GetImageData(face) + 16;
        EXPECT_EQ((0 + 40 + 80 + 40 * face) / 4, level1[0]) << face;
        EXPECT_EQ(30, level1[1]) << face;
    }

    // With one level there is nothing to rebuild, so the call must return without a message.
    Cubemap& single = Make<Cubemap>();
    ASSERT_TRUE(single.InitTexture(4, 4, kRGBA8, 0, 1));
    {
        ScopedLogCapture quiet;
        single.RebuildMipMap();
        EXPECT_TRUE(Messages(quiet).empty());
    }

    Cubemap& compressed = Make<Cubemap>();
    ASSERT_TRUE(compressed.InitTexture(8, 8, kDXT1, 1, -1));
    // Copies every byte first, so that the comparison at the end can prove that the refused
    // rebuild wrote nothing.
    std::vector<uint8_t> before(compressed.GetSharedTextureData()->GetData(),
                                compressed.GetSharedTextureData()->GetData() + compressed.GetSharedTextureData()->GetDataSize());
    ScopedLogCapture capture;
    compressed.RebuildMipMap();
    EXPECT_EQ(Strings{"Rebuilding mipmaps of compressed textures is not supported"}, Messages(capture));
    EXPECT_EQ(0, std::memcmp(before.data(), compressed.GetSharedTextureData()->GetData(), before.size()));
}

TEST_F(TextureArraysTest, ACubemapsSourceReferencesAndFacesSurviveTheStoredForm)
{
    // Creation makes six source references, so the counts 3 and 0 show that the stored number
    // comes back and is not filled up to six.
    for (const size_t count : {size_t(3), size_t(0)})
    {
        Cubemap& source = Make<Cubemap>();
        ASSERT_TRUE(source.InitTexture(2, 2, kRGBA8, 0, 1));
        ImageReference view;
        ASSERT_TRUE(source.GetWritableImageReference(view, 5, 0));
        // The mark is in the last face, so it is lost if reading stops short or places the faces
        // wrongly.
        view.GetImageData()[3] = 77;
        EXPECT_EQ(6u, source.GetSourceTextures().size());
        source.GetSourceTextures().resize_initialized(count, PPtr<Texture2D>());
        const serialize_test::StoredForm form = serialize_test::StoreObject(source);
        // The same stored form goes through the reader that takes the bytes as they come and
        // through the tolerant one, which also gets the type tree.
        for (const bool tolerant : {false, true})
        {
            Cubemap& copy = Make<Cubemap>();
            if (tolerant)
                serialize_test::ReadObjectTolerantly(form, copy);
            else
                serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
            EXPECT_EQ(count, copy.GetSourceTextures().size()) << tolerant;
            ASSERT_NE(nullptr, copy.GetSharedTextureData());
            EXPECT_EQ(6, copy.GetSharedTextureData()->GetImageCount());
            EXPECT_EQ(77, copy.GetSharedTextureData()->GetImageData(5)[3]);
            EXPECT_EQ(4, copy.GetDimension());
        }
    }
}

// Each refused row breaks one rule and expects exactly one message, so a check that reported and
// went on to a second report would fail the test.
TEST_F(TextureArraysTest, VolumeCreationChecksRunInOrderWithTheirMessages)
{
    struct Case
    {
        int32_t width, height, depth;
        uint32_t format, flags;
        int32_t npotLevel;
        std::string message;
    };
    // The last row keeps every side at the allowed 2048, so only the total can refuse it: 2048 *
    // 2048 * 2048 * 4 bytes is 32 GB. The row with 2049 is one past the limit of a side.
    const Case cases[] = {
        {33, 32, 32, kRGBA8, 0, 1, ""},
        {33, 32, 32, kRGBA8, 1, 1, "NPOT Texture3D is not supported (33x32x32)"},
        {4, 4, 4, 151, 0, 2, "Invalid texture format (151) for Texture3D"},
        {4, 4, 4, kDXT1, 0, 2, "Texture3D does not support compressed formats (format " + std::to_string(kDXT1) + ")"},
        {2049, 4, 4, kRGBA8, 0, 2, "Texture3D has out of range width / height / depth (2049x4x4, max allowed 2048)"},
        {4, 4, 0, kRGBA8, 0, 2, "Texture3D has out of range width / height / depth (4x4x0, max allowed 2048)"},
        {2048, 2048, 2048, kRGBA8, 0, 2, "Texture3D (2048x2048x2048) is too large, currently up to 2GB is allowed"},
    };
    for (const Case& c : cases)
    {
        GetGraphicsCaps().npotLevel = c.npotLevel;
        Texture3D& volume = Make<Texture3D>();
        ScopedLogCapture capture;
        EXPECT_EQ(c.message.empty(), volume.InitTexture(c.width, c.height, c.depth, c.format, c.flags, -1)) << c.message;
        EXPECT_EQ(c.message.empty() ? Strings{} : Strings{c.message}, Messages(capture));
        // Pixels exist exactly when the creation succeeded.
        EXPECT_EQ(c.message.empty(), volume.GetPixelData() != nullptr);
    }
}

// Both array kinds run through one table. Rows on either side of a limit, such as 2048 and 2049
// slices or 341 and 342 cubemaps, pin the limit itself.
TEST_F(TextureArraysTest, ArrayCreationChecksSupportSizesAndSliceLimits)
{
    struct Case
    {
        bool cubes;
        int32_t width, height, count;
        uint32_t format;
        std::string message;
    };
    // 342 cubemaps need 2052 slices, more than the 2048 allowed. In the last row 36 faces of 64 MB
    // make 2304 MB, over the 2 GB limit, although each side and the count are allowed.
    const Case cases[] = {
        {false, 4, 4, 0, kRGBA8, "Texture2DArray has out of range depth (got 0 max supported 2048)"},
        {false, 4, 4, 2049, kRGBA8, "Texture2DArray has out of range depth (got 2049 max supported 2048)"},
        {false, 4097, 4, 1, kRGBA8, "Texture2DArray has out of range width (got 4097 max supported 4096)"},
        {false, 4, 0, 1, kRGBA8, "Texture2DArray has out of range height (got 0 max supported 4096)"},
        {false, 4, 4, 1, 200, "Invalid texture format (200) for Texture2DArray"},
        {false, 4, 4, 2048, kRGBA8, ""},
        {true, 1, 1, 341, kRGBA8, ""},
        {true, 1, 1, 342, kRGBA8, "TextureCubeArray has out of range cubemap count (got 342 max supported 341)"},
        {true, 1, 1, 0, kRGBA8, "TextureCubeArray has out of range cubemap count (got 0 max supported 341)"},
        {true, 0, 0, 1, kRGBA8, "TextureCubeArray has out of range width (got 0 max supported 4096)"},
        {true, 4096, 4096, 6, kRGBA8, "TextureCubeArray is too large; only support up to 2GB sizes"},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        bool made = false;
        if (c.cubes)
            made = Make<CubemapArray>().InitTexture(c.width, c.height, c.count, c.format, 0, 1);
        else
            made = Make<Texture2DArray>().InitTexture(c.width, c.height, c.count, c.format, 0, 1);
        EXPECT_EQ(c.message.empty(), made) << c.message;
        EXPECT_EQ(c.message.empty() ? Strings{} : Strings{c.message}, Messages(capture));
    }

    // Turns off both features. The requests below are otherwise valid, so the support check is the
    // only one that can answer.
    GetGraphicsCaps().has2DArrayTexture = GetGraphicsCaps().hasCubeArrayTexture = false;
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(Make<Texture2DArray>().InitTexture(4, 4, 1, kRGBA8, 0, 1));
        EXPECT_FALSE(Make<CubemapArray>().InitTexture(4, 4, 1, kRGBA8, 0, 1));
        EXPECT_EQ((Strings{"Texture2DArray is not supported on this platform/GPU", "TextureCubeArray is not supported on this platform/GPU"}),
                  Messages(capture));
    }
    // Only the 2D array feature is needed for what follows.
    GetGraphicsCaps().has2DArrayTexture = true;

    // Only the Metal device refuses the YUV format.
    EXPECT_TRUE(Make<Texture2DArray>().InitTexture(4, 4, 1, 141, 0, 1));
    // The same request succeeded just above, so the renderer alone explains the refusal. Each test
    // has its own device, so the renderer need not be set back.
    m_Device.SetRenderer(kGfxRendererMetal);
    ScopedLogCapture metal;
    EXPECT_FALSE(Make<Texture2DArray>().InitTexture(4, 4, 1, 141, 0, 1));
    EXPECT_EQ(Strings{"Metal does not support YUV2 texture format for Texture2DArray"}, Messages(metal));
}

// Compares the same request for a volume and an array, then uses shapes where the two kinds differ
// in chain length, unit size and fill byte.
TEST_F(TextureArraysTest, MipCountsSizesAndFillBytesFollowTheKind)
{
    struct Case
    {
        uint32_t flags;
        int32_t requested;
        int32_t mips;
    };
    // A 16 x 8 x 4 request: the full chain has 5 levels.
    const Case cases[] = {{1, 0, 5}, {1, -1, 5}, {1, 6, 5}, {1, 5, 5}, {1, 3, 3}, {0, 3, 1}, {0, -1, 1}};
    // With the flag set, 0, -1 and a request past the chain all give the full 16, 8, 4, 2, 1,
    // while 3 gives three levels. Without the flag the result is one level whatever is asked.
    for (const Case& c : cases)
    {
        Texture3D& volume = Make<Texture3D>();
        ASSERT_TRUE(volume.InitTexture(16, 8, 4, kRGBA8, c.flags, c.requested));
        EXPECT_EQ(c.mips, volume.GetMipmapCount()) << c.requested;
        Texture2DArray& array = Make<Texture2DArray>();
        // The counts agree with the volume's because the width of 16 is the largest side in both
        // cases.
        ASSERT_TRUE(array.InitTexture(16, 8, 4, kRGBA8, c.flags, c.requested));
        EXPECT_EQ(c.mips, array.GetMipmapCount()) << c.requested;
    }
    // Depth counts for a volume's chain only.
    Texture2DArray& deep = Make<Texture2DArray>();
    // The chain comes from the 2 x 2 slice and has two levels; a volume of 2 x 2 x 64 would have
    // seven. Each slice takes 16 + 4 = 20 bytes, and 64 of them take 1280.
    ASSERT_TRUE(deep.InitTexture(2, 2, 64, kRGBA8, 1, -1));
    EXPECT_EQ(2, deep.GetMipmapCount());
    EXPECT_EQ(64u * (16 + 4), deep.GetDataSize());
    EXPECT_EQ(20u, deep.GetUnitSize());

    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(4, 2, 2, kRGBA8SRGB, 1, -1));
    // All three sides halve from level to level but stay at least 1: 4 x 2 x 2, 2 x 1 x 1 and 1 x
    // 1 x 1, which take 64 + 8 + 4 = 76 bytes.
    EXPECT_EQ(uint64_t(4 * 2 * 2 * 4 + 2 * 1 * 1 * 4 + 4), volume.GetDataSize());
    EXPECT_EQ(1, volume.GetStoredColorSpace());
    EXPECT_EQ(3, volume.GetDimension());
    EXPECT_EQ(2, volume.GetGLDepth());
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(4, 4, 2, kR8, 0, 1));
    EXPECT_EQ(16u, cubes.GetUnitSize());
    // Two cubemaps count as 12 faces in the depth, while the unit size above is one face of 4 x 4
    // bytes.
    EXPECT_EQ(12, cubes.GetGLDepth());
    EXPECT_EQ(6, cubes.GetDimension());
    EXPECT_EQ(0.25f, cubes.GetTexelSize().y);
    // The fill byte differs by kind, 0xCD here and 0xFF for the cubemap array. The assertion stops
    // at the first wrong byte, so a failure is not reported once per byte.
    for (uint64_t i = 0; i < volume.GetDataSize(); ++i)
        ASSERT_EQ(0xCD, volume.GetPixelData()[i]) << i;
    for (uint64_t i = 0; i < cubes.GetDataSize(); ++i)
        ASSERT_EQ(0xFF, cubes.GetPixelData()[i]) << i;
}

// One upload of each kind is recorded in a known order, then the pixels are dropped by a second
// upload, and last the device feature is taken away.
TEST_F(TextureArraysTest, UploadsSendTheLayoutAndAnUnreadableTextureKeepsNoPixels)
{
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kRGBA8, 0, 1));
    Texture2DArray& array = Make<Texture2DArray>();
    // A slice holds 2 x 1 texels and a second level of one texel, so 8 + 4 = 12 bytes; the three
    // slices take 36.
    ASSERT_TRUE(array.InitTexture(2, 1, 3, kRGBA8, 1, -1));
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(1, 1, 2, kRGBA8, 0, 1));
    // Byte 31 is the last of the 2 * 2 * 2 * 4 = 32, so the mark shows that the whole volume is
    // sent.
    volume.GetWritablePixelData()[31] = 9;
    // The flag is set before Apply, since it is the upload that decides whether the pixels are
    // kept.
    array.SetIsReadable(false);
    volume.Apply(false);
    array.Apply(true);
    cubes.Apply(false);
    ASSERT_EQ(3u, m_Device.m_Uploads.size());
    const ElementRecordingDevice::Upload& v = m_Device.m_Uploads[0];
    EXPECT_EQ("volume", v.kind);
    EXPECT_EQ(32u, v.size);
    EXPECT_EQ(2, v.depth);
    EXPECT_EQ(9, v.bytes[31]);
    const ElementRecordingDevice::Upload& a = m_Device.m_Uploads[1];
    EXPECT_EQ("array", a.kind);
    EXPECT_EQ(12u, a.size);
    EXPECT_EQ(3, a.depth);
    EXPECT_EQ(2, a.mips);
    // Level 1 of each slice is rebuilt from level 0.
    EXPECT_EQ(0xFF, a.bytes[8]);
    const ElementRecordingDevice::Upload& c = m_Device.m_Uploads[2];
    EXPECT_EQ("cubearray", c.kind);
    EXPECT_EQ(4u, c.size);
    // For this kind the device records the cubemap count as the height, so 2 is the count and not
    // a side.
    EXPECT_EQ(2, c.height);
    // The casts give the list one element type; pointers to three different classes would not
    // deduce one.
    for (Texture* texture : {static_cast<Texture*>(&volume), static_cast<Texture*>(&array), static_cast<Texture*>(&cubes)})
    {
        EXPECT_TRUE(texture->IsUploaded());
        EXPECT_EQ(texture, Texture::FindTextureWithID(texture->GetTextureID()));
    }
    // The upload above was sent in full, and only afterwards did the array give up its buffer and
    // its size.
    EXPECT_EQ(nullptr, array.GetPixelData());
    EXPECT_EQ(0u, array.GetDataSize());
    EXPECT_NE(nullptr, volume.GetPixelData());

    // The volume still has its pixels, so this Apply uploads again and then drops them. The
    // references v, a and c must not be used after it, because the new record may move the
    // vector's elements.
    volume.SetIsReadable(false);
    volume.Apply(false);
    {
        ScopedLogCapture capture;
        // The image has the shape level 0 needs, two slices of 2 x 2 stacked to 2 x 4, so the
        // refusal can only come from the missing pixels.
        Image target(2, 4, kTexFormatRGBA32);
        EXPECT_FALSE(volume.ReadMipLevel(&target, 0));
        EXPECT_EQ(Strings{"Texture has no data"}, Messages(capture));
    }

    // Without the device feature nothing is sent and nothing is said.
    GetGraphicsCaps().has3DTexture = false;
    Texture3D& unsent = Make<Texture3D>();
    // Creating a volume does not depend on the device feature; only the upload does.
    ASSERT_TRUE(unsent.InitTexture(1, 1, 1, kRGBA8, 0, 1));
    m_Device.m_Uploads.clear();
    ScopedLogCapture silent;
    unsent.Apply(false);
    EXPECT_TRUE(m_Device.m_Uploads.empty());
    EXPECT_TRUE(Messages(silent).empty());
    EXPECT_FALSE(unsent.IsUploaded());
}

// Destroying an uploaded texture of each kind takes it out of the texture-ID table and hands its
// ID back to the device, as for every other texture.
TEST_F(TextureArraysTest, ADestroyedTextureOfEachKindLeavesTheTableAndFreesItsID)
{
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(1, 1, 1, kRGBA8, 0, 1));
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(1, 1, 2, kRGBA8, 0, 1));
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(1, 1, 1, kRGBA8, 0, 1));
    // The loop works on the common base, so destruction must find the right teardown through
    // virtual calls.
    for (TextureElementBase* texture :
         {static_cast<TextureElementBase*>(&volume), static_cast<TextureElementBase*>(&array), static_cast<TextureElementBase*>(&cubes)})
    {
        texture->Apply(false);
        // The ID is copied out because the texture cannot be asked once it is destroyed.
        const uint32_t id = texture->GetTextureID().m_ID;
        // Confirms that the upload entered the texture in the table; otherwise the null result
        // after the destruction would prove nothing.
        ASSERT_EQ(texture, static_cast<TextureElementBase*>(Texture::FindTextureWithID(TextureID(id))));
        DestroySingleObject(texture);
        EXPECT_EQ(nullptr, Texture::FindTextureWithID(TextureID(id)));
        ASSERT_FALSE(m_Device.m_Freed.empty());
        // The last freed ID must be this texture's own, not merely some ID.
        EXPECT_EQ(id, m_Device.m_Freed.back());
    }
}

TEST_F(TextureArraysTest, ReadMipLevelStacksTheSlicesOfOneLevel)
{
    Texture3D& volume = Make<Texture3D>();
    // Level 0 takes 2 * 2 * 2 = 8 bytes and level 1 a single byte, so the buffer holds 9.
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kR8, 1, -1));
    uint8_t* texels = volume.GetWritablePixelData();
    for (int32_t i = 0; i < 8; ++i)
        texels[i] = uint8_t(10 + i);
    // Index 8 is the first byte behind level 0 and therefore the one texel of level 1.
    texels[8] = 99;
    // Two slices of two rows need a height of 4. The second slice starts at texel 4 of the image,
    // which must hold 14.
    Image level0(2, 4, ::GetTextureFormat(kR8));
    ASSERT_TRUE(volume.ReadMipLevel(&level0, 0));
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(10 + i, level0.GetImageData()[i]) << i;
    // At level 1 the depth has halved to one slice, so the target is 1 x 1.
    Image level1(1, 1, ::GetTextureFormat(kR8));
    ASSERT_TRUE(volume.ReadMipLevel(&level1, 1));
    EXPECT_EQ(99, level1.GetImageData()[0]);

    // Tried before the capture starts, so the two messages checked below belong to the level
    // checks alone.
    EXPECT_FALSE(volume.ReadMipLevel(nullptr, 0));
    ScopedLogCapture capture;
    // The chain has levels 0 and 1, so 2 is the first level past it.
    EXPECT_FALSE(volume.ReadMipLevel(&level1, 2));
    EXPECT_FALSE(volume.ReadMipLevel(&level1, -1));
    EXPECT_EQ((Strings{"Invalid mip level", "Invalid mip level"}), Messages(capture));
}

// Stores one texture of each kind and reads it back under both active colour spaces. The mark
// bytes differ between the kinds.
TEST_F(TextureArraysTest, StoredFormsRoundTripAndTakeTheColourSpaceTwin)
{
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(2, 2, 2, kRGBA8SRGB, 0, 1));
    volume.GetWritablePixelData()[5] = 42;
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(1, 2, 3, kRGBA8, 1, -1));
    // A slice takes 8 + 4 = 12 bytes, so byte 13 lies in the second slice and proves that more
    // than the first is kept.
    array.GetWritablePixelData()[13] = 43;
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(2, 2, 1, kRGBA8, 0, 1));
    // Faces take 16 bytes, so byte 90 lies in the last of the six.
    cubes.GetWritablePixelData()[90] = 44;

    for (const ColorSpace space : {kLinearColorSpace, kGammaColorSpace})
    {
        // The unary plus turns each lambda into a plain function pointer, which gives both
        // branches of the conditional the same type.
        SetActiveColorSpaceQuery(space == kLinearColorSpace ? +[] { return kLinearColorSpace; } : +[] { return kGammaColorSpace; });
        TextureElementBase* sources[] = {&volume, &array, &cubes};
        // New copies are made for each colour space, so nothing read in the first pass can pass
        // for a result of the second.
        TextureElementBase* copies[] = {&Make<Texture3D>(), &Make<Texture2DArray>(), &Make<CubemapArray>()};
        for (int32_t i = 0; i < 3; ++i)
        {
            const serialize_test::StoredForm form = serialize_test::StoreObject(*sources[i]);
            serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { copies[i]->VirtualRedirectTransfer(t); });
            EXPECT_EQ(sources[i]->GetGLWidth(), copies[i]->GetGLWidth()) << i;
            EXPECT_EQ(sources[i]->GetGLDepth(), copies[i]->GetGLDepth()) << i;
            EXPECT_EQ(sources[i]->GetMipmapCount(), copies[i]->GetMipmapCount()) << i;
            EXPECT_EQ(sources[i]->GetUnitSize(), copies[i]->GetUnitSize()) << i;
            // The sizes must agree before the bytes are compared, or the comparison would run past
            // the shorter buffer.
            ASSERT_EQ(sources[i]->GetDataSize(), copies[i]->GetDataSize()) << i;
            EXPECT_EQ(0, std::memcmp(sources[i]->GetPixelData(), copies[i]->GetPixelData(), size_t(sources[i]->GetDataSize()))) << i;
            // Storing the copy again gives identical bytes only here: under gamma the volume is
            // read with the linear twin of its format, so its stored format number differs.
            if (space == kLinearColorSpace)
            {
                EXPECT_EQ(form.bytes, serialize_test::StoreObject(*copies[i]).bytes) << i;
            }
        }
        // The volume was stored as sRGB data, so it keeps the sRGB format under linear and becomes
        // kRGBA8 under gamma. The array was stored as linear data and stays the same under both.
        EXPECT_EQ(space == kLinearColorSpace ? kRGBA8SRGB : kRGBA8, copies[0]->GetFormat());
        EXPECT_EQ(kRGBA8, copies[1]->GetFormat());
    }
    // The query is global, so it is cleared for the tests that follow.
    SetActiveColorSpaceQuery(nullptr);
}

TEST_F(TextureArraysTest, DamagedStoredSizesAreNeverHandedToTheDevice)
{
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(4, 4, 2, kRGBA8, 0, 1));
    serialize_test::StoredForm form = serialize_test::StoreObject(array);
    Texture2DArray& copy = Make<Texture2DArray>();
    // The depth field claims more slices than the stored bytes hold.
    serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
    // The unchanged bytes are read first, which shows that the form is sound and that the later
    // refusal comes from the patch.
    ASSERT_EQ(2, copy.GetDepth());
    std::vector<uint8_t> bytes = form.bytes;
    const int32_t two = 2;
    // Three slices of 64 bytes need 192 bytes, while only 128 are stored.
    const int32_t many = 3;
    bool patched = false;
    // Looks for width, height and depth as three integers in a row. Steps of 4 suffice because
    // these fields start on 4-byte boundaries.
    for (size_t i = 0; i + 12 <= bytes.size() && !patched; i += 4)
    {
        int32_t fields[3];
        std::memcpy(fields, bytes.data() + i, 12);
        if (fields[0] == 4 && fields[1] == 4 && fields[2] == two)
        {
            std::memcpy(bytes.data() + i + 8, &many, 4);
            patched = true;
        }
    }
    // Without this check, a search that found nothing would leave the bytes undamaged and the test
    // would examine a valid texture.
    ASSERT_TRUE(patched);
    Texture2DArray& damaged = Make<Texture2DArray>();
    serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { damaged.VirtualRedirectTransfer(t); });
    m_Device.m_Uploads.clear();
    ScopedLogCapture capture;
    // Reading alone does not report the mismatch. The awakening starts the upload, which compares
    // the buffer with the layout and sends nothing.
    damaged.AwakeFromLoad(kAwakeFromLoadReadFromFile);
    EXPECT_TRUE(m_Device.m_Uploads.empty());
    EXPECT_EQ(Strings{"Texture data does not hold its size and format"}, Messages(capture));
}

// A stored resource-file range is held by the file it names: one inside the file reads as stored;
// one past the file's end or of a file that is not there is reported with the texture's name and
// leaves the texture without pixels, so that nothing is read from the file or uploaded.
TEST_F(TextureArraysTest, AStoredResourceFileRangeIsCheckedAgainstTheFile)
{
    // The range check consults the file through the virtual file system, so that must exist before
    // the first read.
    vfs_test::EnsureVirtualFileSystem();
    const vfs_test::TempDirectory folder;
    ASSERT_TRUE(vfs_test::WriteWholeFile(folder / "slices.resS", std::vector<uint8_t>(256, 0x5A)));
    // The file has 256 bytes and each range 128. From offset 128 the range ends exactly at the
    // file's end and is kept; from 129 it ends at 257, one byte too far.
    const struct
    {
        const char* what;
        std::string path;
        uint32_t offset;
        bool kept;
    } cases[] = {
        {"inside the file", folder / "slices.resS", 128, true},
        {"a byte past the file's end", folder / "slices.resS", 129, false},
        {"a file that is not there", folder / "missing.resS", 0, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Texture2DArray& array = Make<Texture2DArray>();
        array.SetName("Slices");
        ASSERT_TRUE(array.InitTexture(4, 4, 2, kRGBA8, 0, 1));
        StreamingInfo range;
        range.offset = c.offset;
        // Matches the array's own pixels, 4 * 4 * 4 * 2 = 128 bytes, so the size of the range
        // agrees with the layout.
        range.size = 128;
        range.path = c.path.c_str();
        array.SetStreamData(range);
        const serialize_test::StoredForm form = serialize_test::StoreObject(array);
        Texture2DArray& copy = Make<Texture2DArray>();
        ScopedLogCapture capture;
        // The range is checked while reading, so the capture has to be open here and not only at
        // the awakening.
        serialize_test::ReadBytes(form.bytes, [&](BinaryReadTransfer& t) { copy.VirtualRedirectTransfer(t); });
        const Strings messages = Messages(capture);
        if (c.kept)
        {
            // The text after the check is evaluated only on failure, so an empty message list is
            // not indexed.
            EXPECT_TRUE(messages.empty()) << messages[0];
            EXPECT_EQ(range.path, copy.GetStreamData().path);
            continue;
        }
        ASSERT_EQ(1u, messages.size());
        // A position of 0 means the message starts with this text. The rest is left open because
        // the offset and the path differ from row to row.
        EXPECT_EQ(0u, messages[0].find("Texture data of 'Slices' is not in its resource file: 128 bytes at ")) << messages[0];
        EXPECT_TRUE(copy.GetStreamData().path.empty());
        // A rejected range clears both the stream data and the pixel buffer, so nothing is left to
        // upload from.
        EXPECT_EQ(nullptr, copy.GetPixelData());
        m_Device.m_Uploads.clear();
        copy.AwakeFromLoad(kAwakeFromLoadReadFromFile);
        EXPECT_TRUE(m_Device.m_Uploads.empty());
    }
}

// A damaged mip count reads as the levels the size allows: 8 x 4 x 2 has 4, 4 x 4 has 3, 2 x 2
// faces have 2.
TEST_F(TextureArraysTest, AStoredMipCountPastTheSizesChainReadsAsTheWholeChain)
{
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(8, 4, 2, kRGBA8, 1, -1));
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(4, 4, 3, kRGBA8, 1, -1));
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(2, 2, 1, kRGBA8, 1, -1));
    struct Case
    {
        TextureElementBase* source;
        TextureElementBase* copy;
        // The cubemap array stores no height, only the edge and the count, so it has two entries
        // where the others have three.
        std::vector<int32_t> sizes; // the stored size fields before the mip count
    };
    const Case cases[] = {
        {&volume, &Make<Texture3D>(), {8, 4, 2}},
        {&array, &Make<Texture2DArray>(), {4, 4, 3}},
        {&cubes, &Make<CubemapArray>(), {2, 1}},
    };
    for (const Case& c : cases)
    {
        const int32_t levels = c.source->GetMipmapCount();
        std::vector<uint8_t> bytes = serialize_test::StoreObject(*c.source).bytes;
        std::vector<int32_t> fields = c.sizes;
        // The mip count directly follows the sizes in the stored form. For the volume the pattern
        // is 8, 4, 2, 4, and its last integer is the one to damage.
        fields.push_back(levels);
        const size_t span = fields.size() * 4;
        size_t at = 0;
        // When nothing matches, the walk ends with at + span past the end, which the assertion
        // below turns into a failure before any byte is written.
        while (at + span <= bytes.size() && std::memcmp(bytes.data() + at, fields.data(), span) != 0)
            at += 4;
        ASSERT_LE(at + span, bytes.size()) << levels;
        // One level too many is the smallest excess, and INT32_MAX is the largest value the field
        // can hold. Both overwrite the same four bytes, so the second needs no new search.
        for (const int32_t stored : {levels + 1, INT32_MAX})
        {
            std::memcpy(bytes.data() + at + span - 4, &stored, 4);
            // The same copy is read into twice; the second reading replaces what the first left.
            serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { c.copy->VirtualRedirectTransfer(t); });
            EXPECT_EQ(levels, c.copy->GetMipmapCount()) << stored;
        }
    }
}

// A stored side, depth or cubemap count past the bounds the size sums need (a cubemap count of
// 400,000,000 once overflowed its face count, count times 6, when the streamed upload was
// described) is reported and read as an empty texture, whose upload describes no pixels.
TEST_F(TextureArraysTest, AStoredSizeOutsideTheStoredBoundsIsReportedAndReadAsEmpty)
{
    Texture3D& volume = Make<Texture3D>();
    ASSERT_TRUE(volume.InitTexture(8, 4, 2, kRGBA8, 0, 1));
    volume.SetName("Volume");
    Texture2DArray& array = Make<Texture2DArray>();
    ASSERT_TRUE(array.InitTexture(4, 4, 3, kRGBA8, 0, 1));
    array.SetName("Slices");
    CubemapArray& cubes = Make<CubemapArray>();
    ASSERT_TRUE(cubes.InitTexture(2, 2, 1, kRGBA8, 0, 1));
    cubes.SetName("Cubes");
    struct Case
    {
        TextureElementBase* source;
        TextureElementBase* copy;
        std::vector<int32_t> sizes; // the stored size fields
        // An index into the sizes of this row, so it also gives the byte offset of the damaged
        // field, four bytes for each step.
        size_t damaged;             // which of them
        int32_t value;
        const char* report;
    };
    // The allowed range is 0 to 65536, so -1 and 65537 are the nearest values outside it. The
    // cubemap report shows 2 x 2 although only the edge is stored, because the reader copies the
    // width into the height before the check.
    const Case cases[] = {
        {&cubes, &Make<CubemapArray>(), {2, 1}, 1, 400000000, "Texture 'Cubes' has an out of range size (2 x 2 x 400000000); it is read as empty"},
        {&array,
         &Make<Texture2DArray>(),
         {4, 4, 3},
         0,
         INT32_MAX,
         "Texture 'Slices' has an out of range size (2147483647 x 4 x 3); it is read as empty"},
        {&array, &Make<Texture2DArray>(), {4, 4, 3}, 2, -1, "Texture 'Slices' has an out of range size (4 x 4 x -1); it is read as empty"},
        {&volume, &Make<Texture3D>(), {8, 4, 2}, 2, 65537, "Texture 'Volume' has an out of range size (8 x 4 x 65537); it is read as empty"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.report);
        std::vector<uint8_t> bytes = serialize_test::StoreObject(*c.source).bytes;
        const size_t span = c.sizes.size() * 4;
        size_t at = 0;
        while (at + span <= bytes.size() && std::memcmp(bytes.data() + at, c.sizes.data(), span) != 0)
            at += 4;
        ASSERT_LE(at + span, bytes.size());
        // Only one field is changed, yet all three sizes must read as 0.
        std::memcpy(bytes.data() + at + c.damaged * 4, &c.value, 4);
        {
            // The capture ends with its block, so it holds the messages of the reading only.
            ScopedLogCapture capture;
            serialize_test::ReadBytes(bytes, [&](BinaryReadTransfer& t) { c.copy->VirtualRedirectTransfer(t); });
            EXPECT_EQ(Strings{c.report}, Messages(capture));
        }
        EXPECT_EQ(0, c.copy->GetGLWidth());
        // Holds for the cubemap array too, whose depth is its count times six: 0 * 6 is 0.
        EXPECT_EQ(0, c.copy->GetGLDepth());
        AsyncTextureUploadJob job;
        // Describing the streamed upload is the step that multiplies the count, so it is run on
        // the emptied texture as well.
        c.copy->FillAsyncUploadDesc(job, 0);
        EXPECT_EQ(0, job.width);
        EXPECT_EQ(0, job.depth);
    }
}

TEST_F(TextureArraysTest, AScriptCreationThatFailsLeavesNoTextureBehind)
{
    // At level 1 the cubemap of edge 100 is refused for its mip levels. The other three rows fail
    // on their sizes at any level.
    GetGraphicsCaps().npotLevel = 1;
    struct Case
    {
        const char* kind;
        // Lambdas without captures convert to plain function pointers, so calls with different
        // parameter lists fit one table.
        bool (*create)();
    };
    // The script object may be null in these calls because a failed creation returns before
    // anything is attached to it.
    const Case cases[] = {
        {"Cubemap", [] { return Cubemap_Internal_CreateImpl(nullptr, 100, -1, int32_t(kRGBA8), 1, nullptr); }},
        {"Texture3D", [] { return Texture3D_Internal_CreateImpl(nullptr, 2049, 1, 1, 1, int32_t(kRGBA8), 0); }},
        {"Texture2DArray", [] { return Texture2DArray_Internal_CreateImpl(nullptr, 4, 4, 0, 1, int32_t(kRGBA8), 0); }},
        {"CubemapArray", [] { return CubemapArray_Internal_CreateImpl(nullptr, 4, 342, 1, int32_t(kRGBA8), 0); }},
    };
    for (const Case& c : cases)
    {
        ScopedLogCapture capture;
        EXPECT_FALSE(c.create()) << c.kind;
        // Checked with an assertion because the next line reads the first entry.
        ASSERT_EQ(1u, capture.GetEntries().size()) << c.kind;
        // The creation returns only a bool, so the ID in the log entry is the one trace of the
        // texture. It exists because the texture is registered before its initialisation runs.
        const InstanceID id = capture.GetEntries()[0].instanceID;
        EXPECT_NE(kInstanceIDNone, id) << c.kind;
        // An ID that is no longer registered means that the texture was destroyed and not just
        // left without a managed object.
        EXPECT_EQ(nullptr, FindRegisteredObject(id)) << c.kind;
    }
}

// Older volume data: a bool "m_MipMap" where the mip count is (version 1) and a texture format
// where the graphics format is, translated through the sRGB column for sRGB data.
TEST_F(TextureArraysTest, VersionOneVolumeDataTakesItsMipFlagAndTextureFormat)
{
    // Under linear, data marked as sRGB keeps an sRGB format, so both columns of the translation
    // can be told apart in the result.
    SetActiveColorSpaceQuery([] { return kLinearColorSpace; });
    struct Case
    {
        bool mipMap;
        int32_t colorSpace;
        int32_t mips;
    };
    // With the flag set, 8 x 4 x 2 gives the levels 8, 4, 2 and 1; without it there is one level.
    for (const Case& c : {Case{true, 0, 4}, Case{false, 1, 1}})
    {
        Texture3D& source = Make<Texture3D>();
        ASSERT_TRUE(source.InitTexture(8, 4, 2, kRGBA8, 1, -1));
        serialize_test::StoredForm form = serialize_test::StoreObject(source);
        // The tolerant reader goes by the type tree, so the older layout has to be described there
        // as well as written into the bytes.
        const TypeTreeIterator mips = serialize_test::Find(form.tree, {"m_MipCount"});
        ASSERT_FALSE(mips.IsNull());
        mips.SetFieldName("m_MipMap");
        mips.SetTypeName("bool");
        const_cast<TypeTreeNode&>(mips.GetNode()).m_ByteSize = 1;
        // Version 1 makes the reader take both older paths: the mip flag, read for version 1
        // alone, and the texture format, read for versions below 3.
        const_cast<TypeTreeNode&>(form.tree.Root().GetNode()).m_Version = 1;
        // After the empty name and the fallback fields: colour space, format, three sizes, mips.
        const size_t colorSpaceAt = 12, formatAt = 16, mipsAt = 32;
        int32_t stored[6];
        std::memcpy(stored, form.bytes.data() + colorSpaceAt, sizeof(stored));
        // Pins the offsets above to known values. If a field is added in front, the test stops
        // here and does not patch the wrong bytes.
        ASSERT_EQ((std::vector<int32_t>{0, int32_t(kRGBA8), 8, 4, 2, 4}), std::vector<int32_t>(stored, stored + 6));
        const int32_t textureFormat = kTexFormatBGRA32;
        const uint32_t translated = GetGraphicsFormat(kTexFormatBGRA32, c.colorSpace == 1, kLinearColorSpace);
        // The translated number must differ from what the same value would give if taken for a
        // graphics format, or the test could not tell whether a translation happened.
        ASSERT_NE(translated, c.colorSpace == 1 ? GetSRGBFormat(kTexFormatBGRA32) : GetLinearFormat(kTexFormatBGRA32));
        std::memcpy(form.bytes.data() + colorSpaceAt, &c.colorSpace, 4);
        std::memcpy(form.bytes.data() + formatAt, &textureFormat, 4);
        // The flag takes one byte and the reader then aligns, so the other three bytes are padding
        // and the fields behind keep their places.
        const uint8_t flag[4] = {uint8_t(c.mipMap ? 1 : 0), 0, 0, 0};
        std::memcpy(form.bytes.data() + mipsAt, flag, 4);
        Texture3D& copy = Make<Texture3D>();
        serialize_test::ReadObjectTolerantly(form, copy);
        EXPECT_EQ(c.mips, copy.GetMipmapCount()) << c.mipMap;
        EXPECT_EQ(translated, copy.GetFormat()) << c.mipMap;
        EXPECT_EQ(c.colorSpace == 1, IsSRGBFormat(copy.GetFormat()));
        EXPECT_EQ(2, copy.GetGLDepth());
        // The size comes from the stored pixels and not from the mip count, so all 256 + 32 + 8 +
        // 4 = 300 bytes are kept even when the flag leaves one level.
        EXPECT_EQ(source.GetDataSize(), copy.GetDataSize());
    }
    SetActiveColorSpaceQuery(nullptr);
}
