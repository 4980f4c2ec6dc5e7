// The window present under an X server of the tests' own: the kit's display is the window host's
// X11 one, frames are blitted into plain X windows and read back from the window and from the
// server.
#include <EGL/egl.h>
#include <GLES3/gl3.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>
#include <png.h>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>
#include "Platform/EAGL/EAGL.h"
#include "Platform/EAGL/EAGLTestSupport.h"
#include "Platform/EAGL/XvfbTestEnvironment.h"
#include "Platform/Host/Host.h"

namespace
{
// The server, and the host options of the window host, before any context is made.
testing::Environment* const s_Environment = testing::AddGlobalTestEnvironment(new XvfbTestEnvironment({"--host=sdl"}));

void SetDumpFolder(const std::string& folder)
{
    // The options keep pointers into the arguments: the texts outlive the call.
    static std::string option;
    option = "--host-dump=" + folder;
    static const char* argv[] = {"test", "--host=sdl", nullptr, nullptr};
    argv[2] = option.c_str();
    int argc = 3;
    HostConsumeOptions(argc, argv);
}

// A context of its own with a layer renderbuffer of 8 x 6 pixels drawn in four quadrants (red
// bottom left, green top left, blue top right, white bottom right), a mapped X window and a dump
// folder.
class EAGLWindowTest : public testing::Test
{
protected:
    static constexpr int32_t kWidth = 8, kHeight = 6;

    void SetUp() override
    {
        m_X = XOpenDisplay(nullptr);
        ASSERT_NE(nullptr, m_X);
        m_Context = EAGLContext::InitWithAPI(kEAGLRenderingAPIOpenGLES3);
        ASSERT_NE(nullptr, m_Context);
        ASSERT_TRUE(EAGLContext::SetCurrentContext(m_Context));
        glGenRenderbuffers(1, &m_Renderbuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, m_Renderbuffer);
        CAEAGLLayer layer;
        layer.SetBounds(kWidth, kHeight);
        ASSERT_TRUE(m_Context->RenderbufferStorageFromDrawable(GL_RENDERBUFFER, &layer));
        glGenFramebuffers(1, &m_Framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, m_Framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_Renderbuffer);
        const struct
        {
            int x, y;
            float r, g, b;
        } quadrants[] = {{0, 0, 1, 0, 0}, {0, 1, 0, 1, 0}, {1, 1, 0, 0, 1}, {1, 0, 1, 1, 1}};
        glEnable(GL_SCISSOR_TEST);
        for (const auto& q : quadrants)
        {
            glScissor(q.x * kWidth / 2, q.y * kHeight / 2, kWidth / 2, kHeight / 2);
            glClearColor(q.r, q.g, q.b, 1);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        glDisable(GL_SCISSOR_TEST);
        m_Folder = std::filesystem::temp_directory_path() / ("eagl-window-" + std::to_string(::getpid()));
        std::filesystem::remove_all(m_Folder);
        std::filesystem::create_directories(m_Folder);
    }
    void TearDown() override
    {
        SetDumpFolder("");
        EAGLDetachPresentWindow();
        for (Window window : m_Windows)
            XDestroyWindow(m_X, window);
        if (m_X != nullptr)
            XCloseDisplay(m_X);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteFramebuffers(1, &m_Framebuffer);
        glDeleteRenderbuffers(1, &m_Renderbuffer);
        EAGLContext::Release(m_Context);
        std::filesystem::remove_all(m_Folder);
    }

    Window MakeWindow(int width, int height)
    {
        const Window window = XCreateSimpleWindow(m_X, DefaultRootWindow(m_X), 0, 0, unsigned(width), unsigned(height), 0, 0, 0);
        XMapWindow(m_X, window);
        XSync(m_X, False);
        m_Windows.push_back(window);
        return window;
    }

    // The only dump file's pixels, top row first.
    std::vector<uint8_t> TakeDump(png_uint_32& width, png_uint_32& height)
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(m_Folder))
            files.push_back(entry.path());
        EXPECT_EQ(1u, files.size());
        if (files.size() != 1)
            return {};
        std::vector<uint8_t> pixels = ReadPNG(files[0].string(), width, height);
        std::filesystem::remove(files[0]);
        return pixels;
    }

