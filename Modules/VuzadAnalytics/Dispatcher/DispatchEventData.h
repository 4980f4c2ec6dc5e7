#pragma once
// One queued analytics event: its name (for the statistics), its JSON line, the address of a
// format-3 event, its line flags (EventLineFlags) and its dispatch kind (2 format 2, 3 format 3
// with its own address, any other none). Shared by the analytics core and the queue's job.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"

class DataProducer;

struct DispatchEventData
{
    core::string name;
    core::string line;
    core::string address;
    uint32_t flags = 0;
    DataProducer* owner = nullptr;
    uint32_t dispatchKind = 0;

    static DispatchEventData* Create() { return new DispatchEventData(); }
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_acq_rel); }
    void Release()
    {
        if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }

private:
    DispatchEventData() = default;
    ~DispatchEventData() = default;
    std::atomic<int32_t> m_RefCount{1};
};
