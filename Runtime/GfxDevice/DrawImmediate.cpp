/*
 * Turns single vertices into chunk-sized draws. Begin opens a chunk, the attribute calls change
 * only the current vertex, and Vertex copies that whole vertex to the write pointer. End or a full
 * chunk leads to EndChunk, which releases and draws. The write pointer is also the state: while it
 * is null no chunk is open, and Vertex and End do nothing.
 */
#include "Runtime/GfxDevice/DrawImmediate.h"

#include <cstring>
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Logging/LogAssert.h"

#define VZ_SOURCE_UNIT_OVERRIDE "Runtime/GfxDevice/DrawImmediate"

namespace
{
constexpr uint32_t kVertexStride = sizeof(ImmediateVertex);

void Set(float* out, float x, float y, float z)
{
    out[0] = x;
    out[1] = y;
    out[2] = z;
}
}

// Incomplete primitives are dropped: 7 vertices make 2 triangles, 1 quad or 3 lines. The strips
// test the unsigned count before subtracting, as 0 or 1 vertices would otherwise wrap to a huge
// number.
uint32_t GetImmediatePrimitiveCount(uint32_t primitiveType, uint32_t n)
{
    switch (primitiveType)
    {
        case kPrimitiveTriangles: return n / 3;
        case kPrimitiveTriangleStrip: return n > 1 ? n - 2 : 0;
        case kPrimitiveQuads: return n / 4;
        case kPrimitiveLines: return n / 2;
        case kPrimitiveLineStrip: return n > 0 ? n - 1 : 0;
        case kPrimitivePoints: return n;
        default: return 0;
    }
}

VertexChannelsInfo DrawImmediate::CreateVertexFormat()
{
    // Position, normal, colour and four texture coordinates of three floats (colour four).
    struct Entry
    {
        int channel;
        uint8_t offset;
        uint8_t dimension;
    };
    // The offsets must match ImmediateVertex, which Vertex copies byte for byte: 12 bytes of
    // position, 12 of normal and 16 of colour put the first texture coordinate at 40, and the last
    // ends at 76 + 12 = 88.
    static const Entry kEntries[] = {{0, 0, 3}, {1, 12, 3}, {3, 24, 4}, {4, 40, 3}, {5, 52, 3}, {6, 64, 3}, {7, 76, 3}};
    VertexChannelsInfo layout;
    for (const Entry& entry : kEntries)
        layout.channels[entry.channel] = {0, entry.offset, 0, entry.dimension};
    return layout;
}

DrawImmediate::DrawImmediate(GfxDevice& device)
    : m_Device(device)
    , m_Layout(CreateVertexFormat())
{
    ResetVertex();
    m_Saved = m_Current;
}

void DrawImmediate::ResetVertex()
{
    Set(m_Current.position, 0.0f, 0.0f, 0.0f);
    Set(m_Current.normal, 0.0f, 0.0f, 0.0f);
    for (float& c : m_Current.color)
        c = 1.0f;
    for (float* t : m_Current.texCoords)
        Set(t, 0.0f, 0.0f, 0.0f);
}

// Called only while the write pointer is null, so a missing buffer or a refused chunk leaves it
// null and the vertices that follow are dropped.
bool DrawImmediate::OpenChunk()
{
    m_Chunk = DynamicVBOChunkHandle();
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    // No indices; 16-bit ones as the quads the device cannot draw are indexed.
    if (vbo != nullptr && vbo->GetChunk(kVertexStride, kMaxChunkVertices, sizeof(uint16_t), 0, m_PrimitiveType, m_Chunk))
        m_Write = static_cast<uint8_t*>(m_Chunk.vertices);
    return m_Write != nullptr;
}

void DrawImmediate::Begin(uint32_t primitiveType, uint32_t channelMask, bool skipCheck)
{
    if (m_Write != nullptr)
        return;
    m_ChannelMask = channelMask;
    m_PrimitiveType = primitiveType;
    m_SkipCheck = skipCheck;
    OpenChunk();
    ResetVertex();
}

void DrawImmediate::Normal(float x, float y, float z)
{
    Set(m_Current.normal, x, y, z);
}

void DrawImmediate::Color(float r, float g, float b, float a)
{
    m_Current.color[0] = r;
    m_Current.color[1] = g;
    m_Current.color[2] = b;
    m_Current.color[3] = a;
}

void DrawImmediate::TexCoordAll(float x, float y, float z)
{
    for (float* t : m_Current.texCoords)
        Set(t, x, y, z);
}

void DrawImmediate::TexCoord(int32_t unit, float x, float y, float z)
{
    // The cast turns a negative unit into a large number, so one comparison rejects both ends.
    if (static_cast<uint32_t>(unit) < uint32_t(kTexCoordUnits))
        Set(m_Current.texCoords[unit], x, y, z);
}

void DrawImmediate::Vertex(float x, float y, float z)
{
    if (m_Write == nullptr)
        return;
    Set(m_Current.position, x, y, z);
    std::memcpy(m_Write, &m_Current, kVertexStride);
    m_Write += kVertexStride;
    ++m_VertexCount;
    const bool strip = m_PrimitiveType == kPrimitiveTriangleStrip;
    // Saves the 767th vertex: once the chunk is full the current vertex is the 768th, and a strip
    // needs both to go on.
    if (m_VertexCount == kMaxChunkVertices - 1 && strip)
        m_Saved = m_Current;
    if (m_VertexCount != kMaxChunkVertices)
        return;
    // The chunk is full: draw it and go on in a new one. A strip carries its last two vertices
    // over so that it continues without a gap; the other kinds split on primitive boundaries.
    EndChunk();
    if (OpenChunk() && strip)
    {
        // A full strip chunk draws 766 triangles. The two copied vertices make none by themselves,
        // so if End comes next, EndChunk counts 0 primitives and skips the draw.
        std::memcpy(m_Write, &m_Saved, kVertexStride);
        std::memcpy(m_Write + kVertexStride, &m_Current, kVertexStride);
        m_Write += 2 * kVertexStride;
        m_VertexCount = 2;
    }
}

void DrawImmediate::End()
{
    if (m_Write != nullptr)
        EndChunk();
}

void DrawImmediate::EndChunk()
{
    const uint32_t primitives = GetImmediatePrimitiveCount(m_PrimitiveType, m_VertexCount);
    bool failed = false;
    if (!m_SkipCheck && !m_Device.IsShaderActive(1))
    {
        ErrorString("GL.End requires material.SetPass before!");
        failed = true;
    }
    // The declaration names only the channels the applied pass reads.
    VertexChannelsInfo wanted;
    for (int channel = 0; channel < VertexChannelsInfo::kChannelCount; ++channel)
        if ((m_ChannelMask & (1u << channel)) != 0)
            wanted.channels[channel] = m_Layout.channels[channel];
    m_DrawParams.declaration = m_Device.GetVertexDeclaration(wanted);
    m_DrawParams.channelMask = m_ChannelMask;
    DynamicVBO* vbo = m_Device.GetDynamicVBO();
    // Released even when nothing will be drawn, so that the chunk does not stay open. The release
    // comes first because DrawChunk draws the chunk released last.
    vbo->ReleaseChunk(m_VertexCount, 0);
    if (primitives != 0 && !failed)
        vbo->DrawChunk(m_DrawParams);
    m_Chunk = DynamicVBOChunkHandle();
    m_Write = nullptr;
    m_VertexCount = 0;
}
