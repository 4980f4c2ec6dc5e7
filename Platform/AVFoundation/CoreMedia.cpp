/*
 * Does arithmetic on rational media times and turns a pixel buffer's bytes into an OpenGL ES or
 * Metal texture. Both texture paths copy the pixels once, at creation, so later writes to the
 * buffer do not reach a texture already made. A texture holds references to its cache and its
 * buffer until it is destroyed. The GL path works only while the cache's context is current; the
 * Metal path goes through the cache's device instead. The creation calls write their out parameter
 * only when they succeed.
 */
#include "Platform/AVFoundation/CoreMedia.h"
#include <GLES3/gl3.h>
#include <cmath>
#include <cstring>
#include <limits>
#include "Platform/EAGL/EAGL.h"
#include "Platform/Metal/Metal.h"

namespace avf
{
namespace
{
std::atomic<int32_t> s_LivePixelBuffers{0};

// Invalid, infinite and indefinite times pass through unchanged. Callers compute seconds before
// this test, so for such times it may be NaN or infinite and is simply dropped.
Time NumericOrSame(const Time& time, double seconds, int32_t timescale)
{
    if (!time.IsNumeric())
        return time;
    return TimeMakeWithSeconds(seconds, timescale);
}
}

Time TimeMake(int64_t value, int32_t timescale)
{
    // Refusing a zero timescale here keeps TimeGetSeconds from dividing by it.
    if (timescale <= 0)
        return kTimeInvalid;
    return Time{value, timescale, Time::kValid, 0};
}

Time TimeMakeWithSeconds(double seconds, int32_t timescale)
{
    if (std::isnan(seconds) || timescale <= 0)
        return kTimeInvalid;
    if (std::isinf(seconds))
        return seconds > 0 ? kTimePositiveInfinity : kTimeNegativeInfinity;
    // Rounds to the nearest tick: 0.0333 s at timescale 600 is 19.98 ticks and becomes 20/600.
    return TimeMake(static_cast<int64_t>(std::llround(seconds * timescale)), timescale);
}

double TimeGetSeconds(const Time& time)
{
    // Invalid and indefinite times both give NaN, so any ordered comparison with the result is
    // false.
    if (!time.IsValid())
        return std::numeric_limits<double>::quiet_NaN();
    if (time.flags & Time::kPositiveInfinity)
        return std::numeric_limits<double>::infinity();
    if (time.flags & Time::kNegativeInfinity)
        return -std::numeric_limits<double>::infinity();
    if (time.flags & Time::kIndefinite)
        return std::numeric_limits<double>::quiet_NaN();
    return static_cast<double>(time.value) / time.timescale;
}

Time TimeMultiply(const Time& time, int32_t multiplier)
{
    if (!time.IsNumeric())
        return time;
    Time result = time;
    // Stays exact because only the tick count changes: 1001/30000 times 3 is 3003/30000.
    result.value = time.value * multiplier;
    return result;
}

Time TimeMultiplyByFloat64(const Time& time, double multiplier)
{
    // Goes through seconds and rounds back to the time's own timescale: 100/600 times 1.333 is
    // 133.3 ticks, stored as 133/600.
    return NumericOrSame(time, TimeGetSeconds(time) * multiplier, time.timescale);
}

// The byte count comes from GetBytesPerRow() while members are still being initialised, so
// whatever that reads must be declared before m_Bytes. The pixels start at zero.
PixelBuffer::PixelBuffer(int32_t width, int32_t height, uint32_t pixelFormat)
    : m_Width(width)
    , m_Height(height)
    , m_PixelFormat(pixelFormat)
    , m_Bytes(GetBytesPerRow() * size_t(height), 0)
{
    s_LivePixelBuffers.fetch_add(1);
}

PixelBuffer::~PixelBuffer()
{
    s_LivePixelBuffers.fetch_sub(1);
}

int32_t PixelBuffer::GetLiveCount()
{
    return s_LivePixelBuffers.load();
}

GLESTexture::GLESTexture(GLESTextureCache* cache, PixelBuffer* buffer, uint32_t name)
    : m_Cache(cache)
    , m_Buffer(buffer)
    , m_Name(name)
{
    m_Cache->Retain();
    m_Buffer->Retain();
}

GLESTexture::~GLESTexture()
{
    // A texture name means something only in its own context; under another one the same number
    // could belong to an unrelated texture. The context is read from the cache, so the cache is
    // released last.
    if (EAGLContext::CurrentContext() == m_Cache->GetContext())
        glDeleteTextures(1, &m_Name);
    m_Buffer->Release();
    m_Cache->Release();
}

std::atomic<bool>& GLESTextureCache::RefuseCreation()
{
    // One switch for the whole process: while it is set, GLESTextureCacheCreate answers
    // kReturnUnsupported.
    static std::atomic<bool> refuse{false};
    return refuse;
}

int32_t GLESTextureCacheCreate(EAGLContext* context, GLESTextureCache** cache)
{
    if (context == nullptr || cache == nullptr)
        return kReturnInvalidArgument;
    if (GLESTextureCache::RefuseCreation().load())
        return kReturnUnsupported;
    *cache = new GLESTextureCache(context);
    return kReturnSuccess;
}

// Nothing to flush, since each creation call uploads a new texture and never reuses an earlier
// one.
void GLESTextureCacheFlush(GLESTextureCache*, uint64_t) {}

int32_t GLESTextureCacheCreateTextureFromImage(GLESTextureCache* cache, PixelBuffer* buffer, uint32_t target, int32_t internalFormat, int32_t width,
                                               int32_t height, uint32_t format, uint32_t type, size_t plane, GLESTexture** texture)
{
    constexpr uint32_t kBGRA = 0x80E1;
    if (cache == nullptr || buffer == nullptr || texture == nullptr || plane != 0 || target != GL_TEXTURE_2D || internalFormat != GL_RGBA ||
        format != kBGRA || type != GL_UNSIGNED_BYTE || width != buffer->GetWidth() || height != buffer->GetHeight())
        return kReturnInvalidArgument;
    if (EAGLContext::CurrentContext() != cache->GetContext())
        return kReturnInvalidArgument;
    // The upload swizzles BGRA into RGBA rows.
    std::vector<uint8_t> rgba(size_t(width) * size_t(height) * 4);
    const uint8_t* source = buffer->GetBaseAddress();
    // Swaps blue and red: bytes 10, 20, 30, 255 become 30, 20, 10, 255. One index serves both
    // arrays, so the source rows are taken as tightly packed, four bytes per pixel.
    for (size_t i = 0; i < rgba.size(); i += 4)
    {
        rgba[i] = source[i + 2];
        rgba[i + 1] = source[i + 1];
        rgba[i + 2] = source[i];
        rgba[i + 3] = source[i + 3];
    }
    GLint boundTexture = 0, boundUnpack = 0, alignment = 4, active = 0;
    // The caller's GL state is saved before it is changed. The active unit is read first, because
    // the texture binding queried below is that of unit 0.
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    glActiveTexture(GL_TEXTURE0);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &boundTexture);
    glGetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &boundUnpack);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With an unpack buffer bound, glTexImage2D would treat the pixel pointer as an offset into
    // that buffer.
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    // The default minifying filter expects mipmaps; with only level 0 uploaded, the texture would
    // be incomplete.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    const bool uploaded = glGetError() == GL_NO_ERROR;
    // Restored while unit 0 is still active, since the saved binding belongs to it; the caller's
    // unit comes back last.
    glBindTexture(GL_TEXTURE_2D, GLuint(boundTexture));
    glBindBuffer(GL_PIXEL_UNPACK_BUFFER, GLuint(boundUnpack));
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glActiveTexture(GLenum(active));
    if (!uploaded)
    {
        // No GLESTexture owns the name yet, so it has to be deleted here.
        glDeleteTextures(1, &name);
        return kReturnUnsupported;
    }
    *texture = new GLESTexture(cache, buffer, name);
    return kReturnSuccess;
}

