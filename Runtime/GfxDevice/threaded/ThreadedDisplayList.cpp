#include "Runtime/GfxDevice/threaded/ThreadedDisplayList.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceClient.h"

ThreadedDisplayList::ThreadedDisplayList(MemLabelId label, const uint8_t* bytes, uint32_t byteCount, const GfxRecordingContext& context)
    : m_Label(label)
    , m_StageInfoSet(context.stageInfoSet)
    , m_ContextValue(context.contextValue)
{
    m_Bytes.resize_uninitialized(byteCount);
    if (byteCount != 0)
        std::memcpy(m_Bytes.data(), bytes, byteCount);
    std::memcpy(m_Stages, context.stages, sizeof(m_Stages));
}

void ThreadedDisplayList::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        const MemLabelId label = m_Label;
        this->~ThreadedDisplayList();
        VZ_FREE(label, this);
    }
}
