#pragma once
// The media-time, pixel-buffer and texture-cache pieces of the platform's media kit: rational
// media times with their arithmetic, reference-counted BGRA pixel buffers, and the texture caches
// that turn a pixel buffer into a GPU texture (OpenGL ES over the context kit, where an upload
// copy stands in for the phone's zero-copy wrap; Metal as a texture of the Metal kit, a copy likewise).
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

class EAGLContext;
class MTLDevice;
class MTLTexture;

namespace avf
{
// A reference-counted platform object: it starts with one reference, held by its creator.
class Object
{
public:
    Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; the last one destroys the object.
    void Release()
    {
        if (m_References.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

protected:
    virtual ~Object() = default;

private:
    std::atomic<int32_t> m_References{1};
};

// Null-safe release of one reference.
inline void Release(Object* object)
{
    if (object != nullptr)
        object->Release();
}

// Media time: value / timescale seconds, with flags for validity and the infinities.
struct Time
{
    static constexpr uint32_t kValid = 1;
    static constexpr uint32_t kPositiveInfinity = 4;
    static constexpr uint32_t kNegativeInfinity = 8;
    static constexpr uint32_t kIndefinite = 16;

    int64_t value = 0;
    int32_t timescale = 0;
    uint32_t flags = 0;
    int64_t epoch = 0;

    bool IsValid() const { return (flags & kValid) != 0; }
    // Valid and neither infinite nor indefinite.
    bool IsNumeric() const { return IsValid() && (flags & (kPositiveInfinity | kNegativeInfinity | kIndefinite)) == 0; }
};

constexpr Time kTimeZero{0, 1, Time::kValid, 0};
constexpr Time kTimeInvalid{};
constexpr Time kTimePositiveInfinity{0, 0, Time::kValid | Time::kPositiveInfinity, 0};
constexpr Time kTimeNegativeInfinity{0, 0, Time::kValid | Time::kNegativeInfinity, 0};

// Invalid for a timescale of 0 or below.
Time TimeMake(int64_t value, int32_t timescale);
// The seconds rounded to the nearest tick of timescale.
Time TimeMakeWithSeconds(double seconds, int32_t timescale);
// NaN for an invalid time, the infinities for the infinite ones.
double TimeGetSeconds(const Time& time);
// Exact in the same timescale; non-numeric times are returned unchanged.
Time TimeMultiply(const Time& time, int32_t multiplier);
Time TimeMultiplyByFloat64(const Time& time, double multiplier);

struct TimeRange
{
    Time start;
    Time duration;
};

// Pixel formats as four-character codes, most significant byte first.
constexpr uint32_t kPixelFormat32BGRA = 0x42475241;                       // 'BGRA'
constexpr uint32_t kPixelFormatDepthFloat16 = 0x68646570;                 // 'hdep'
constexpr uint32_t kPixelFormat420YpCbCr8BiPlanarVideoRange = 0x34323076; // '420v'

// An image in memory: 32-bit BGRA unless another pixel format is given (16-bit float depth takes
// two bytes a pixel, every other format four).
class PixelBuffer : public Object
{
public:
    PixelBuffer(int32_t width, int32_t height, uint32_t pixelFormat = kPixelFormat32BGRA);
    ~PixelBuffer() override;

    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    uint32_t GetPixelFormat() const { return m_PixelFormat; }
    size_t GetBytesPerRow() const { return size_t(m_Width) * (m_PixelFormat == kPixelFormatDepthFloat16 ? 2 : 4); }
    uint8_t* GetBaseAddress() { return m_Bytes.data(); }
    const uint8_t* GetBaseAddress() const { return m_Bytes.data(); }

    // Pixel buffers alive in the process (tests check that frames are given back).
    static int32_t GetLiveCount();

private:
    int32_t m_Width;
    int32_t m_Height;
    uint32_t m_PixelFormat;
    std::vector<uint8_t> m_Bytes;
};

// Results of the texture-cache calls.
constexpr int32_t kReturnSuccess = 0;
constexpr int32_t kReturnInvalidArgument = -6661;
constexpr int32_t kReturnUnsupported = -6680;

// OpenGL ES: the cache works on the context it was made for, which must be current on the
// calling thread when a texture is made or released.
class GLESTextureCache;
// The GL texture stands in for the texture that would alias the buffer's memory; it keeps the
// buffer and the cache alive and deletes its GL name (on the cache's context) when released.
class GLESTexture : public Object
{
public:
    GLESTexture(GLESTextureCache* cache, PixelBuffer* buffer, uint32_t name);
    ~GLESTexture() override;
    uint32_t GetName() const { return m_Name; }

private:
    GLESTextureCache* m_Cache;
    PixelBuffer* m_Buffer;
    uint32_t m_Name;
};

class GLESTextureCache : public Object
{
public:
    explicit GLESTextureCache(EAGLContext* context)
        : m_Context(context)
    {
    }
    EAGLContext* GetContext() const { return m_Context; }
    // Refuses every cache while set (tests stand for a platform that refuses).
    static std::atomic<bool>& RefuseCreation();

private:
    EAGLContext* m_Context;
};

// No context: kReturnInvalidArgument, and *cache stays null.
int32_t GLESTextureCacheCreate(EAGLContext* context, GLESTextureCache** cache);
void GLESTextureCacheFlush(GLESTextureCache* cache, uint64_t options);
// A GL texture of target with the pixel buffer's pixels (BGRA source format and unsigned bytes
// only); the bindings it touches are restored.
int32_t GLESTextureCacheCreateTextureFromImage(GLESTextureCache* cache, PixelBuffer* buffer, uint32_t target, int32_t internalFormat, int32_t width,
                                               int32_t height, uint32_t format, uint32_t type, size_t plane, GLESTexture** texture);
uint32_t GLESTextureGetName(const GLESTexture* texture);

// Metal: the texture is a texture of the Metal kit on the cache's device, holding the pixel
// buffer's pixels (a copy made when it is created stands in for the phone's zero-copy wrap).
class MetalTextureCache;
class MetalTexture : public Object
{
public:
    MetalTexture(MetalTextureCache* cache, PixelBuffer* buffer, MTLTexture* texture);
    ~MetalTexture() override;
    MTLTexture* GetTexture() const { return m_Texture; }

private:
    MetalTextureCache* m_Cache;
    PixelBuffer* m_Buffer;
    MTLTexture* m_Texture;
};

class MetalTextureCache : public Object
{
public:
    explicit MetalTextureCache(MTLDevice* device);
    ~MetalTextureCache() override;
    MTLDevice* GetDevice() const { return m_Device; }

private:
    MTLDevice* m_Device;
};

// No device: kReturnInvalidArgument, and *cache stays null.
int32_t MetalTextureCacheCreate(MTLDevice* device, MetalTextureCache** cache);
void MetalTextureCacheFlush(MetalTextureCache* cache, uint64_t options);
// pixelFormat 80 (8-bit BGRA, normalised) only.
int32_t MetalTextureCacheCreateTextureFromImage(MetalTextureCache* cache, PixelBuffer* buffer, uint32_t pixelFormat, int32_t width, int32_t height,
                                                size_t plane, MetalTexture** texture);
// The Metal texture (the texture keeps its reference).
MTLTexture* MetalTextureGetTexture(const MetalTexture* texture);
}