uint32_t GLESTextureGetName(const GLESTexture* texture)
{
    return texture != nullptr ? texture->GetName() : 0;
}

// Takes over the caller's reference to the Metal texture, which is why only the cache and buffer
// are retained.
MetalTexture::MetalTexture(MetalTextureCache* cache, PixelBuffer* buffer, MTLTexture* texture)
    : m_Cache(cache)
    , m_Buffer(buffer)
    , m_Texture(texture)
{
    m_Cache->Retain();
    m_Buffer->Retain();
}

MetalTexture::~MetalTexture()
{
    if (m_Texture != nullptr)
        m_Texture->release();
    m_Buffer->Release();
    m_Cache->Release();
}

MetalTextureCache::MetalTextureCache(MTLDevice* device)
    : m_Device(device)
{
    m_Device->retain();
}

MetalTextureCache::~MetalTextureCache()
{
    m_Device->release();
}

int32_t MetalTextureCacheCreate(MTLDevice* device, MetalTextureCache** cache)
{
    if (device == nullptr || cache == nullptr)
        return kReturnInvalidArgument;
    *cache = new MetalTextureCache(device);
    return kReturnSuccess;
}

void MetalTextureCacheFlush(MetalTextureCache*, uint64_t) {}

int32_t MetalTextureCacheCreateTextureFromImage(MetalTextureCache* cache, PixelBuffer* buffer, uint32_t pixelFormat, int32_t width, int32_t height,
                                                size_t plane, MetalTexture** texture)
{
    constexpr uint32_t kBGRA8Unorm = 80;
    constexpr uint32_t kBGRA8UnormSRGB = 81;
    constexpr uint32_t kR16Float = 25;
    // A BGRA buffer is seen as 8-bit BGRA, linear or sRGB.
    const bool bgra = pixelFormat == kBGRA8Unorm || pixelFormat == kBGRA8UnormSRGB;
    // Runs before the argument check below, so it needs its own null test on the buffer.
    // Half-float depth buffers can be viewed only as R16Float, and BGRA buffers only as the two
    // BGRA formats.
    const bool formatFits = buffer != nullptr && ((bgra && buffer->GetPixelFormat() == kPixelFormat32BGRA) ||
                                                  (pixelFormat == kR16Float && buffer->GetPixelFormat() == kPixelFormatDepthFloat16));
    if (cache == nullptr || buffer == nullptr || texture == nullptr || plane != 0 || !formatFits || width != buffer->GetWidth() ||
        height != buffer->GetHeight())
        return kReturnInvalidArgument;
    MTLTextureDescriptor* descriptor = MTLTextureDescriptor::texture2DDescriptor(pixelFormat, uint32_t(width), uint32_t(height), false);
    descriptor->usage = MTLTextureUsageShaderRead;
    MTLTexture* metal = cache->GetDevice()->newTextureWithDescriptor(descriptor);
    descriptor->release();
    if (metal == nullptr)
        return kReturnInvalidArgument;
    // Needs no swizzle, as the texture format has the buffer's own channel order, and the row
    // stride is passed explicitly.
    metal->replaceRegion(MTLRegionMake2D(0, 0, uint32_t(width), uint32_t(height)), 0, 0, buffer->GetBaseAddress(), buffer->GetBytesPerRow(), 0);
    *texture = new MetalTexture(cache, buffer, metal);
    return kReturnSuccess;
}

MTLTexture* MetalTextureGetTexture(const MetalTexture* texture)
{
    return texture != nullptr ? texture->GetTexture() : nullptr;
}
}
