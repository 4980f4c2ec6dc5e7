/*
 * Checks the drawable side of the GL context against real GL and real PNG files. The fixture tests
 * each get a fresh current context, give a renderbuffer storage from a layer, present it or share
 * objects, then compare GL queries or decoded dump files with expected values. The PNG writer's
 * tests need no context: they feed it generated rows and read the result back through ReadPNG.
 * Files go to temporary folders named after the process id, so test processes running side by side
 * do not meet.
 */
#include <GLES3/gl3.h>
#include <gtest/gtest.h>
#include <png.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include <unistd.h>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EAGLTestSupport.h"
#include "Platform/Host/Host.h"

namespace
{
// A context of its own, current for the test.
class EAGLDrawableTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(nullptr, m_Context);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context));
    }
    void TearDown() override { EAGLContext::Release(m_Context); }

    // Null until SetUp fills it. GoogleTest calls TearDown even after a fatal failure in SetUp, so
    // Release can be handed this null.
    EAGLContext* m_Context = nullptr;
};

void SetDumpFolder(const char* folder)
{
    // The options keep pointers into the arguments: the text outlives the call.
    static std::string option;
    option = std::string("--host-dump=") + folder;
    const char* argv[] = {"test", option.c_str()};
    int argc = 2;
    HostConsumeOptions(argc, argv);
}
}

TEST_F(EAGLDrawableTest, SoftwareRenderingRunsOnLlvmpipe)
{
    // Without the variable the driver is whatever the machine offers and its name proves nothing,
    // so the test is skipped rather than failed.
    if (!SoftwareRenderingAsked())
        GTEST_SKIP() << "LIBGL_ALWAYS_SOFTWARE=1 is not set";
    EXPECT_NE(std::string::npos, CurrentRendererName().find("llvmpipe")) << CurrentRendererName();
}

TEST_F(EAGLDrawableTest, StorageFromALayerIsRGBA8OfBoundsTimesScale)
{
    struct Case
    {
        double width, height, scale;
        // Pixel size is bounds times scale, with fractions not cut off: 10.25 * 3 = 30.75 gives 31
        // and 4.5 * 3 = 13.5 gives 14.
        int32_t pixelWidth, pixelHeight;
    } cases[] = {{375, 667, 2, 750, 1334}, {10.25, 4.5, 3, 31, 14}, {20, 10, 1, 20, 10}};
    GLuint renderbuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    // One renderbuffer serves all cases, so each call must also replace the storage that the
    // previous layer gave it.
    for (const Case& c : cases)
    {
        CAEAGLLayer layer;
        layer.SetBounds(c.width, c.height);
        layer.SetContentsScale(c.scale);
        ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        GLint width = 0, height = 0, format = 0;
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_HEIGHT, &height);
        glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_INTERNAL_FORMAT, &format);
        EXPECT_EQ(c.pixelWidth, width);
        EXPECT_EQ(c.pixelHeight, height);
        EXPECT_EQ(GL_RGBA8, format);
    }
    // Detaching empties the storage; a layer without pixels and an unbound renderbuffer fail.
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, nullptr));
    // Starts at -1 so that a query which writes nothing cannot pass for the expected 0.
    GLint width = -1;
    glGetRenderbufferParameteriv(GL_RENDERBUFFER, GL_RENDERBUFFER_WIDTH, &width);
    EXPECT_EQ(0, width);
    EXPECT_FALSE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    CAEAGLLayer empty;
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &empty));
    // The next layer has valid bounds, so with the binding at 0 the missing renderbuffer is what
    // makes the last call fail.
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    glDeleteRenderbuffers(1, &renderbuffer);
    CAEAGLLayer layer;
    layer.SetBounds(4, 4);
    EXPECT_FALSE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
}

