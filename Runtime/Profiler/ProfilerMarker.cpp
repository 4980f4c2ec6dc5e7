/*
 * Pushes each new marker onto a global list without a lock, registers it if a manager exists, and
 * passes sample events along a marker's callback chain.
 */
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Profiler/ProfilerManager.h"

namespace
{
// Constant-initialised, so markers of any translation unit can link in during static construction.
constinit std::atomic<ProfilerMarker*> s_FirstMarker{nullptr};
}

ProfilerMarker::ProfilerMarker(uint16_t category, const char* name, uint16_t flags)
    : m_Flags(flags)
    , m_Category(category)
    , m_Name(name)
{
    // A failed exchange reloads head, so m_Next is set anew on each try. The release order
    // publishes the marker's fields to the acquire load in GetFirstMarker.
    ProfilerMarker* head = s_FirstMarker.load(std::memory_order_relaxed);
    do
        m_Next = head;
    while (!s_FirstMarker.compare_exchange_weak(head, this, std::memory_order_release, std::memory_order_relaxed));

    if (ProfilerManager* manager = GetProfilerManagerPtr())
        manager->RegisterMarker(this);
}

ProfilerMarker* ProfilerMarker::GetFirstMarker()
{
    return s_FirstMarker.load(std::memory_order_acquire);
}

void ProfilerMarker::Notify(ProfilerMarkerCallback* first, uint16_t event) const
{
    // The next pointer is read after the callback returns, so a record must stay valid throughout
    // its own call.
    for (ProfilerMarkerCallback* record = first; record != nullptr; record = record->next.load(std::memory_order_acquire))
        record->callback(this, event, 0, nullptr, record->userData);
}
