#pragma once
// The batch record of the batched draw path: items drawn one after another, each with its own
// block of per-draw constants (copied by the device into one buffer for the whole batch), an
// optional object buffer and object textures, optional instance data, and geometry shared with
// the item before it unless the item brings new geometry.
#include <atomic>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"

class GfxBuffer;
class VertexDeclaration;
struct DrawBuffersRange;
struct GfxTextureBinding;

enum GfxSRPBatchItemFlags : uint8_t
{
    // The item binds its object buffer and object textures.
    kGfxSRPItemObjectBindings = 1,
    // The item takes the next geometry record; otherwise it keeps the previous item's.
    kGfxSRPItemNewGeometry = 2,
    kGfxSRPItemOddNegativeScale = 4,
};

struct GfxSRPBatchItem
{
    GfxBuffer* objectBuffer = nullptr;
    uint8_t flags = 0;
    uint8_t rangeCount = 0;
    // Textures bound for the fragment stage per draw, then (with object bindings) for the vertex
    // stage; both come from the batch's texture array in item order.
    uint8_t drawTextureCount = 0;
    uint8_t objectTextureCount = 0;
};

// Instance data of one item, shared between batches by a reference count: the last release
// frees the record (and its data, when it owns it) under its label.
class RefCountedBatchData
{
public:
    RefCountedBatchData(MemLabelId label, uint32_t entryCount, uint32_t entrySize, const void* data, bool ownsData)
        : m_EntryCount(entryCount)
        , m_EntrySize(entrySize)
        , m_Data(data)
        , m_Label(label)
        , m_OwnsData(ownsData)
    {
    }
    void Retain() { m_References.fetch_add(1, std::memory_order_relaxed); }
    // Drops one reference; true when this was the last and the record is gone.
    bool Release();

    uint32_t GetEntryCount() const { return m_EntryCount; }
    uint32_t GetEntrySize() const { return m_EntrySize; }
    const uint8_t* GetData() const { return static_cast<const uint8_t*>(m_Data); }

private:
    uint32_t m_EntryCount;
    uint32_t m_EntrySize;
    const void* m_Data;
    MemLabelId m_Label;
    bool m_OwnsData;
    std::atomic<int32_t> m_References{1};
};

struct GfxSRPBatchGeometry
{
    static constexpr int32_t kMaxStreams = 4;
    GfxBuffer* indexBuffer = nullptr;
    GfxBuffer* vertexBuffers[kMaxStreams] = {};
    uint32_t strides[kMaxStreams] = {};
    int32_t streamCount = 0;
    VertexDeclaration* declaration = nullptr;
};

// A binding word: bit 25 in use, bits 4 to 7 the uniform-buffer binding index.
inline constexpr uint32_t kGfxSRPBindingInUse = 1u << 25;
inline constexpr uint32_t MakeSRPBinding(uint32_t index)
{
    return kGfxSRPBindingInUse | ((index & 0xF) << 4);
}

struct GfxSRPBatch
{
    uint32_t drawCount = 0;
    // Bytes of per-draw constants per item; 0 for none.
    uint32_t perDrawSize = 0;
    // drawCount items, allocated under itemLabel; the device frees them after drawing.
    GfxSRPBatchItem* items = nullptr;
    // One record per item (used with the instance binding word).
    RefCountedBatchData* const* instanceData = nullptr;
    const DrawBuffersRange* ranges = nullptr;
    const GfxTextureBinding* textures = nullptr;
    const GfxSRPBatchGeometry* geometry = nullptr;
    // drawCount blocks of perDrawSize bytes, one after another.
    const uint8_t* perDrawData = nullptr;
    // The object buffer's, the per-draw constants' and the instance data's binding words.
    uint32_t objectBinding = 0;
    uint32_t perDrawBinding = 0;
    uint32_t instanceBinding = 0;
    MemLabelId itemLabel = kMemGfxDevice;
    // Bytes a backend reserves beyond the per-draw blocks (the Metal path's scratch).
    uint32_t extraSize = 0;
};
static_assert(sizeof(GfxSRPBatch) == 80, "a batch record travels as 80 bytes");