    // The renderbuffer's own pixels, top row first, as its PNG gives them.
    std::vector<uint8_t> OwnPixels()
    {
        const std::string path = (m_Folder.parent_path() / ("eagl-own-" + std::to_string(::getpid()) + ".png")).string();
        EXPECT_TRUE(m_Context->WriteDrawablePNG(path));
        png_uint_32 width = 0, height = 0;
        std::vector<uint8_t> pixels = ReadPNG(path, width, height);
        std::filesystem::remove(path);
        return pixels;
    }

    Display* m_X = nullptr;
    std::vector<Window> m_Windows;
    EAGLContext* m_Context = nullptr;
    GLuint m_Renderbuffer = 0, m_Framebuffer = 0;
    std::filesystem::path m_Folder;
};

// RGBA of a pixel of rows given top row first.
std::vector<uint8_t> PixelAt(const std::vector<uint8_t>& pixels, png_uint_32 width, png_uint_32 x, png_uint_32 y)
{
    const size_t at = (size_t(y) * width + x) * 4;
    return {pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]};
}
}

TEST_F(EAGLWindowTest, TheWindowHostDisplayRendersOnLlvmpipeWithoutASurface)
{
    EXPECT_TRUE(EAGLIsWindowHostDisplay());
    EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
    if (!SoftwareRenderingAsked())
        GTEST_SKIP() << "LIBGL_ALWAYS_SOFTWARE=1 is not set";
    EXPECT_NE(std::string::npos, CurrentRendererName().find("llvmpipe")) << CurrentRendererName();
}

TEST_F(EAGLWindowTest, AttachingRefusesAWindowWithoutIdOrPixels)
{
    const struct
    {
        uint64_t window;
        int32_t width, height;
    } cases[] = {{0, 8, 6}, {1, 0, 6}, {1, 8, 0}, {1, -8, 6}};
    for (const auto& c : cases)
    {
        EAGLFault fault = EAGLFault::kNone;
        EXPECT_FALSE(EAGLAttachPresentWindow(c.window, c.width, c.height, &fault));
        EXPECT_EQ(EAGLFault::kBadWindow, fault) << c.window << " " << c.width << "x" << c.height;
        EXPECT_FALSE(EAGLHasPresentWindow());
    }
}

TEST_F(EAGLWindowTest, ThePresentRestoresEveryBindingItTouches)
{
    ASSERT_TRUE(EAGLAttachPresentWindow(MakeWindow(kWidth, kHeight), kWidth, kHeight));
    GLuint other = 0;
    glGenFramebuffers(1, &other);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, m_Framebuffer);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, other);
    glEnable(GL_SCISSOR_TEST);
    glScissor(1, 2, 3, 4);
    glViewport(5, 6, 7, 1);
    // Twice: the first present also makes the surface and first makes it current.
    for (int frame = 0; frame < 2; ++frame)
    {
        EAGLFault fault = EAGLFault::kNone;
        ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER, &fault)) << EAGLFaultText(fault);
        GLint draw = 0, read = 0, renderbuffer = 0, box[4] = {}, viewport[4] = {};
        glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &draw);
        glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &read);
        glGetIntegerv(GL_RENDERBUFFER_BINDING, &renderbuffer);
        glGetIntegerv(GL_SCISSOR_BOX, box);
        glGetIntegerv(GL_VIEWPORT, viewport);
        EXPECT_EQ(GLint(m_Framebuffer), draw);
        EXPECT_EQ(GLint(other), read);
        EXPECT_EQ(GLint(m_Renderbuffer), renderbuffer);
        EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
        EXPECT_EQ((std::vector<GLint>{1, 2, 3, 4}), std::vector<GLint>(box, box + 4));
        EXPECT_EQ((std::vector<GLint>{5, 6, 7, 1}), std::vector<GLint>(viewport, viewport + 4));
        EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
        EXPECT_EQ(GLenum(GL_NO_ERROR), glGetError());
    }
    EXPECT_EQ(2u, m_Context->GetPresentedFrameCount());
    glDisable(GL_SCISSOR_TEST);
    glDeleteFramebuffers(1, &other);
}

