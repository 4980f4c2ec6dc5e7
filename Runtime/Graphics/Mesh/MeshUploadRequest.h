#pragma once
// The streamed-mesh upload: vertex bytes lying in a resource file are read by the asynchronous
// upload manager, converted on a job to the layout the device reads, and put into new device
// buffers on the device's thread, without ever being kept in the mesh.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Graphics/AsyncUploadManager.h"
#include "Runtime/Graphics/Mesh/MeshBuffers.h"
#include "Runtime/Graphics/Mesh/VertexData.h"
#include "Runtime/Utilities/dynamic_array.h"

class Mesh;

struct MeshUploadRequest
{
    enum Status : int32_t
    {
        kPending = 0,
        kReady = 1,
        kFailed = 2,
    };

    // The free list's link while the record is unused.
    void* link = nullptr;
    std::atomic<int32_t> refCount{0};
    core::string path;
    uint32_t offset = 0;
    uint32_t size = 0;
    VertexData sourceLayout;
    VertexData targetLayout;
    bool layoutsDiffer = false;
    uint32_t vertexCount = 0;
    uint32_t channelMask = 0;
    const uint8_t* indexData = nullptr;
    uint32_t indexCount = 0;
    uint32_t indexStride = 2;
    uint32_t usage = kGfxBufferModeImmutable;
    Mesh* mesh = nullptr;
    GfxBuffer* vertexBuffers[MeshBuffers::kVertexStreams] = {};
    GfxBuffer* indexBuffer = nullptr;
    std::atomic<int32_t> status{kPending};
    AsyncUploadHandle handle;
    void* readData = nullptr;
    void* convertedData = nullptr;
    core::string name;
    // Takes over the mesh's index bytes when the mesh does not keep them.
    dynamic_array<uint8_t> releasedIndices;
    bool releaseIndices = false;

    // A cleared record holding one reference.
    static MeshUploadRequest* Acquire();
    // Drops a reference; the last returns the record to the pool.
    static void Release(MeshUploadRequest* request);
    static void Start(MeshUploadRequest* request);
    // Waits until the request has been converted and uploaded, or failed; returns its status.
    static int32_t Wait(MeshUploadRequest* request);
};
