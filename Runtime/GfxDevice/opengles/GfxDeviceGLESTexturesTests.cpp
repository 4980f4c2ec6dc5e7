/*
 * Drives uploads, sub-image updates, copies, sparse tiles and native registration of the GLES
 * device and checks them in two ways. Some tests replace or count entries of the device's GL
 * function table and compare what GL was handed; others draw the texture with the fixture's
 * helpers and compare the pixels read back. The replaced functions are captureless, so they write
 * to file-level vectors, which a test clears before each upload it examines. Changes to the shared
 * GraphicsCaps are undone inside the test that makes them. Several tests repeat their work through
 * a threaded client, which is stopped before its results are compared.
 */
#include <gtest/gtest.h>
#include <string>
#include <tuple>
#include "Runtime/GfxDevice/GfxTextureParams.h"
#include "Runtime/GfxDevice/TextureUploadTestSupport.h"
#include "Runtime/GfxDevice/opengles/GLESTextureTestSupport.h"
#include "Runtime/GfxDevice/opengles/TextureIdMapGLES.h"
#include "Runtime/Graphics/GraphicsCaps.h"
#include "Runtime/Graphics/TextureDataSize.h"
#include "Runtime/Graphics/TextureDecompression.h"
#include "Runtime/Graphics/TextureFormat.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
using TexturesGLESTest = GLESTextureDrawTest;

// The OpenGL ES 3.2 level, where image copies are core.
class TextureCopiesGLESTest : public GLESTextureDrawTest
{
protected:
    int32_t TestAPI() const override { return 0; }
};

// Gives a pointer into the caller's own buffer, valid until that buffer is resized or destroyed.
// Rows are tightly packed with four bytes a texel, so (1, 2) in an image of side 4 is at byte (2 *
// 4 + 1) * 4 = 36.
uint8_t* Texel(GLESTextureDrawTest::Pixels& pixels, int32_t x, int32_t y, int32_t side = 4)
{
    return pixels.data() + (size_t(y) * side + x) * 4;
}

// The first format that no format of its fallback chain lets the device sample, and the first
// block-compressed one that is sampled through a fallback.
uint32_t FindFormat(bool decompressed)
{
    // The answer depends on the running context, so the tests work on whatever formats the driver
    // happens to lack instead of naming one.
    const GraphicsCaps& caps = GetGraphicsCaps();
    for (uint32_t format = 1; format < kGraphicsFormatCount; ++format)
    {
        // GetCompatibleFormat is read three ways here: 0 means that no fallback can be sampled,
        // the same format means direct support, and another format means that the upload is
        // converted.
        const uint32_t upload = caps.GetCompatibleFormat(format, kFormatUsageBitSample);
        // Entries without a block size and depth or stencil formats are passed over, so the caller
        // gets a colour format whose buffer it can size.
        if (!decompressed && upload == 0 && GetGraphicsFormatDesc(format).blockSize != 0 && !IsDepthFormat(format) && !IsStencilFormat(format))
            return format;
        if (decompressed && IsCompressedFormat(format) && upload != 0 && upload != format)
            return format;
    }
    // Zero can stand for "none found" because the search starts at 1. The callers assert on it
    // before using the format.
    return 0;
}
// What GL is handed for each level of an upload, recorded in place of the image calls: the data
// and size of a compressed level, a copy of the texels of a level converted for upload.
struct UploadedLevel
{
    int32_t level;
    // Borrowed, and kept for its address. For a converted level it points into a buffer of the
    // device, so it must not be read once the upload is over; that is what texels is for.
    const void* data;
    // The size passed to a compressed call. It stays 0 for levels recorded by RecordTexels, whose
    // GL calls carry no byte count.
    int64_t bytes;
    std::vector<uint8_t> texels;
};
// Entries stand in the order of the GL calls, which ExpectStoredLevels relies on to tell layers
// and levels apart.
std::vector<UploadedLevel> s_Uploaded;
// Must be set before an upload that may go through RecordTexels, since the GL call gives only a
// width and a height and the copy is sized by this format.
uint32_t s_ConvertedFormat = 0;

// The entry is added before the null check, so a level given no pixels still counts as a call. The
// texels are copied during the call because GL promises no use of the pointer after it returns.
void RecordTexels(GLint level, GLsizei width, GLsizei height, const void* data)
{
    const auto* texels = static_cast<const uint8_t*>(data);
    s_Uploaded.push_back({level, data, 0, {}});
    if (texels != nullptr)
        s_Uploaded.back().texels.assign(texels, texels + ComputeTextureSize(width, height, s_ConvertedFormat));
}

// The replacements do not call the driver, so a texture uploaded under them has no contents to
// draw. Whole-image and sub-image calls produce the same kind of entry, so the checks do not
// depend on which of them the device picks for a level.
void RecordImageCalls(ApiGLES& api)
{
    api.glCompressedTexImage2D = [](GLenum, GLint level, GLenum, GLsizei, GLsizei, GLint, GLsizei size, const void* data) {
        s_Uploaded.push_back({level, data, size, {}});
    };
    api.glCompressedTexSubImage2D = [](GLenum, GLint level, GLint, GLint, GLsizei, GLsizei, GLenum, GLsizei size, const void* data) {
        s_Uploaded.push_back({level, data, size, {}});
    };
    api.glCompressedTexSubImage3D = [](GLenum, GLint level, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLenum, GLsizei size, const void* data) {
        s_Uploaded.push_back({level, data, size, {}});
    };
    api.glTexImage2D = [](GLenum, GLint level, GLint, GLsizei width, GLsizei height, GLint, GLenum, GLenum, const void* data) {
        RecordTexels(level, width, height, data);
    };
    api.glTexSubImage2D = [](GLenum, GLint level, GLint, GLint, GLsizei width, GLsizei height, GLenum, GLenum, const void* data) {
        RecordTexels(level, width, height, data);
    };
    // The depth argument is ignored and one slice's worth of texels is copied. That suits arrays,
    // which are expected to arrive as one call for each slice and level.
    api.glTexSubImage3D = [](GLenum, GLint level, GLint, GLint, GLint, GLsizei width, GLsizei height, GLsizei, GLenum, GLenum, const void* data) {
        RecordTexels(level, width, height, data);
    };
}

