#pragma once
// The threaded client's dynamic buffer: while the client records it hands out staging memory on
// the main thread and sends each filled chunk, and each draw of it, through the command stream;
// the render thread copies the chunk into the real device's dynamic buffer and draws it there.
// While the main thread owns the device every operation goes to the real dynamic buffer.
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/Utilities/dynamic_array.h"

class GfxDeviceClient;
class GfxDevice;
struct GfxWorkerCommand;

class ThreadedDynamicVBO : public DynamicVBO
{
public:
    explicit ThreadedDynamicVBO(GfxDeviceClient& client);

    bool GetChunk(uint32_t vertexStride, uint32_t vertexCount, uint32_t indexStride, uint32_t indexCount, uint32_t primitiveKind,
                  DynamicVBOChunkHandle& out) override;
    void ReleaseChunk(uint32_t verticesWritten, uint32_t indicesWritten) override;
    // The parameters are copied into the stream: the caller may change or drop them at once.
    void DrawChunk(const DynamicVBODrawParams& params) override;
    void ReleaseBuffers() override;
    // The real dynamic buffer's frame step, on the render thread in stream order.
    void EndFrame() override;

private:
    DynamicVBO* Real() const;

    GfxDeviceClient& m_Client;
    dynamic_array<uint8_t, 32> m_Vertices;
    dynamic_array<uint8_t, 32> m_Indices;
    // The last released chunk went to the render thread.
    bool m_Sent = false;
};

// The render thread's side of a released chunk: the chunk is taken from the real dynamic buffer
// once the description has been read, the streamed bytes land in it, and it is released after.
class ReplayedDynamicChunk
{
public:
    // Where the streamed field of the release command goes (null: consumed without a copy).
    void* Destination(GfxDevice& real, const GfxWorkerCommand& command);
    // Ends the release command: the granted chunk is released with the two counts.
    void Finish(GfxDevice& real, const GfxWorkerCommand& command);
    // The last released chunk was granted: only then is a draw of it replayed.
    bool LastGranted() const { return m_LastGranted; }

private:
    void Begin(GfxDevice& real, const GfxWorkerCommand& command);

    bool m_Begun = false;
    bool m_Granted = false;
    bool m_LastGranted = false;
    DynamicVBOChunkHandle m_Chunk;
};
