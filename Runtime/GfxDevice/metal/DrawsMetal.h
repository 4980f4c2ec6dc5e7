#pragma once
// Draws on the Metal device: the render state recorded by the state operations, turned at each
// draw into the pipeline state (looked up through the device's pipeline lookup), a depth-stencil
// state and raster settings on the open render encoder; the ranged, indirect, procedural and
// batched draws with their statistics.
#include <cstdint>

class MTLDevice;
class MTLDepthStencilState;
class MTLRenderPipelineState;
class GfxBuffer;
class VertexDeclaration;
struct BlendStateDesc;
struct DepthStencilKey;

// Engine topology (0 triangles, 1 strip, 2 quads, 3 lines, 4 line strip, 5 points) to the Metal
// primitive type; primitives n indices or vertices of the topology make.
uint32_t GetMetalPrimitiveType(uint32_t topology);
uint32_t GetTopologyPrimitiveCount(uint32_t topology, uint32_t count);
// Engine compare functions (0 disabled .. 8 always) to Metal's: stencil one to one, depth reversed
// (the device renders with a reversed depth range).
uint32_t GetMetalStencilCompare(uint8_t function);
uint32_t GetMetalDepthCompare(uint8_t function);
// The depth-stencil state of a key (one reference for the caller), labelled "DepthState".
MTLDepthStencilState* CreateMetalDepthStencilState(MTLDevice* device, const DepthStencilKey& key);

// What a draw asks of the render pipeline cache: the current programs are the device's; the rest
// of the key comes from here.
struct MetalPipelineRequest
{
    VertexDeclaration* declaration = nullptr;
    const BlendStateDesc* blend = nullptr;
    // Per stream, 255 past the stream count.
    uint8_t strides[8] = {255, 255, 255, 255, 255, 255, 255, 255};
    uint16_t formatIndex = 0;
    uint64_t attachmentRemap = 0;
};
struct MetalPipelineAnswer
{
    // Lent; nil when no pipeline can be had, and the draw is skipped.
    MTLRenderPipelineState* pipeline = nullptr;
    // The first vertex-buffer index after the buffers the vertex program uses.
    uint32_t firstVertexBuffer = 0;
    // The vertex program has a tessellation stage.
    bool tessellated = false;
};
typedef MetalPipelineAnswer (*MetalPipelineLookup)(const MetalPipelineRequest& request, void* userData);