// Each recorded level of an upload of `layers` layers of `pixels`, `layerBytes` apart (each
// layer's levels laid out as `offsetOf` and `sizeOf` say), is the stored level: its own bytes at their own size, or those
// bytes converted.
template<typename OffsetOf, typename SizeOf>
void ExpectStoredLevels(const uint8_t* pixels, size_t layers, size_t layerBytes, uint32_t format, uint32_t upload, int32_t width, int32_t height,
                        OffsetOf offsetOf, SizeOf sizeOf, const std::string& what)
{
    // An ASSERT in this helper returns from the helper alone; a caller that must stop as well has
    // to look at HasFatalFailure.
    ASSERT_FALSE(s_Uploaded.empty()) << what;
    ASSERT_EQ(0u, s_Uploaded.size() % layers) << what;
    // The level count is taken from the record: 18 calls for the 6 faces of a 6 x 6 cubemap make 3
    // levels a face.
    const size_t levels = s_Uploaded.size() / layers;
    for (size_t i = 0; i < s_Uploaded.size(); ++i)
    {
        const UploadedLevel& uploaded = s_Uploaded[i];
        const int32_t level = uploaded.level, w = std::max(width >> level, 1), h = std::max(height >> level, 1);
        // Calls must come layer by layer, with the levels ascending from 0 inside each layer.
        ASSERT_EQ(int32_t(i % levels), level) << what;
        // The layer is the quotient and the level the remainder: with 3 levels, entry 7 is level 1
        // of layer 2, so its bytes start at 2 * layerBytes + offsetOf(1).
        const uint8_t* stored = pixels + (i / levels) * layerBytes + offsetOf(level);
        if (upload == format)
        {
            // Comparing addresses and not contents proves that a directly supported format is
            // handed to GL in place, without a copy, and catches a wrong offset even where the
            // bytes happen to agree.
            ASSERT_EQ(static_cast<const void*>(stored), uploaded.data) << what << " level " << level;
            ASSERT_EQ(sizeOf(level), uploaded.bytes) << what << " level " << level;
            continue;
        }
        // A format the CPU decoder does not write is uploaded as whatever the conversion buffer
        // held: only the level's place is known then.
        std::vector<uint8_t> expected(size_t(ComputeTextureSize(w, h, upload)), 0), unwritten(expected.size(), 0xFF);
        // The same conversion runs over a buffer of zeros and one of 0xFF. A byte the decoder
        // leaves alone differs between the two, so equal buffers mean that the whole result was
        // written and can be compared.
        ConvertImages(format, stored, upload, expected.data(), w, h, 1);
        ConvertImages(format, stored, upload, unwritten.data(), w, h, 1);
        if (expected == unwritten)
        {
            ASSERT_EQ(expected, uploaded.texels) << what << " level " << level;
        }
    }
}
} // namespace

TEST_F(TexturesGLESTest, EveryBlockFormatsLevelsAreSteppedAndUploadedAsTheTextureStoresThem)
{
    // Every size from 1 x 1 to 64 x 64 with its full chain, in a buffer of exactly the store's
    // bytes: PVRTC keeps levels of at least two blocks each way, ETC2 and PVRTC 4 bpp levels of
    // sizes that are not whole blocks take whole blocks.
    RecordImageCalls(m_Device->GetApi());
    // Keeps the decompression messages of thousands of uploads out of the test output while it is
    // in scope.
    const TestConsoleCapture decompressionWarnings;
    int32_t formats = 0;
    for (uint32_t textureFormat = 1; textureFormat <= 71; ++textureFormat)
    {
        const uint32_t format = GetGraphicsFormat(textureFormat, false);
        // Crunch formats are left out, as are texture formats whose graphics format is not
        // block-compressed.
        if (!IsValidTextureFormat(textureFormat) || IsCrunchTextureFormat(textureFormat) || !IsCompressedFormat(format))
            continue;
        const uint32_t upload = GetGraphicsCaps().GetCompatibleFormat(format, kFormatUsageBitSample);
        // A format with no fallback uploads nothing, so there would be no levels to compare; its
        // report has a test of its own.
        if (upload == 0)
            continue;
        ++formats;
        // Set before the size loops because the recorder needs it as soon as the first converted
        // level arrives.
        s_ConvertedFormat = upload;
        for (int32_t height = 1; height <= 64; ++height)
            for (int32_t width = 1; width <= 64; ++width)
            {
                const int32_t mipCount = CalculateMipMapCount3D(width, height, 1);
                // The buffer has no spare bytes, so a level stepped by the wrong size ends up at
                // an address that does not match, or beyond the buffer.
                const std::vector<uint8_t> pixels = TextureUploadNoise(size_t(CalculateImageMipMapSize(width, height, textureFormat)));
                s_Uploaded.clear();
                const TextureID texture = NewTexture();
                m_Device->UploadTexture2D(texture, 2, pixels.data(), pixels.size(), width, height, format, mipCount, 0);
                // One layer, so layerBytes is multiplied by zero and does not matter. Offsets and
                // sizes come from the texture store's own functions, which makes them independent
                // of the sizes the device computes.
                ExpectStoredLevels(
                    pixels.data(),
                    1,
                    pixels.size(),
                    format,
                    upload,
                    width,
                    height,
                    [&](int32_t level) { return CalculateMipMapOffset(width, height, textureFormat, level); },
                    [&](int32_t level) { return CalculateImageSize(std::max(width >> level, 1), std::max(height >> level, 1), textureFormat); },
                    GetFormatString(format).c_str() + std::string(" ") + std::to_string(width) + "x" + std::to_string(height));
                // There are 4096 textures for each format, so each is released at once. Its ID is
                // freed here and therefore also leaves the fixture's list; pop_back relies on it
                // being the last one added.
                m_Device->DeleteTexture(texture);
                m_Device->FreeTextureID(texture);
                m_Textures.pop_back();
                // The assertions sit in the helper and end only that call. Without this check one
                // broken format would go on to report thousands of sizes.
                if (HasFatalFailure())
                    return;
            }
    }
    // Guards against passing with nothing tested, should the filters above start to skip nearly
    // all formats.
    EXPECT_GE(formats, 20);
}

