#pragma once
// A named, categorised unit of work. Markers are statics that link themselves into one global
// list when constructed (long before the profiler manager exists) and are never freed. Sampling
// a marker nobody listens to costs one load and one branch; listeners attach callback records
// to the marker's chain through the profiler manager.
#include <atomic>
#include <cstdint>

class ProfilerMarker;

enum ProfilerMarkerEvent : uint16_t
{
    kProfilerMarkerEventBegin = 0,
    kProfilerMarkerEventEnd = 1,
};

// Marker flag of the statistics markers and "GC.Collect".
constexpr uint16_t kProfilerMarkerFlagCounter = 8;

// A listener's record in a marker's chain; owned by the listener. Metadata is always (0, null) here.
struct ProfilerMarkerCallback
{
    typedef void (*Function)(const ProfilerMarker* marker, uint16_t event, uint16_t metadataCount, const void* metadata, void* userData);

    Function callback = nullptr;
    void* userData = nullptr;
    std::atomic<ProfilerMarkerCallback*> next{nullptr};
};

typedef std::atomic<ProfilerMarkerCallback*> ProfilerMarkerCallbackChain;

class ProfilerMarker
{
public:
    // Links the marker into the global list and registers it with the manager when one exists.
    ProfilerMarker(uint16_t category, const char* name, uint16_t flags = 0);
    ProfilerMarker(const ProfilerMarker&) = delete;
    ProfilerMarker& operator=(const ProfilerMarker&) = delete;

    void BeginSample() const
    {
        if (ProfilerMarkerCallback* first = m_Callbacks.load(std::memory_order_acquire))
            Notify(first, kProfilerMarkerEventBegin);
    }
    void EndSample() const
    {
        if (ProfilerMarkerCallback* first = m_Callbacks.load(std::memory_order_acquire))
            Notify(first, kProfilerMarkerEventEnd);
    }

    int32_t GetId() const { return m_Id; }
    uint16_t GetFlags() const { return m_Flags; }
    uint16_t GetCategory() const { return m_Category; }
    const char* GetName() const { return m_Name; }
    ProfilerMarker* GetNext() const { return m_Next; }
    ProfilerMarkerCallbackChain& GetCallbackChain() { return m_Callbacks; }

    // The newest marker of the global list.
    static ProfilerMarker* GetFirstMarker();

private:
    friend class ProfilerManager;
    void Notify(ProfilerMarkerCallback* first, uint16_t event) const;

    ProfilerMarkerCallbackChain m_Callbacks{nullptr};
    int32_t m_Id = -1;
    uint16_t m_Flags;
    uint16_t m_Category;
    const char* m_Name;
    ProfilerMarker* m_Next = nullptr;
};
