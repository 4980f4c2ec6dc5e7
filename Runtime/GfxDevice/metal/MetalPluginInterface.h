#pragma once
// The table of Metal objects handed to native plug-ins that render with Metal: the device, the
// current command buffer, encoder and render pass, and the textures behind render buffers. The
// same ten functions are published under two interface identifiers. Every function reads the real
// graphics device and answers null (or does nothing) when that is not the Metal device; call them
// on the thread that drives it, as plug-ins' render-event callbacks are. Objects are lent: the
// plug-in does not own what it gets.
#include <cstdint>

class MTLDevice;
class MTLCommandBuffer;
class MTLRenderCommandEncoder;
class MTLRenderPassDescriptor;
class MTLTexture;
struct RenderSurfaceBase;

struct IVuzadGraphicsMetal
{
    // The bundle the shell loaded the Metal framework from.
    void* (*MetalBundle)();
    MTLDevice* (*MetalDevice)();
    // The current command buffer, made now when there is none.
    MTLCommandBuffer* (*CurrentCommandBuffer)();
    // The open render encoder, or null.
    MTLRenderCommandEncoder* (*CurrentCommandEncoder)();
    // Ends the open render pass; the back buffer becomes the target again.
    void (*EndCurrentCommandEncoder)();
    // A copy of the open pass's descriptor (kept until the next call), or null.
    MTLRenderPassDescriptor* (*CurrentRenderPassDescriptor)();
    // The native render surface record of a render buffer.
    RenderSurfaceBase* (*RenderBufferFromHandle)(void* renderBuffer);
    // A colour surface takes its drawable first; then its main texture.
    MTLTexture* (*TextureFromRenderBuffer)(RenderSurfaceBase* surface);
    // A colour surface's resolve texture (after taking its drawable); null for depth surfaces.
    MTLTexture* (*AAResolvedTextureFromRenderBuffer)(RenderSurfaceBase* surface);
    // A depth surface's stencil texture; null for colour surfaces.
    MTLTexture* (*StencilTextureFromRenderBuffer)(RenderSurfaceBase* surface);
};

// The two identifiers (high and low halves) that both receive the table.
constexpr uint64_t kMetalPluginInterfaceGUIDs[2][2] = {
    {0x992C8EAEA95811E5ull, 0x9A62C4B5B9876117ull},
    {0x29F8F3D03833465Eull, 0x92138551C15D823Dull},
};

// The table published under identifier 0 or 1 (two copies of the same functions).
const IVuzadGraphicsMetal& GetMetalPluginInterface(int identifier);
// Fills both tables and adds them through the registry's add function, the first identifier first.
void RegisterMetalPluginInterface(void (*addInterface)(uint64_t first, uint64_t second, void* table));
// Releases the last render pass descriptor copy handed out.
void ReleaseMetalPluginInterfaceObjects();
