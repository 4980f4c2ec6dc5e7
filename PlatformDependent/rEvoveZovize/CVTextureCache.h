#pragma once
// The shell's texture caches over the media kit, for the rendering API the shell chose: pixel
// buffers become GPU textures (Metal textures or GL names, as 64-bit handles), and one video
// stream's sampling keeps its cache, the last frame's texture and the last frame, one of each.
#include <cstdint>

namespace avf
{
class Object;
class PixelBuffer;
}

// The cache for the chosen API, or null (printed: "Error at CVOpenGLESTextureCacheCreate: %d").
avf::Object* CreateCVTextureCache();
void FlushCVTextureCache(avf::Object* cache);
// A texture of the image (BGRA colour, or 16-bit float depth), or null (printed:
// "Error at CVOpenGLESTextureCacheCreateTextureFromImage: %d\n").
avf::Object* CreateColorTextureFromCVImage(avf::Object* cache, avf::PixelBuffer* image, int32_t width, int32_t height);
avf::Object* CreateHalfFloatTextureFromCVImage(avf::Object* cache, avf::PixelBuffer* image, int32_t width, int32_t height);
// The Metal texture or the GL name of a cache texture; 0 for none.
uint64_t TextureHandleFromCVTexture(avf::Object* texture);
// A BGRA pixel buffer the GPU can render into.
avf::PixelBuffer* CreateBGRAPixelBuffer(int32_t width, int32_t height);
// A readable render target: the pixel buffer (one reference for the caller) and its texture.
avf::Object* CreateTargetTextureFromCVTextureCache(avf::Object* cache, int32_t width, int32_t height, avf::PixelBuffer** pixelBuffer);

struct CMVideoSampling
{
    avf::Object* cvTextureCache = nullptr;
    avf::Object* cvTextureCacheTexture = nullptr;
    avf::PixelBuffer* cvImageBuffer = nullptr;
};

void CMVideoSampling_Initialize(CMVideoSampling* sampling);
void CMVideoSampling_Uninitialize(CMVideoSampling* sampling);
// The frame's texture handle (0 when its pixel format is neither BGRA nor 16-bit float depth:
// "CMVideoSampling_SampleBuffer: unexpected pixel format '%s'\n" is printed); the frame is kept
// until the next one either way.
uint64_t CMVideoSampling_SampleBuffer(CMVideoSampling* sampling, avf::PixelBuffer* image, int32_t* width, int32_t* height);
uint64_t CMVideoSampling_LastSampledTexture(const CMVideoSampling* sampling);