TEST_F(EAGLWindowTest, TheWindowShowsTheRenderbufferUprightAndItsDumpEqualsTheRenderbuffer)
{
    const Window window = MakeWindow(kWidth, kHeight);
    ASSERT_TRUE(EAGLAttachPresentWindow(window, kWidth, kHeight));
    SetDumpFolder(m_Folder.string());
    EAGLFault fault = EAGLFault::kNone;
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER, &fault)) << EAGLFaultText(fault);
    png_uint_32 width = 0, height = 0;
    const std::vector<uint8_t> dump = TakeDump(width, height);
    EXPECT_EQ(png_uint_32(kWidth), width);
    EXPECT_EQ(png_uint_32(kHeight), height);
    const std::vector<uint8_t> own = OwnPixels();
    ASSERT_EQ(size_t(kWidth * kHeight * 4), own.size());
    EXPECT_EQ(own, dump);

    // The server's copy of the window, top row first: green top left, white bottom right. The
    // swap reaches the server over the kit's own connection, so it may land after this one asks.
    XImage* image = nullptr;
    for (int attempt = 0; attempt < 200; ++attempt)
    {
        if (image != nullptr)
            XDestroyImage(image);
        image = XGetImage(m_X, window, 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
        if (image == nullptr || (XGetPixel(image, kWidth - 1, kHeight - 1) & 0xffffffu) != 0)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_NE(nullptr, image);
    EXPECT_EQ(0x00ff00u, XGetPixel(image, 0, 0) & 0xffffffu);
    EXPECT_EQ(0x0000ffu, XGetPixel(image, kWidth - 1, 0) & 0xffffffu);
    EXPECT_EQ(0xff0000u, XGetPixel(image, 0, kHeight - 1) & 0xffffffu);
    EXPECT_EQ(0xffffffu, XGetPixel(image, kWidth - 1, kHeight - 1) & 0xffffffu);
    XDestroyImage(image);
}

TEST_F(EAGLWindowTest, AResizedWindowGetsTheFrameScaledAndADetachedOneNothing)
{
    const Window window = MakeWindow(kWidth, kHeight);
    ASSERT_TRUE(EAGLAttachPresentWindow(window, kWidth, kHeight));
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    // The window grows to twice the size: the surface is remade and the frame fills it.
    XResizeWindow(m_X, window, 2 * kWidth, 2 * kHeight);
    XSync(m_X, False);
    ASSERT_TRUE(EAGLAttachPresentWindow(window, 2 * kWidth, 2 * kHeight));
    SetDumpFolder(m_Folder.string());
    EAGLFault fault = EAGLFault::kNone;
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER, &fault)) << EAGLFaultText(fault);
    png_uint_32 width = 0, height = 0;
    std::vector<uint8_t> dump = TakeDump(width, height);
    ASSERT_EQ(png_uint_32(2 * kWidth), width);
    ASSERT_EQ(png_uint_32(2 * kHeight), height);
    EXPECT_EQ((std::vector<uint8_t>{0, 255, 0, 255}), PixelAt(dump, width, 0, 0));
    EXPECT_EQ((std::vector<uint8_t>{0, 0, 255, 255}), PixelAt(dump, width, width - 1, 0));
    EXPECT_EQ((std::vector<uint8_t>{255, 0, 0, 255}), PixelAt(dump, width, 0, height - 1));
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), PixelAt(dump, width, width - 1, height - 1));

    // Detached, the present is headless again: the dump is the renderbuffer's own size.
    EAGLDetachPresentWindow();
    EXPECT_FALSE(EAGLHasPresentWindow());
    ASSERT_TRUE(m_Context->PresentRenderbuffer(GL_RENDERBUFFER));
    dump = TakeDump(width, height);
    EXPECT_EQ(png_uint_32(kWidth), width);
    EXPECT_EQ(png_uint_32(kHeight), height);
}