TEST_F(EAGLDrawableTest, PresentDumpsTheFrameTopRowFirstAndRestoresBindings)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("eagl-dump-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    SetDumpFolder(folder.c_str());

    CAEAGLLayer layer;
    layer.SetBounds(4, 2);
    layer.SetContentsScale(1);
    GLuint renderbuffer = 0, framebuffer = 0;
    glGenRenderbuffers(1, &renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, renderbuffer);
    ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
    glGenFramebuffers(1, &framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, renderbuffer);
    // Bottom row red, top row green and transparent: the dump is opaque, as the screen shows it.
    glEnable(GL_SCISSOR_TEST);
    // glClear obeys the scissor box, so each clear fills one row of 4 pixels. GL counts y from the
    // bottom, which makes y = 0 the bottom row.
    glScissor(0, 0, 4, 1);
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glScissor(0, 1, 4, 1);
    glClearColor(0, 1, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);

    const uint32_t before = m_Context->GetPresentedFrameCount();
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    EXPECT_EQ(before + 1, m_Context->GetPresentedFrameCount());
    // GL_FRAMEBUFFER bound both targets above, so read and draw must each come back as this
    // framebuffer; a present that restores just one of them is caught.
    GLint read = 0, draw = 0, bound = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
    glGetIntegerv(GL_RENDERBUFFER_BINDING, &bound);
    EXPECT_EQ(GLint(framebuffer), read);
    EXPECT_EQ(GLint(framebuffer), draw);
    EXPECT_EQ(GLint(renderbuffer), bound);

    std::vector<std::filesystem::path> dumps;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        dumps.push_back(entry.path());
    ASSERT_EQ(1u, dumps.size()); // the whole file only, no temporary left beside it
    // rfind with start position 0 can match only at the beginning, so a result of 0 means the name
    // starts with "frame".
    EXPECT_EQ(0u, dumps[0].filename().string().rfind("frame", 0));
    png_uint_32 width = 0, height = 0;
    const std::vector<uint8_t> pixels = ReadPNG(dumps[0].string(), width, height);
    // ReadPNG returns no pixels on failure, so the size must be asserted before the buffer is
    // indexed below.
    ASSERT_EQ(4u * 2u * 4u, pixels.size());
    EXPECT_EQ(4u, width);
    EXPECT_EQ(2u, height);
    const uint8_t top[4] = {0, 255, 0, 255}, bottom[4] = {255, 0, 0, 255};
    EXPECT_EQ(0, std::memcmp(top, &pixels[0], 4));
    // The second row starts at byte 16: 4 pixels of 4 bytes each.
    EXPECT_EQ(0, std::memcmp(bottom, &pixels[4 * 4], 4));

    SetDumpFolder("");
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &renderbuffer);
    std::filesystem::remove_all(folder);
}

TEST_F(EAGLDrawableTest, SharedContextsSeeTheSameObjects)
{
    GLuint texture = 0;
    glGenTextures(1, &texture);
    // glGenTextures only reserves a name. The first bind creates the object, and glIsTexture is
    // false until then.
    glBindTexture(GL_TEXTURE_2D, texture);
    EAGLContext* shared = EAGLContext::InitWithAPIShared(kEAGLRenderingAPIOpenGLES3, m_Context);
    // The control case: a context outside the share group must not know the name, which shows that
    // the positive result comes from sharing.
    EAGLContext* alone = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
    ASSERT_NE(nullptr, shared);
    ASSERT_NE(nullptr, alone);
    ASSERT_TRUE(EAGLContext::SetCurrentContext(shared));
    EXPECT_TRUE(glIsTexture(texture));
    ASSERT_TRUE(EAGLContext::SetCurrentContext(alone));
    EXPECT_FALSE(glIsTexture(texture));
    // Deletion acts on the current context, so the owner is made current first; this also means
    // neither context released below is current.
    ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context));
    glDeleteTextures(1, &texture);
    EAGLContext::Release(shared);
    EAGLContext::Release(alone);
}

