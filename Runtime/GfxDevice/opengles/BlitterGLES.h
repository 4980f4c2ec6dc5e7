#pragma once
// Draws a texture into the current target with a small built-in program: one triangle that covers
// the target, its texture coordinates offset and scaled. Used for presenting, for copies the
// framebuffer cannot blit and for shader resolves.
#include <cstdint>
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/Math/Vector4.h"

class GfxDeviceGLES;

class BlitterGLES
{
public:
    // Expression 0 writes opaque alpha, 1 keeps the texture's; sRGB converts linear colour for the
    // target. Made once: later calls keep the first program.
    bool Create(GfxDeviceGLES& device, int32_t expression, bool srgb);
    // Offset and scale are (u offset, v offset, u scale, v scale). A texture ID out of range is
    // logged and nothing is drawn.
    void Draw(GfxDeviceGLES& device, uint32_t textureID, const Vector4f& offsetAndScale);
    // The source rectangle of a texture of the source size into the destination rectangle of the
    // target; the device's viewport and scissor are as before afterwards.
    void DrawRect(GfxDeviceGLES& device, int32_t sourceWidth, int32_t sourceHeight, uint32_t textureID, const RectInt& source,
                  const RectInt& destination);
    void Release(ApiGLES& api);
    bool IsCreated() const { return m_Program != 0; }

private:
    GLuint m_Program = 0;
    GLuint m_VertexBuffer = 0;
    GLuint m_IndexBuffer = 0;
    GLuint m_Sampler = 0;
    GLint m_TextureLocation = -1;
    GLint m_OffsetAndScaleLocation = -1;
    const DeviceDepthState* m_DepthState = nullptr;
    const DeviceStencilState* m_StencilState = nullptr;
    const DeviceRasterState* m_RasterState = nullptr;
    const DeviceBlendState* m_BlendState = nullptr;
};