TEST_F(TexturesGLESTest, CubeFacesAndArraySlicesAreSteppedAsTheirStoresLayThemOut)
{
    // Cubemaps keep a 2D texture's levels; arrays keep whole blocks of the graphics format.
    RecordImageCalls(m_Device->GetApi());
    const TestConsoleCapture decompressionWarnings;
    // The sizes include 6 x 6, which is not a whole number of 4 x 4 blocks and whose next level is
    // 3 x 3, so the two ways of rounding a level can be told apart. For cubemaps, slices is the
    // number of faces.
    const struct
    {
        bool cube;
        uint32_t textureFormat;
        int32_t width, height, slices;
    } cases[] = {{true, 45, 6, 6, 6}, {true, 30, 16, 16, 6}, {false, 45, 6, 6, 2}, {false, 30, 24, 8, 3}, {false, 32, 12, 12, 2}};
    for (const auto& c : cases)
    {
        const uint32_t format = GetGraphicsFormat(c.textureFormat, false);
        const uint32_t upload = GetGraphicsCaps().GetCompatibleFormat(format, kFormatUsageBitSample);
        s_ConvertedFormat = upload;
        const int32_t mipCount = CalculateMipMapCount3D(c.width, c.height, 1);
        // ComputeBlockMipChainSize adds up the first `level` levels, and that sum is the offset at
        // which the next one begins; for level 0 it is 0.
        const auto offsetOf = [&](int32_t level) -> int64_t {
            return c.cube ? CalculateMipMapOffset(c.width, c.height, c.textureFormat, level)
                          : int64_t(ComputeBlockMipChainSize(c.width, c.height, format, level));
        };
        // A chain of one level that starts at the reduced size gives the bytes of that level
        // alone.
        const auto sizeOf = [&](int32_t level) -> int64_t {
            const int32_t w = std::max(c.width >> level, 1), h = std::max(c.height >> level, 1);
            return c.cube ? CalculateImageSize(w, h, c.textureFormat) : int64_t(ComputeBlockMipChainSize(w, h, format, 1));
        };
        // The offset one past the last level is the length of a whole layer, hence the distance
        // between faces or slices.
        const size_t layerBytes = size_t(offsetOf(mipCount));
        const std::vector<uint8_t> pixels = TextureUploadNoise(layerBytes * size_t(c.slices));
        s_Uploaded.clear();
        const TextureID texture = NewTexture();
        // The two calls take their sizes differently: the cubemap upload is told the bytes of all
        // six faces, the array upload the bytes of one slice.
        if (c.cube)
            m_Device->UploadTextureCube(texture, pixels.data(), pixels.size(), c.width, format, mipCount, 0);
        else
            m_Device->UploadTexture2DArray(texture, pixels.data(), layerBytes, c.width, c.height, c.slices, format, mipCount, 0);
        ExpectStoredLevels(pixels.data(),
                           size_t(c.slices),
                           layerBytes,
                           format,
                           upload,
                           c.width,
                           c.height,
                           offsetOf,
                           sizeOf,
                           std::string(c.cube ? "cube " : "array ") + GetFormatString(format).c_str() + " " + std::to_string(c.width) + "x" +
                               std::to_string(c.height));
    }
}

// An upload told of more levels, faces or slices than its store holds reads nothing past the
// store's own bytes: each level the store holds is read in place, the others are given no pixels
// (the device once read a 32 x 32 header's texels out of a store of one pixel's bytes).
TEST_F(TexturesGLESTest, AnUploadOverAStoreShorterThanItsHeaderSaysStaysInsideTheStore)
{
    RecordImageCalls(m_Device->GetApi());
    s_ConvertedFormat = kFormatRGBA8_UNorm;
    enum Kind
    {
        k2D,
        kCube,
        kArray,
        kVolume
    };
    // `held` is the number of levels that fit whole. For the cubemap, faces start at multiples of
    // 33: level 0 fits for five (132 + 64 = 196, but 165 + 64 = 229), and level 1, 64 bytes
    // further, for four (99 + 64 + 16 = 179, but 132 + 80 = 212), so 9. For the array, slices at 0
    // and 53 end at 64 and 117, while the one at 106 would end at 170.
    const struct
    {
        const char* what;
        Kind kind;
        // depth counts faces for a cubemap, slices for an array and the depth of level 0 for a
        // volume.
        int32_t side, depth, mips;
        // The number of bytes the device is told of, smaller than the size and mip count call for.
        size_t store;
        size_t held;
    } cases[] = {
        {"a pixel's bytes for 32 x 32", k2D, 32, 1, 1, 4, 0},
        {"level 0 of a chain of four", k2D, 8, 1, 4, 256, 1},
        // Faces a sixth of the store apart (33 bytes) with levels of 64 and 16 bytes.
        {"six faces in 200 bytes", kCube, 4, 6, 2, 200, 9},
        // Slices of 53 bytes with levels of 64.
        {"three slices in 159 bytes", kArray, 4, 3, 1, 159, 2},
        {"part of a volume", kVolume, 4, 4, 1, 100, 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The level's bytes: RGBA8, a volume's levels holding their slices.
        const auto levelBytes = [&](int32_t level) {
            // Sides are clamped to 1. Level 1 of the 4 x 4 cubemap is 2 * 2 * 4 = 16 bytes; level
            // 0 of the 4 x 4 x 4 volume is 64 * 4 = 256, so a store of 100 holds none of it.
            const size_t side = size_t(std::max(c.side >> level, 1));
            return side * side * 4 * (c.kind == kVolume ? size_t(std::max(c.depth >> level, 1)) : 1);
        };
        size_t layerBytes = 0;
        for (int32_t level = 0; level < c.mips; ++level)
            layerBytes += levelBytes(level);
        // A volume counts as one layer because GL takes all slices of a level in one call, and
        // levelBytes already includes them.
        const size_t layers = c.kind == kVolume ? 1 : size_t(c.depth);
        // The header's bytes are there to be read, but only the first c.store are the store's.
        const std::vector<uint8_t> backing = TextureUploadNoise(layerBytes * layers);
        s_Uploaded.clear();
        const TextureID texture = NewTexture();
        const uint8_t* data = backing.data();
        switch (c.kind)
        {
            case k2D: m_Device->UploadTexture2D(texture, 2, data, c.store, c.side, c.side, kFormatRGBA8_UNorm, c.mips, 0); break;
            case kCube: m_Device->UploadTextureCube(texture, data, c.store, c.side, kFormatRGBA8_UNorm, c.mips, 0); break;
            case kArray:
                // The array is told the bytes of one slice: 159 / 3 = 53, less than the 64 its
                // single level needs.
                m_Device->UploadTexture2DArray(texture, data, c.store / size_t(c.depth), c.side, c.side, c.depth, kFormatRGBA8_UNorm, c.mips, 0);
                break;
            case kVolume: m_Device->UploadTexture3D(texture, data, c.store, c.side, c.side, c.depth, kFormatRGBA8_UNorm, c.mips, 0); break;
        }
        // Levels without data must still be specified, so the number of calls does not depend on
        // how short the store is.
        ASSERT_EQ(layers * size_t(c.mips), s_Uploaded.size()) << "every level of every layer is given to GL";
        size_t read = 0;
        for (const UploadedLevel& level : s_Uploaded)
        {
            if (level.data == nullptr)
                continue;
            ++read;
            const auto* at = static_cast<const uint8_t*>(level.data);
            // RGBA8 is uploaded without conversion here, so the recorded pointer lies in backing
            // and can be measured against the store. The end of the level is checked too, as a
            // start inside the store is not enough.
            EXPECT_TRUE(at >= data && at + levelBytes(level.level) <= data + c.store)
                << "level " << level.level << " at " << (at - data) << " of a store of " << c.store;
        }
        // Together with the bounds check this pins both sides: leaving out a level that fits is as
        // wrong as reading one that does not.
        EXPECT_EQ(c.held, read);
    }
}

TEST_F(TexturesGLESTest, KnownTexelsDrawnWithPointFilteringReadBackUnchanged)
{
    const Pixels texels = Pattern(kSide);
    EXPECT_EQ(texels, Draw(Upload(texels)));
}

TEST_F(TexturesGLESTest, ASubImageUpdateChangesOnlyItsRectangle)
{
    const TextureID texture = Upload(Pattern(kSide));
    const Pixels red = Solid(2, 255, 0, 0);
    // The rectangle is x, y, width, height: columns 1 and 2 of rows 2 and 3, the ranges the loops
    // below fill in the expected image.
    m_Device->UploadTextureSubData2D(texture, red.data(), red.size(), 0, RectInt{1, 2, 2, 2}, kFormatRGBA8_UNorm);
    Pixels expected = Pattern(kSide);
    for (int32_t y = 2; y < 4; ++y)
        for (int32_t x = 1; x < 3; ++x)
            std::memcpy(Texel(expected, x, y), red.data(), 4);
    EXPECT_EQ(expected, Draw(texture));
}

TEST_F(TexturesGLESTest, EachMipLevelReadsItsOwnColourWithItsBias)
{
    // A 4 x 4 chain of three solid levels; the bias picks the level on a 1:1 draw.
    const uint8_t colours[3][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}};
    Pixels chain;
    for (int32_t level = 0; level < 3; ++level)
    {
        // Sides 4, 2 and 1, appended largest first without padding: 64 + 16 + 4 = 84 bytes.
        const Pixels solid = Solid(kSide >> level, colours[level][0], colours[level][1], colours[level][2]);
        chain.insert(chain.end(), solid.begin(), solid.end());
    }
    const TextureID texture = Upload(chain, kSide, 3);
    EXPECT_EQ(3, TextureIdMapGLES::Get(texture.m_ID)->mipCount);
    for (int32_t level = 0; level < 3; ++level)
        EXPECT_EQ(Solid(kSide, colours[level][0], colours[level][1], colours[level][2]), Draw(texture, float(level))) << "bias " << level;
}

