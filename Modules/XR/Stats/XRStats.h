#pragma once
// Named per-frame float statistics that native XR plug-ins publish from any thread. A plug-in
// registers as a source, defines stats by name and sets values; each value is stamped with the
// frame of the thread that sets it (the main thread, the render thread and every plug-in thread
// count their own frames), travels through a lock-free queue and lands in the values array when
// the main thread consolidates that frame. The statistics object exists from the first interface
// call to the unregistration of the last source.
#include <atomic>
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Threads/MultiWriterSingleReaderAtomicCircularBuffer.h"
#include "Runtime/Utilities/dynamic_array.h"

inline constexpr uint64_t kXRStatsInterfaceFirst = 0xAB695A1C94114266ull;
inline constexpr uint64_t kXRStatsInterfaceSecond = 0x0BDB5A1B3F7A54B8ull;
inline constexpr uint32_t kXRStatInvalidId = 0xFFFFFFFFu;
inline constexpr int32_t kXRStatsQueueBytes = 32768;
// Flag bit 0 of a definition: the stat reads 0 in every frame nobody set it.
inline constexpr uint32_t kXRStatClearEachFrame = 1;

// The plug-in interface, five functions in this order.
struct IXRStatsInterface
{
    int32_t (*RegisterStatSource)(uint64_t handle);
    uint32_t (*RegisterStatDefinition)(uint64_t handle, const char* name, uint32_t flags);
    int32_t (*SetStatFloat)(uint32_t statId, float value);
    void (*IncrementStatFrame)();
    int32_t (*UnregisterStatSource)(uint64_t handle);
};

struct XRStatsHandleHash
{
    uint32_t operator()(uint64_t handle) const { return static_cast<uint32_t>(handle * 0x5497FDB5ull); }
};
struct XRStatsNameHash
{
    uint32_t operator()(const core::string& name) const;
};

class XRStats
{
public:
    XRStats();
    ~XRStats();
    XRStats(const XRStats&) = delete;
    XRStats& operator=(const XRStats&) = delete;

    // One queued value: 12 bytes after the queue's length word.
    struct Record
    {
        uint32_t statId;
        float value;
        int32_t frame;
    };

    uint32_t RegisterStatDefinition(uint64_t handle, const char* name, uint32_t flags);
    int32_t SetStatFloat(uint32_t statId, float value);
    // Main thread, at frame complete: the queued values of the processed frame are stored, later
    // ones wait, earlier ones are dropped; the clear-each-frame stats get their zero for the next
    // frame; the processed frame advances.
    void ConsolidateStats();

    typedef hash_map<core::string, uint32_t, XRStatsNameHash> NameMap;
    typedef hash_map<uint64_t, NameMap, XRStatsHandleHash> SourceMap;
    SourceMap& GetSources() { return m_Sources; }
    const dynamic_array<float, 16>& GetValues() const { return m_Values; }
    int32_t GetProcessedFrame() const { return m_ProcessedFrame; }

private:
    bool Queue(const Record& record);

    SourceMap m_Sources;
    MultiWriterSingleReaderAtomicCircularBuffer m_Queue;
    dynamic_array<float, 16> m_Values;
    dynamic_array<uint32_t> m_ClearEachFrame;
    dynamic_array<Record> m_SetAside;
    int32_t m_ProcessedFrame;
};

// The interface's functions, as plug-ins reach them.
int32_t XRStatsRegisterStatSource(uint64_t handle);
uint32_t XRStatsRegisterStatDefinition(uint64_t handle, const char* name, uint32_t flags);
int32_t XRStatsSetStatFloat(uint32_t statId, float value);
void XRStatsIncrementStatFrame();
int32_t XRStatsUnregisterStatSource(uint64_t handle);

// The statistics object, or null while none exists.
XRStats* GetXRStatsIfCreated();
// Removes its registrations, restarts the ids and the calling thread's frame count (and, through
// the graphics device, the rendering thread's) and destroys it; nothing when none exists.
void TeardownXRStats();
// The calling thread's frame count.
int32_t GetXRStatFrame();
// The last id handed out; -1 before the first.
int32_t GetXRLastStatId();
