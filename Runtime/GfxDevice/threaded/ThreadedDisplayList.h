#pragma once
// A recorded piece of the command stream: an exact copy of the recording stream's bytes (ending
// with EndOfList), the shader-stage state the recording left and the patches: places in the bytes
// where shader values go that depend on the properties in effect when the list is called. Each
// call writes the current values there before the commands run. Shared by reference count.
#include <atomic>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct GfxRecordingContext;
class GfxDeviceClient;
class GfxDevice;
class ShaderPropertySheet;

// One patched value: where it goes in the recorded bytes and where its value comes from.
struct DisplayListPatch
{
    uint64_t offset = 0;
    // The property's name id; top two bits 01, 10 or 11 name a built-in vector, matrix or
    // texture-environment entry.
    int32_t name = 0;
    // The value's byte offset in the sheet found while recording, -1 when it was not found.
    int32_t sheetOffset = -1;
    // Textures: the binding's index and sampler index.
    int32_t extra[2] = {0, 0};
    uint16_t foundCount = 0;
    uint16_t wantedCount = 1;
};

enum DisplayListPatchKind
{
    kPatchFloats,
    kPatchVectors,
    kPatchMatrices,
    kPatchTextures,
    kPatchBuffers,
    kPatchKindCount,
};

class ThreadedDisplayList
{
public:
    ThreadedDisplayList(MemLabelId label, const uint8_t* bytes, uint32_t byteCount, const GfxRecordingContext& context);
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the list.
    void Release();

    // Executes the list once through the client with sheet as the per-call properties (null: an
    // empty sheet): on the render thread when the client records (the list is held until the
    // worker replayed it), else at once on the calling thread.
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet);
    // A threaded call: the kind's current values, one patch after the other, into block; the
    // render thread then copies each into the recorded bytes (ReadPatchValues).
    void WritePatchValues(int32_t kind, const GfxDevice& device, const ShaderPropertySheet& sheet, uint8_t* block)
    {
        FetchPatches(kind, device, sheet, block, false);
    }
    void ReadPatchValues(int32_t kind, const uint8_t* block);
    // The bytes a call writes for one kind of patch.
    uint32_t GetPatchBlockSize(int32_t kind) const;
    bool HasPatches(int32_t kind) const { return !m_Patches[kind].empty(); }

    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    bool GetStageInfoSet() const { return m_StageInfoSet; }
    const uint8_t* GetStages() const { return m_Stages; }
    int32_t GetContextValue() const { return m_ContextValue; }

private:
    ~ThreadedDisplayList() = default;
    // Fetches every patch value of the kind into destination (one after the other) or, with
    // inPlace, into the recorded bytes at each patch's offset.
    void FetchPatches(int32_t kind, const GfxDevice& device, const ShaderPropertySheet& sheet, uint8_t* destination, bool inPlace);

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Bytes{kMemDynamicArray};
    dynamic_array<DisplayListPatch> m_Patches[kPatchKindCount];
    // Float, vector and matrix tables: the elements of all their patches.
    uint64_t m_TotalElements[3] = {0, 0, 0};
    bool m_StageInfoSet;
    uint8_t m_Stages[6];
    int32_t m_ContextValue;
};
