#pragma once
// The Metal backend's format tables: graphics formats to Metal pixel formats and back, the
// per-format memory and rendering properties, vertex attribute formats from vertex channels and
// shader data types, the depth-buffer format choice and the format usage table of the
// capabilities record.
#include <cstdint>

struct GraphicsCaps;

// The system version the Metal backend runs under (major * 10000 + minor * 100 + patch), set from
// the device when it is created; 0 (older than every switch) until then.
void SetMetalOSVersion(int32_t version);
int32_t GetMetalOSVersion();
bool IsMetalOSVersionAtLeast(int32_t major, int32_t minor, int32_t patch);

struct MetalPixelFormatMapping
{
    uint32_t metalFormat;
    // The graphics format the data is stored in (converted to before upload).
    uint32_t storedFormat;
};
// The Metal format of a graphics format: 0 (with the format itself stored) when there is none.
MetalPixelFormatMapping GetMetalPixelFormat(uint32_t graphicsFormat);
// The graphics format that maps to the Metal format and is stored as itself; 0 for none.
uint32_t GetGraphicsFormatForMetalPixelFormat(uint32_t metalFormat);

// Bytes per pixel, or per block of a compressed format; 0 for formats without a size here.
uint32_t GetMetalFormatBlockBytes(uint32_t metalFormat);
// The smallest extent a level of the format may have.
uint32_t GetMetalFormatBlockExtent(uint32_t metalFormat);
bool IsColorRenderableMetalFormat(uint32_t metalFormat);
// Blending is switched on for a colour attachment only in these formats.
bool IsBlendableMetalFormat(uint32_t metalFormat);
bool IsStencilMetalFormat(uint32_t metalFormat);
bool IsASTCMetalFormat(uint32_t metalFormat);
bool IsPVRTCMetalFormat(uint32_t metalFormat);

// The Metal vertex format of a vertex channel (format 0-11: float, half, unorm8, snorm8, unorm16,
// snorm16, uint8, sint8, uint16, sint16, uint32, sint32; dimension in its low 4 bits, 1-4); 0 for
// none.
uint32_t GetMetalVertexFormat(uint32_t channelFormat, uint32_t dimension);
// The vertex format that reads a value of the Metal shader data type; 0 for none.
uint32_t GetMetalVertexFormatForDataType(uint32_t dataType);
// The size of a value of the data type rounded up to a power of two (256 for an unknown type),
// and, when asked, the vertex format of scalars and vectors (0 for matrices and booleans).
uint32_t GetVertexFormatForMetalDataType(uint32_t dataType, uint32_t* vertexFormat);

// The Metal format of a depth buffer (kind 1) or a depth-stencil buffer (kind 2), 0 otherwise.
uint32_t GetDepthStencilMetalPixelFormat(int32_t kind, const GraphicsCaps& caps);

// What the format usage table depends on.
struct MetalFormatFacts
{
    bool samples2 = false, samples4 = false, samples8 = false;
    // The device's feature set 1 (its GPU family decodes ASTC).
    bool hasASTC = false;
    // The capabilities' feature-set-7 switch: the extended-range formats render.
    bool hasExtendedRange = false;
};
// Fills the capabilities' 151-entry format usage table for Metal.
void FillMetalFormatCaps(GraphicsCaps& caps, const MetalFormatFacts& facts);
