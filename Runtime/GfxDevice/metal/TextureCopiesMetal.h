#pragma once
// Copies between Metal textures on the GPU: whole textures, single elements and regions, by
// texture ID or between native textures. Equal or view-compatible formats copy on a blit encoder
// (into a view of the destination in the source's format); a destination that renders in another
// format is drawn into through the Final Blit. Sub-regions of PVRTC textures are refused.
//
// The Final Blit is a small built-in pipeline that draws one texture into another with a
// full-screen quad: one process-wide instance serves the shell (a rendered surface onto the
// display's drawable), another the format-converting copies.
#include <cstdint>

class MTLDevice;
class MTLTexture;
class MTLBuffer;
class MTLFunction;
class MTLLibrary;
class MTLVertexDescriptor;
class MTLRenderPipelineState;
class GfxDeviceMetalBase;

// Elements a copy walks: the array length of 1D and 2D arrays, 6 for a cube, 1 otherwise.
uint32_t GetMetalTextureElementCount(const MTLTexture* texture);
// A new texture of the texture's type, size, format, levels, slices and samples with extra usage
// bits and the given storage mode; one reference for the caller (nil without a texture).
MTLTexture* NewTextureLike(MTLDevice* device, const MTLTexture* texture, uint32_t extraUsage, uint32_t storageMode);

// The two sides of one copy.
struct MetalCopyPair
{
    MetalCopyPair() = default;
    MetalCopyPair(MTLTexture* source, MTLTexture* destination, uint32_t destinationID, bool direct);
    ~MetalCopyPair();
    MetalCopyPair(const MetalCopyPair&) = delete;
    MetalCopyPair& operator=(const MetalCopyPair&) = delete;
    bool IsEmpty() const { return source == nullptr || destination == nullptr; }
    // Holds the two textures (either may be nil) and works out what the copy may do.
    void Assign(MTLTexture* source, MTLTexture* destination, uint32_t destinationID, bool direct);

    // Strong references, or nil.
    MTLTexture* source = nullptr;
    MTLTexture* destination = nullptr;
    uint32_t destinationID = 0;
    uint32_t elementCount = 0;
    uint32_t mipCount = 0;
    // Copied on a blit encoder (formats equal, a destination format that does not render, or a
    // direct copy asked for); drawn otherwise.
    bool copyable = false;
    uint32_t blockExtent = 1;
};

// The pair of two texture IDs: the source's resolve texture when it has one, the destination's
// main texture; empty when either is missing (an ID out of range is reported by the ID map).
void MakeMetalCopyPair(uint32_t sourceID, uint32_t destinationID, bool direct, MetalCopyPair& pair);

struct MetalCopyRegion
{
    uint32_t sourceElement = 0, sourceMip = 0, sourceX = 0, sourceY = 0, sourceZ = 0;
    uint32_t destinationElement = 0, destinationMip = 0, destinationX = 0, destinationY = 0, destinationZ = 0;
    uint32_t elementCount = 0, mipCount = 0;
    uint32_t width = 0, height = 0, depth = 1;
};

// The copy itself, on the device's command buffer (the open render pass ends first, keeping its
// targets). The whole of pair.source's level 0 when width or height is 0.
void CopyMetalTextures(GfxDeviceMetalBase& device, MetalCopyPair& pair, const MetalCopyRegion& region);

class MetalFinalBlit
{
public:
    MetalFinalBlit() = default;
    ~MetalFinalBlit();
    MetalFinalBlit(const MetalFinalBlit&) = delete;
    MetalFinalBlit& operator=(const MetalFinalBlit&) = delete;

    // The functions and the quad on first use; a pipeline whenever the destination's pixel format
    // differs from the one the pipeline was built for. blend: the player keeps the framebuffer's
    // alpha, so the blit blends into the destination.
    void Prepare(MTLDevice* device, MTLTexture* destination, bool blend);
    // Draws level b of slice a of the source into slice c, level d of the prepared destination.
    void Draw(GfxDeviceMetalBase& device, MTLTexture* source, uint32_t a, uint32_t b, uint32_t c, uint32_t d);
    // Drops everything it holds (the process's end).
    void Release();

    MTLRenderPipelineState* GetPipeline() const { return m_Pipeline; }
    MTLTexture* GetDestination() const { return m_Destination; }

private:
    MTLLibrary* m_Library = nullptr;
    MTLFunction* m_Vertex = nullptr;
    MTLFunction* m_Fragment = nullptr;
    MTLBuffer* m_VertexBuffer = nullptr;
    MTLBuffer* m_IndexBuffer = nullptr;
    MTLVertexDescriptor* m_VertexDescriptor = nullptr;
    MTLRenderPipelineState* m_Pipeline = nullptr;
    uint32_t m_PipelineFormat = 0;
    MTLTexture* m_Destination = nullptr;
};

// The shell's use: the texture registered under the ID (its resolve texture when it has one)
// drawn onto the display's drawable through the shell's instance.
void DrawTextureOntoDrawable(GfxDeviceMetalBase& device, uint32_t textureID, MTLTexture* drawable);

// The shell's instance and the copies' instance.
MetalFinalBlit& GetShellFinalBlit();
MetalFinalBlit& GetCopyFinalBlit();
// The Final Blit's shader source, as compiled.
const char* GetFinalBlitSource();
