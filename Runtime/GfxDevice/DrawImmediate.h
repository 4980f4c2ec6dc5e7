#pragma once
// Immediate drawing: vertices given one by one between Begin and End, with the current normal,
// colour and texture coordinates, are copied straight into chunks of the device's dynamic buffer
// and drawn with the shader pass in effect, one chunk and one draw per 768 vertices. Used by the
// thread that owns the device's recording (the render thread replays it in threaded mode).
#include <cstdint>
#include "Runtime/GfxDevice/DynamicVBO.h"

class GfxDevice;

// One immediate vertex: 88 bytes of floats in one stream.
struct ImmediateVertex
{
    float position[3];
    float normal[3];
    float color[4];
    float texCoords[4][3];
};
static_assert(sizeof(ImmediateVertex) == 88, "an immediate vertex is 88 bytes");

class DrawImmediate
{
public:
    static constexpr uint32_t kMaxChunkVertices = 768;
    static constexpr int32_t kTexCoordUnits = 4;

    explicit DrawImmediate(GfxDevice& device);

    // Ignored while a chunk is open; else starts collecting and resets the current vertex.
    void Begin(uint32_t primitiveType, uint32_t channelMask, bool skipCheck);
    void Vertex(float x, float y, float z);
    void Normal(float x, float y, float z);
    void Color(float r, float g, float b, float a);
    void TexCoordAll(float x, float y, float z);
    // Units other than 0 to 3 are ignored.
    void TexCoord(int32_t unit, float x, float y, float z);
    void End();
    // Position, normal and texture coordinates 0, colour white.
    void ResetVertex();

    bool IsCollecting() const { return m_Write != nullptr; }
    uint32_t GetPrimitiveType() const { return m_PrimitiveType; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    const ImmediateVertex& GetCurrentVertex() const { return m_Current; }

    static VertexChannelsInfo CreateVertexFormat();

private:
    bool OpenChunk();
    // Releases the open chunk with the vertices written and draws it when it holds a primitive
    // and a pass is applied.
    void EndChunk();

    GfxDevice& m_Device;
    uint32_t m_ChannelMask = 0;
    VertexChannelsInfo m_Layout;
    uint8_t* m_Write = nullptr;
    DynamicVBOChunkHandle m_Chunk;
    DynamicVBODrawParams m_DrawParams;
    ImmediateVertex m_Current;
    ImmediateVertex m_Saved;
    uint32_t m_PrimitiveType = kPrimitiveTriangles;
    uint32_t m_VertexCount = 0;
    bool m_SkipCheck = false;
};

// The primitives n vertices make.
uint32_t GetImmediatePrimitiveCount(uint32_t primitiveType, uint32_t vertexCount);