TEST_F(TexturesGLESTest, A2DUploadGivesEveryLevelAtItsOwnSize)
{
    // Each side is halved and clamped to 1 on its own, so 8 x 2 is followed by 4 x 1, 2 x 1 and 1
    // x 1: 23 texels, 92 bytes.
    const Pixels chain(size_t(16 + 4 + 2 + 1) * 4, 0x40);
    // The tag struct is a type local to this use, which makes the counter's template instantiation
    // different from those of the other tests.
    auto& subImage = CountGLCalls<struct UploadSubImageTag>(m_Device->GetApi().glTexSubImage2D);
    const TextureID texture = NewTexture();
    m_Device->UploadTexture2D(texture, 2, chain.data(), chain.size(), 8, 2, kFormatRGBA8_UNorm, 4, 0);
    ASSERT_EQ(4u, subImage.Count());
    const int32_t sizes[4][2] = {{8, 2}, {4, 1}, {2, 1}, {1, 1}};
    for (int32_t level = 0; level < 4; ++level)
    {
        // The tuple follows the arguments of glTexSubImage2D: 1 is the level, 4 the width and 5
        // the height.
        EXPECT_EQ(level, std::get<1>(subImage.s_Calls[level]));
        EXPECT_EQ(sizes[level][0], std::get<4>(subImage.s_Calls[level])) << "level " << level;
        EXPECT_EQ(sizes[level][1], std::get<5>(subImage.s_Calls[level])) << "level " << level;
    }
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    EXPECT_EQ(4, record->mipCount);
    EXPECT_EQ(8, record->width);
    EXPECT_EQ(2, record->height);
}

TEST_F(TexturesGLESTest, ACubeUploadGivesSixFacesAndRecordsDepthSix)
{
    // Each face holds a 2 x 2 level and a 1 x 1 level, five texels, so the six faces take 120
    // bytes.
    const Pixels faces(size_t(6) * (4 + 1) * 4, 0x80);
    auto& subImage = CountGLCalls<struct CubeSubImageTag>(m_Device->GetApi().glTexSubImage2D);
    const TextureID texture = NewTexture();
    m_Device->UploadTextureCube(texture, faces.data(), faces.size(), 2, kFormatRGBA8_UNorm, 2, 0);
    EXPECT_EQ(12u, subImage.Count()) << "two levels of six faces";
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP), record->target);
    EXPECT_EQ(6, record->depth);
    EXPECT_EQ(2, record->mipCount);
}

