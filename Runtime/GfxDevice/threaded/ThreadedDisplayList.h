#pragma once
// A recorded piece of the command stream: an exact copy of the recording stream's bytes (ending
// with EndOfList) and the shader-stage state the recording left, shared by reference count.
#include <atomic>
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct GfxRecordingContext;

class ThreadedDisplayList
{
public:
    ThreadedDisplayList(MemLabelId label, const uint8_t* bytes, uint32_t byteCount, const GfxRecordingContext& context);
    ThreadedDisplayList(const ThreadedDisplayList&) = delete;
    ThreadedDisplayList& operator=(const ThreadedDisplayList&) = delete;

    void AddRef() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    // Drops a reference; the last one destroys the list.
    void Release();

    const dynamic_array<uint8_t>& GetBytes() const { return m_Bytes; }
    bool GetStageInfoSet() const { return m_StageInfoSet; }
    const uint8_t* GetStages() const { return m_Stages; }
    int32_t GetContextValue() const { return m_ContextValue; }

private:
    ~ThreadedDisplayList() = default;

    MemLabelId m_Label;
    std::atomic<int32_t> m_RefCount{1};
    dynamic_array<uint8_t> m_Bytes{kMemDynamicArray};
    bool m_StageInfoSet;
    uint8_t m_Stages[6];
    int32_t m_ContextValue;
};
