#pragma once
// The process-wide pool of read buffers that file ranges are served from: 8 size classes of
// 128 KiB << k bytes, each a last-in-first-out list of free buffers under its own spin lock, and a
// repeating trim that frees buffers left idle for a few seconds.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include "Runtime/Threads/LightLock.h"
#include "Runtime/Threads/ReadWriteSpinLock.h"

namespace avf
{
class RepeatingTimer;
}

class AVFoundationReadPool
{
public:
    static constexpr int kClassCount = 8;
    static constexpr size_t kSmallestBuffer = 131072;

    // withTimer false leaves trimming to explicit Trim calls (tests).
    explicit AVFoundationReadPool(bool withTimer = true);
    ~AVFoundationReadPool();
    AVFoundationReadPool(const AVFoundationReadPool&) = delete;
    AVFoundationReadPool& operator=(const AVFoundationReadPool&) = delete;

    // The process-wide pool, shared by every media loader.
    static AVFoundationReadPool& Get();

    static int ClassOfSize(size_t size);
    static size_t BufferSizeOfClass(int sizeClass) { return kSmallestBuffer << sizeClass; }

    // A buffer of at least size bytes (16-byte aligned), reused when one is free.
    void* Take(size_t size);
    // Gives back a buffer with the size it was taken for.
    void Return(void* buffer, size_t size);
    // One tick of the trim timer.
    void Trim();

    int32_t GetFreeCount() const { return m_FreeCount.load(); }
    size_t GetFreeCountOfClass(int sizeClass);
    bool IsTrimTimerRunning();

private:
    struct Entry
    {
        void* buffer;
        uint32_t age;
    };
    struct SizeClass
    {
        ReadWriteSpinLock lock;
        std::deque<Entry> free;
    };

    void UpdateTrimTimer();

    SizeClass m_Classes[kClassCount];
    std::atomic<int32_t> m_FreeCount{0};
    LightLock m_TimerLock;
    std::unique_ptr<avf::RepeatingTimer> m_Timer;
    bool m_WithTimer;
};