TEST_F(TexturesGLESTest, AFormatWithoutSupportedFallbackIsReportedAndLeavesTheTexture)
{
    const uint32_t unsupported = FindFormat(false);
    ASSERT_NE(0u, unsupported);
    // The texture starts with known contents, so a rejected upload that had already altered the
    // record or the storage would show below.
    const TextureID texture = Upload(Pattern(kSide));
    const Pixels big(size_t(ComputeTextureSize(8, 8, unsupported)), 0);
    TestConsoleCapture console;
    m_Device->UploadTexture2D(texture, 2, big.data(), big.size(), 8, 8, unsupported, 1, 0);
    EXPECT_EQ("No supported upload format found for format " + std::string(GetFormatString(unsupported).c_str()) + " (" +
                  std::to_string(unsupported) + ")\n",
              console.GetText());
    // The rejected upload was 8 x 8 in another format; the record must still describe the 4 x 4
    // RGBA8 texture.
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    EXPECT_EQ(int32_t(kFormatRGBA8_UNorm), record->graphicsFormat);
    EXPECT_EQ(4, record->width);
    EXPECT_EQ(Pattern(kSide), Draw(texture));
}

TEST_F(TexturesGLESTest, ABlockFormatSampledThroughAFallbackIsDecompressedWithAWarning)
{
    const uint32_t compressed = FindFormat(true);
    ASSERT_NE(0u, compressed);
    const uint32_t upload = GetGraphicsCaps().GetCompatibleFormat(compressed, kFormatUsageBitSample);
    // Sized by the compressed format, as the caller's data is still in blocks; the result of
    // decoding these zeros is not examined.
    const Pixels blocks(size_t(ComputeTextureSize(8, 8, compressed)), 0);
    TestConsoleCapture console;
    const TextureID texture = NewTexture();
    m_Device->UploadTexture2D(texture, 2, blocks.data(), blocks.size(), 8, 8, compressed, 1, 0);
    EXPECT_NE(
        std::string::npos,
        console.GetText().find("WARNING: " + std::string(GetFormatString(compressed).c_str()) + " format is not supported, decompressing texture\n"))
        << console.GetText();
    // The record keeps the format GL really stores, not the one asked for.
    EXPECT_EQ(int32_t(upload), TextureIdMapGLES::Get(texture.m_ID)->graphicsFormat);
}

TEST_F(TexturesGLESTest, ParametersNeedARecordAndDeletionForgetsTheTexture)
{
    // The ID is allocated but nothing has been uploaded to it, so it has no entry in the map yet.
    const TextureID unknown = NewTexture();
    SetPointSampling(*m_Device, unknown, false);
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(unknown.m_ID)) << "parameters make no record";

    const TextureID texture = Upload(Pattern(kSide));
    const GLuint name = TextureIdMapGLES::Get(texture.m_ID)->name;
    // The native pointer is the GL name widened to pointer size, not an address; it must not be
    // dereferenced.
    EXPECT_EQ(reinterpret_cast<void*>(uintptr_t(name)), m_Device->GetNativeTexturePointer(texture));
    m_Device->DeleteTexture(texture);
    EXPECT_EQ(nullptr, TextureIdMapGLES::Get(texture.m_ID));
    EXPECT_EQ(nullptr, m_Device->GetNativeTexturePointer(texture));
}

TEST_F(TexturesGLESTest, APluginFillsLevelZeroBetweenItsTwoEvents)
{
    const TextureID texture = Upload(Solid(kSide, 0, 0, 0));
    // Static because the callback is a lambda without captures and can reach only variables of
    // static storage. They outlive the test, hence the clear and the refill.
    static std::vector<int32_t> s_Events;
    static Pixels s_Fill;
    s_Events.clear();
    s_Fill = Pattern(kSide);
    // Second layout: 64-bit texture ID at 8; format 20, width 24, height 28, bytes per pixel 32.
    GfxTextureUpdateParams params;
    // Selects the second layout, which decides the offsets at which both the device and the
    // callback find the fields.
    params.layout = 1;
    const uint64_t id = texture.m_ID;
    // Copied bytewise because block is a plain byte array; a cast would assume alignment and type.
    std::memcpy(params.block + 8, &id, sizeof(id));
    m_Device->IssuePluginCustomTextureUpdate(
        [](int32_t event, void* data) {
            s_Events.push_back(event);
            uint8_t* block = static_cast<uint8_t*>(data);
            uint32_t words[4];
            std::memcpy(words, block + 20, sizeof(words));
            // Event 9 comes before the upload and asks for pixels; event 10 comes after it and
            // needs no answer here.
            if (event == 9)
            {
                EXPECT_EQ((std::vector<uint32_t>{kFormatRGBA8_UNorm, 4, 4, 4}), std::vector<uint32_t>(words, words + 4));
                const uint8_t* pixels = s_Fill.data();
                // The callback returns the address of its pixels, not the pixels, in the first
                // bytes of the block. The address must stay valid until the second event, which
                // the static s_Fill ensures.
                std::memcpy(block, &pixels, sizeof(pixels));
            }
        },
        params);
    EXPECT_EQ((std::vector<int32_t>{9, 10}), s_Events);
    EXPECT_EQ(Pattern(kSide), Draw(texture));
}

TEST_F(TextureCopiesGLESTest, ACopiedRegionIsDrawnAtItsDestination)
{
    // Without copy support the copy would silently do nothing, so its absence must fail here and
    // not as a pixel difference.
    ASSERT_NE(0u, GetGraphicsCaps().copyTextureSupport);
    const TextureID source = Upload(Pattern(kSide));
    const TextureID destination = Upload(Solid(kSide, 0, 0, 0));
    // The source comes first here, unlike in CopyTexture. The 2 x 2 texels from (0, 1) land at (2,
    // 0), so source texel (1, 2) is expected at (3, 1).
    m_Device->CopyTextureRegion(source, 0, 0, RectInt{0, 1, 2, 2}, destination, 0, 0, 2, 0);
    Pixels expected = Solid(kSide, 0, 0, 0);
    Pixels pattern = Pattern(kSide);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x)
            std::memcpy(Texel(expected, x + 2, y), Texel(pattern, x, y + 1), 4);
    const Pixels direct = Draw(destination);
    EXPECT_EQ(expected, direct);

    // Threading mode 2: the same uploads, copy and draw recorded here and replayed on the render
    // thread read back the same pixels.
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    // The client gets its own state setup, since the states prepared on the device did not pass
    // through it.
    PrepareStates(*client);
    const TextureID threadedSource = Upload(Pattern(kSide), kSide, 1, client);
    const TextureID threadedDestination = Upload(Solid(kSide, 0, 0, 0), kSide, 1, client);
    client->CopyTextureRegion(threadedSource, 0, 0, RectInt{0, 1, 2, 2}, threadedDestination, 0, 0, 2, 0);
    const Pixels threaded = Draw(threadedDestination, 0.0f, client);
    // The pixels have already been returned by value, so the client can be stopped before the
    // comparison and leaves the device free for direct use again.
    StopThreadedClientGLES(client);
    EXPECT_EQ(direct, threaded);
}