// Frames of every kind of content decode to exactly the rows given, flipped top row first and
// opaque: flat areas, a gradient, noise (what deflate cannot shrink), widths that are not a whole
// number of words, a single pixel, and the tablet's whole screen.
TEST(EAGLWritePNGTest, DecodedPixelsAreTheRowsFlippedAndOpaque)
{
    enum class Content
    {
        kFlat,
        kGradient,
        kNoise
    };
    struct Case
    {
        int32_t width, height;
        Content content;
    };
    const Case cases[] = {{1, 1, Content::kNoise},
                          {3, 5, Content::kNoise},
                          {257, 9, Content::kGradient},
                          {64, 64, Content::kFlat},
                          {2048, 1536, Content::kNoise},
                          {2048, 1536, Content::kGradient}};
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("eagl-write-png-" + std::to_string(::getpid()));
    // Nothing here creates the folder, so the write has to make it for the assertion to hold.
    // Later cases write over the same file.
    const std::string path = (folder / "frame.png").string();
    // A fixed seed makes every run produce the same bytes. It runs on across cases, so the noise
    // differs from one to the next.
    uint32_t seed = 12345;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << " content " << int(c.content));
        std::vector<uint8_t> rows(size_t(c.width) * c.height * 4);
        for (size_t i = 0; i < rows.size(); ++i)
        {
            // Unsigned arithmetic wraps modulo 2^32 by definition. Noise takes the top byte, as
            // the low bits of such a generator repeat after short periods.
            seed = seed * 1664525u + 1013904223u;
            const size_t pixel = i / 4;
            switch (c.content)
            {
                // Each pixel is 40, 80, 120 with alpha 0, so the decoded 255 can only come from
                // the writer.
                case Content::kFlat: rows[i] = uint8_t(i % 4 == 3 ? 0 : 40 * (i % 4 + 1)); break;
                // The value is x + y * channel, cut to a byte. At width 257, pixel 258 is x = 1, y
                // = 1, so its channel 2 holds 3.
                case Content::kGradient: rows[i] = uint8_t(pixel % size_t(c.width) + pixel / size_t(c.width) * (i % 4)); break;
                case Content::kNoise: rows[i] = uint8_t(seed >> 24); break;
            }
        }
        ASSERT_TRUE(EAGLWritePNG(path, rows.data(), c.width, c.height));
        png_uint_32 width = 0, height = 0;
        const std::vector<uint8_t> decoded = ReadPNG(path, width, height);
        ASSERT_EQ(rows.size(), decoded.size());
        EXPECT_EQ(png_uint_32(c.width), width);
        EXPECT_EQ(png_uint_32(c.height), height);
        const size_t rowBytes = size_t(c.width) * 4;
        // Mismatches are counted and checked once; the largest frames have 12,582,912 bytes, too
        // many for an expectation each.
        size_t wrong = 0;
        for (int32_t y = 0; y < c.height; ++y)
            for (size_t x = 0; x < rowBytes; ++x)
            {
                // Decoded row y matches source row height - 1 - y: at height 5, row 0 is compared
                // with row 4 and row 4 with row 0.
                const uint8_t expected = x % 4 == 3 ? 255 : rows[size_t(c.height - 1 - y) * rowBytes + x];
                wrong += decoded[size_t(y) * rowBytes + x] != expected ? 1 : 0;
            }
        EXPECT_EQ(0u, wrong);
    }
    std::filesystem::remove_all(folder);
}

// A path that cannot be written (its folder is a file) gives false and leaves no partial file.
TEST(EAGLWritePNGTest, UnwritablePathGivesFalseAndLeavesNothing)
{
    const std::filesystem::path blocker = std::filesystem::temp_directory_path() / ("eagl-write-png-file-" + std::to_string(::getpid()));
    // An empty regular file stands where the folder should be. Unlike a permission bit, this stops
    // every user, root included.
    std::FILE* file = std::fopen(blocker.c_str(), "wb");
    ASSERT_NE(nullptr, file);
    std::fclose(file);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(EAGLWritePNG((blocker / "frame.png").string(), pixel, 1, 1));
    // A path beneath a regular file counts as not found, so exists returns false here instead of
    // throwing.
    EXPECT_FALSE(std::filesystem::exists(blocker.string() + "/frame.png.partial"));
    // The writer must not clear its way by replacing the blocking file with a folder.
    EXPECT_TRUE(std::filesystem::is_regular_file(blocker));
    std::filesystem::remove(blocker);
}