TEST_F(TextureCopiesGLESTest, CopiesBetweenBlockSizesOrWithoutImageCopiesCopyNothing)
{
    const Pixels half(size_t(kSide) * kSide * 8, 0);
    const Pixels full(size_t(kSide) * kSide * 16, 0);
    const TextureID eightBytes = NewTexture();
    const TextureID sixteenBytes = NewTexture();
    // Formats 48 and 52 have 8 and 16 bytes a texel, which is why the buffers are 128 and 256
    // bytes; the message below names them as GL_RGBA16F and GL_RGBA32F.
    m_Device->UploadTexture2D(eightBytes, 2, half.data(), half.size(), kSide, kSide, 48, 1, 0);
    m_Device->UploadTexture2D(sixteenBytes, 2, full.data(), full.size(), kSide, kSide, 52, 1, 0);
    // Installed after the uploads. The counter passes calls on to the driver, as the final draw
    // shows.
    auto& copies = CountGLCalls<struct CopyImageTag>(m_Device->GetApi().glCopyImageSubData);
    {
        ScopedLogCapture capture;
        // The destination is the first argument, so the message names the 8-byte texture as src.
        m_Device->CopyTexture(sixteenBytes, eightBytes);
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("Graphics.CopyTexture can only copy between same texture format groups (OpenGL internal formats: src=" +
                      std::to_string(GL_RGBA16F) + ", blockSize=8 ; dst=" + std::to_string(GL_RGBA32F) + ", blockSize=16)",
                  capture.GetEntries()[0].message);
    }
    EXPECT_EQ(0u, copies.Count());

    const TextureID a = Upload(Pattern(kSide));
    const TextureID b = Upload(Solid(kSide, 0, 0, 0));
    GraphicsCaps& caps = GetGraphicsCaps();
    const uint32_t saved = caps.copyTextureSupport;
    // The capability is read at the time of the copy, so clearing it on a live device is enough to
    // simulate a driver without image copies.
    caps.copyTextureSupport = 0;
    {
        ScopedLogCapture capture;
        m_Device->CopyTexture(b, a);
        // A missing capability gives no message, unlike mismatched blocks or an unknown source.
        EXPECT_TRUE(capture.GetEntries().empty());
    }
    // Restored before the checks that follow, because the caps are shared with the rest of the
    // program and the last copy needs them.
    caps.copyTextureSupport = saved;
    EXPECT_EQ(0u, copies.Count());
    EXPECT_EQ(Solid(kSide, 0, 0, 0), Draw(b));

    {
        ScopedLogCapture capture;
        // An ID that was not given out by this test and has no record in the map.
        m_Device->CopyTexture(b, TextureID(0x7FFF0));
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("Graphics.CopyTexture could not find source GL texture object. Maybe it is a RenderTexture that is not created yet?",
                  capture.GetEntries()[0].message);
    }
    // The same copy as the one refused above now succeeds, which shows that the capability alone
    // had stopped it.
    m_Device->CopyTexture(b, a);
    EXPECT_EQ(1u, copies.Count());
    EXPECT_EQ(Pattern(kSide), Draw(b));
}

TEST_F(TexturesGLESTest, AnUploadOfAnotherSizeGetsNewStorage)
{
    const TextureID texture = Upload(Pattern(kSide));
    const Pixels small = Solid(2, 0, 255, 0);
    m_Device->UploadTexture2D(texture, 2, small.data(), small.size(), 2, 2, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_TRUE(CheckGLError(m_Device->GetApi(), "re-upload", __FILE__, __LINE__));
    const GLESTexture* record = TextureIdMapGLES::Get(texture.m_ID);
    EXPECT_EQ(2, record->width);
    // In GL the filters belong to the texture object, so one newly made for the other size would
    // start from GL's defaults.
    SetPointSampling(*m_Device, texture, false);
    // The 2 x 2 texture is drawn over the whole 4 x 4 target; leftovers of the old pattern would
    // show.
    EXPECT_EQ(Solid(kSide, 0, 255, 0), Draw(texture));
}

TEST_F(TexturesGLESTest, AContextResetGivesTexturesNewNamesAndAsksForTheirRecreation)
{
    const TextureID texture = Upload(Pattern(kSide));
    // Kept aside because the reset clears the name from the record, after which the object could
    // no longer be found for deletion.
    GLuint lost = TextureIdMapGLES::Get(texture.m_ID)->name;
    GLESContextHooks hooks = GetGLESContextHooks();
    hooks.isGraphicsStateValid = [] { return true; };
    // The state is reported as valid and yet reset, so it is the reset that HandleInvalidState has
    // to react to.
    hooks.queryGraphicsStateReset = [](bool* reset) {
        *reset = true;
        return true;
    };
    SetGLESContextHooks(&hooks);
    // Static so that the captureless callback can store the flags it is given.
    static uint32_t s_Flags = 0;
    constexpr CallbackArray<uint32_t>::CallbackFunction kRecord = [](uint32_t flags) { s_Flags = flags; };
    GetGfxDeviceRecreateCallbacks().Register(kRecord);
    {
        ScopedLogCapture capture;
        EXPECT_TRUE(m_Device->HandleInvalidState());
        ASSERT_EQ(1u, capture.GetEntries().size());
        EXPECT_EQ("Cannot reload shaders on this platform", capture.GetEntries()[0].message);
    }
    // Unregistered at once, so later resets in the same process do not call into this test.
    GetGfxDeviceRecreateCallbacks().Unregister(kRecord);
    EXPECT_EQ(3u, s_Flags) << "textures and render textures";
    // The record itself survives with name 0. Callers keep their texture IDs, and the next upload
    // to an ID fills in a new name.
    EXPECT_EQ(0u, TextureIdMapGLES::Get(texture.m_ID)->name);
    // This context kept its objects: the test deletes the texture the device forgot.
    m_Device->GetApi().DeleteTexture(lost);

    const Pixels texels = Pattern(kSide);
    m_Device->UploadTexture2D(texture, 2, texels.data(), texels.size(), kSide, kSide, kFormatRGBA8_UNorm, 1, 0);
    EXPECT_NE(0u, TextureIdMapGLES::Get(texture.m_ID)->name);
}

TEST_F(TexturesGLESTest, TheFinishWorkaroundIsOffHereAndAlphaTexturesReadTheirChannelAsAlpha)
{
    GraphicsCaps& caps = GetGraphicsCaps();
    EXPECT_FALSE(caps.gles.requireFinishBeforeUpload);
    // This context has texture swizzle, so its alpha-only format is red read through a swizzle.
    ASSERT_TRUE(caps.gles.hasTextureSwizzle);
    EXPECT_TRUE(caps.gles.requireExplicitSwizzle);
    auto& finishes = CountGLCalls<struct UploadFinishTag>(m_Device->GetApi().glFinish);
    Upload(Pattern(kSide));
    EXPECT_EQ(0u, finishes.Count());

    // One glFinish before the first upload of each frame.
    caps.gles.requireFinishBeforeUpload = true;
    // The first upload of the frame calls glFinish; the second upload and the sub-image update
    // that follow in the same frame add none, so the count is 1.
    const TextureID first = Upload(Pattern(kSide));
    Upload(Pattern(kSide));
    const Pixels block = Solid(2, 1, 2, 3);
    m_Device->UploadTextureSubData2D(first, block.data(), block.size(), 0, RectInt{0, 0, 2, 2}, kFormatRGBA8_UNorm);
    EXPECT_EQ(1u, finishes.Count());
    // Ending the frame arms the workaround again. The next upload is a sub-image update, which
    // must trigger it just as a full upload does.
    m_Device->EndFrame();
    m_Device->UploadTextureSubData2D(first, block.data(), block.size(), 0, RectInt{0, 0, 2, 2}, kFormatRGBA8_UNorm);
    Upload(Pattern(kSide));
    EXPECT_EQ(2u, finishes.Count());
    caps.gles.requireFinishBeforeUpload = false;

    // The alpha-only format's descriptor puts its stored channel into alpha and zeroes colour.
    constexpr uint32_t kAlpha8 = 54;
    // The format must be sampled directly; through a fallback the swizzle examined below would not
    // be that of kAlpha8.
    ASSERT_EQ(kAlpha8, caps.GetCompatibleFormat(kAlpha8, kFormatUsageBitSample));
    Pixels alpha;
    // Values run from 8 to 16 * 15 + 8 = 248, so they fit a byte, and none is zero: a channel
    // leaking into colour is seen at each texel.
    for (int32_t i = 0; i < kSide * kSide; ++i)
        alpha.push_back(uint8_t(16 * i + 8));
    auto& parameters = CountGLCalls<struct SwizzleTag>(m_Device->GetApi().glTexParameteri);
    // Other parameters are set through the same function, so only those between SWIZZLE_R and
    // SWIZZLE_A are kept; the four constants are consecutive. Element 1 of a call is the
    // parameter's name, element 2 its value.
    const auto swizzles = [&] {
        std::vector<std::pair<GLenum, GLint>> set;
        for (const auto& call : parameters.s_Calls)
            if (std::get<1>(call) >= GL_TEXTURE_SWIZZLE_R && std::get<1>(call) <= GL_TEXTURE_SWIZZLE_A)
                set.emplace_back(std::get<1>(call), std::get<2>(call));
        return set;
    };
    caps.gles.requireExplicitSwizzle = false;
    const TextureID plain = NewTexture();
    m_Device->UploadTexture2D(plain, 2, alpha.data(), alpha.size(), kSide, kSide, kAlpha8, 1, 0);
    // The counter is not cleared between the two uploads, so this empty list also ensures that the
    // four entries below come from the second one.
    EXPECT_TRUE(swizzles().empty());
    // Back to the value asserted at the start, which leaves the caps as they were found.
    caps.gles.requireExplicitSwizzle = true;
    const TextureID swizzled = NewTexture();
    m_Device->UploadTexture2D(swizzled, 2, alpha.data(), alpha.size(), kSide, kSide, kAlpha8, 1, 0);
    EXPECT_EQ((std::vector<std::pair<GLenum, GLint>>{
                  {GL_TEXTURE_SWIZZLE_R, GL_ZERO}, {GL_TEXTURE_SWIZZLE_G, GL_ZERO}, {GL_TEXTURE_SWIZZLE_B, GL_ZERO}, {GL_TEXTURE_SWIZZLE_A, GL_RED}}),
              swizzles());
    SetPointSampling(*m_Device, swizzled, false);
    const Pixels drawn = Draw(swizzled);
    for (int32_t i = 0; i < kSide * kSide; ++i)
    {
        EXPECT_EQ(0, drawn[size_t(i) * 4]) << i;
        EXPECT_EQ(0, drawn[size_t(i) * 4 + 1]) << i;
        EXPECT_EQ(0, drawn[size_t(i) * 4 + 2]) << i;
    }
}

namespace
{
// A sparse-capable driver over the real context: 2 by 2 tiles, one sparse level; the tile
// uploads (level, x, y, width, height, first byte) and commitments are recorded.
std::vector<std::tuple<GLint, GLint, GLint, GLsizei, GLsizei, uint8_t>> s_SparseUploads;
std::vector<GLboolean> s_SparseCommits;

// Answers 2 to whatever is asked, so tile width and height both come out as 2.
void GL_APIENTRY SparseInternalformativ(GLenum, GLenum, GLenum, GLsizei, GLint* params)
{
    *params = 2;
}
// Answers 1 to whatever is asked, which the device takes as the number of sparse levels.
void GL_APIENTRY SparseGetTexParameteriv(GLenum, GLenum, GLint* params)
{
    *params = 1;
}
// Swallows the parameters, which the real driver would refuse for a sparse texture it cannot make.
void GL_APIENTRY SparseTexParameteri(GLenum, GLenum, GLint) {}
// Allocates nothing, so tile uploads must go to the recorder and not to the driver.
void GL_APIENTRY SparseTexStorage2D(GLenum, GLsizei, GLenum, GLsizei, GLsizei) {}
void GL_APIENTRY SparseTexPageCommitment(GLenum, GLint, GLint, GLint, GLint, GLsizei, GLsizei, GLsizei, GLboolean commit)
{
    s_SparseCommits.push_back(commit);
}
void GL_APIENTRY SparseTexSubImage2D(GLenum, GLint level, GLint x, GLint y, GLsizei width, GLsizei height, GLenum, GLenum, const void* data)
{
    // The last byte of the tile proves that the size and the data belong together: index 15 for a
    // 2 x 2 tile, 3 for 1 x 1. The null tile does not get here, as it only changes the commitment.
    s_SparseUploads.emplace_back(level, x, y, width, height, static_cast<const uint8_t*>(data)[size_t(width) * height * 4 - 1]);
}
} // namespace

TEST_F(TexturesGLESTest, SparseTexturesAreDeviceOperationsAlsoThroughTheThreadedClient)
{
    // llvmpipe has no sparse storage: a 1 by 1 tile, and tiles upload nothing.
    {
        ScopedLogCapture capture;
        const GfxSparseTileSize none = m_Device->CreateSparseTexture(NewTexture(), 8, 8, kFormatRGBA8_UNorm, 4);
        EXPECT_EQ(1, none.width);
        EXPECT_EQ(1, none.height);
        // The result is ignored on purpose: reading the error state takes out what the unsupported
        // creation left behind.
        CheckGLError(m_Device->GetApi(), nullptr, __FILE__, __LINE__);
    }

    ApiGLES& api = m_Device->GetApi();
    // The whole set is saved in one tuple whose order must match the std::tie that restores it.
    const auto saved = std::make_tuple(
        api.glGetInternalformativ, api.glGetTexParameteriv, api.glTexParameteri, api.glTexStorage2D, api.glTexPageCommitment, api.glTexSubImage2D);
    api.glGetInternalformativ = SparseInternalformativ;
    api.glGetTexParameteriv = SparseGetTexParameteriv;
    api.glTexParameteri = SparseTexParameteri;
    api.glTexStorage2D = SparseTexStorage2D;
    api.glTexPageCommitment = SparseTexPageCommitment;
    api.glTexSubImage2D = SparseTexSubImage2D;
    // A 2 x 2 tile of texels whose last byte is 7; level 2 of the 8 x 8 texture is 2 x 2, level 3 is 1 x 1.
    const Pixels tile(16, 7);
    // Takes the base class, so the same sequence runs on the device and on the client. Both record
    // vectors are cleared first, which lets the two runs be compared as whole tuples.
    const auto run = [&](GfxDevice& device) {
        s_SparseUploads.clear();
        s_SparseCommits.clear();
        const TextureID texture = NewTexture();
        const GfxSparseTileSize size = device.CreateSparseTexture(texture, 8, 8, kFormatRGBA8_UNorm, 4);
        // Positions are in tiles: tile (1, 1) of level 0 starts at texel (2, 2) with 2 x 2 tiles.
        device.UploadSparseTextureTile(texture, 1, 1, 0, tile.data());
        device.UploadSparseTextureTile(texture, 0, 0, 3, tile.data());
        // A null pointer gives the tile up, which appears as the GL_FALSE commitment.
        device.UploadSparseTextureTile(texture, 1, 0, 0, nullptr);
        return size;
    };
    const GfxSparseTileSize size = run(*m_Device);
    const auto direct = std::make_tuple(size.width, size.height, s_SparseUploads, s_SparseCommits);
    EXPECT_EQ(2, std::get<0>(direct));
    EXPECT_EQ(2, std::get<1>(direct));
    EXPECT_EQ((std::vector<std::tuple<GLint, GLint, GLint, GLsizei, GLsizei, uint8_t>>{{0, 2, 2, 2, 2, 7}, {3, 0, 0, 1, 1, 7}}), std::get<2>(direct));
    // Creation commits the levels past the sparse one; the level 0 tile commits, level 3 is past
    // the sparse level, no pixels decommit.
    EXPECT_EQ((std::vector<GLboolean>{GL_TRUE, GL_TRUE, GL_FALSE}), std::get<3>(direct));

    // Started while the fake functions are still in place, since the render thread calls GL
    // through the same device table.
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    const GfxSparseTileSize threadedSize = run(*client);
    // The recorders write their vectors on the render thread, so the client must be stopped before
    // they are read; only then is the sequence complete.
    StopThreadedClientGLES(client);
    const auto threaded = std::make_tuple(threadedSize.width, threadedSize.height, s_SparseUploads, s_SparseCommits);
    // Restored before the final comparison and after the client has ended, so no thread can still
    // be calling through the table.
    std::tie(
        api.glGetInternalformativ, api.glGetTexParameteriv, api.glTexParameteri, api.glTexStorage2D, api.glTexPageCommitment, api.glTexSubImage2D) =
        saved;
    EXPECT_EQ(direct, threaded);
}

TEST_F(TexturesGLESTest, ANativeTextureTakesTheTargetOfItsDimension)
{
    ApiGLES& api = m_Device->GetApi();
    GLuint names[2] = {0, 0};
    // The names are made directly with GL, as a plugin would, and a generated name has no target
    // until it is first bound.
    api.glGenTextures(2, names);
    const TextureID cube = NewTexture();
    // The pointer carries the GL name itself. Dimension 4 gives a cubemap target, and 3, used
    // below, a 3D one.
    m_Device->RegisterNativeTexture(cube, reinterpret_cast<void*>(uintptr_t(names[0])), 4);
    ASSERT_NE(nullptr, TextureIdMapGLES::Get(cube.m_ID));
    EXPECT_EQ(GLenum(GL_TEXTURE_CUBE_MAP), TextureIdMapGLES::Get(cube.m_ID)->target);
    EXPECT_EQ(names[0], TextureIdMapGLES::Get(cube.m_ID)->name);

    // Through the threaded client the dimension travels with the name.
    const TextureID volume = NewTexture();
    GfxDeviceClient* client = StartThreadedClientGLES(m_Device);
    client->RegisterNativeTexture(volume, reinterpret_cast<void*>(uintptr_t(names[1])), 3);
    // Stopping the client makes sure that the recorded registration has run before the map is read
    // on this thread.
    StopThreadedClientGLES(client);
    ASSERT_NE(nullptr, TextureIdMapGLES::Get(volume.m_ID));
    EXPECT_EQ(GLenum(GL_TEXTURE_3D), TextureIdMapGLES::Get(volume.m_ID)->target);

    // The registrations go first and the names after them, so that no record is left holding a
    // deleted name. The test made the names and deletes them itself.
    m_Device->UnregisterNativeTexture(cube);
    m_Device->UnregisterNativeTexture(volume);
    api.glDeleteTextures(2, names);
}
