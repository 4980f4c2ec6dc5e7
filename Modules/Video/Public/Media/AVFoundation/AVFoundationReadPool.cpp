/*
 * Hands out read buffers and keeps returned ones for reuse until they have sat idle for some
 * ticks. Take and Return touch the list of one size class under its spin lock, while m_FreeCount,
 * shared by all classes, decides whether the trim timer exists. The timer starts when a returned
 * buffer brings the count to 1 and goes when a trim leaves it at 0.
 */
#include "Modules/Video/Public/Media/AVFoundation/AVFoundationReadPool.h"
#include <algorithm>
#include "Platform/AVFoundation/AVFoundation.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<AVFoundationReadPool> s_ReadPool(kMemVideo);
}

AVFoundationReadPool::AVFoundationReadPool(bool withTimer)
    : m_WithTimer(withTimer)
{
}

AVFoundationReadPool::~AVFoundationReadPool()
{
    // The timer goes before the buffers, so no tick can walk the lists while they are freed.
    std::unique_ptr<avf::RepeatingTimer> timer;
    {
        AutoLockT<LightLock> lock(m_TimerLock);
        timer = std::move(m_Timer);
    }
    timer.reset();
    for (SizeClass& sizeClass : m_Classes)
        for (const Entry& entry : sizeClass.free)
            VZ_FREE(kMemVideo, entry.buffer);
}

AVFoundationReadPool& AVFoundationReadPool::Get()
{
    return *s_ReadPool;
}

// Rounds up to the class whose buffers hold size bytes: 131072 needs 17 bits and gives class 0,
// 131073 needs 18 and gives class 1.
int AVFoundationReadPool::ClassOfSize(size_t size)
{
    // ceil(log2 size) - 17, at least 0.
    int bits = 0;
    while (bits < 63 && (size_t(1) << bits) < size)
        ++bits;
    return std::max(0, bits - 17);
}

void* AVFoundationReadPool::Take(size_t size)
{
    const int k = ClassOfSize(size);
    SizeClass& sizeClass = m_Classes[k];
    {
        AutoLockT<ReadWriteSpinLock> lock(sizeClass.lock);
        if (!sizeClass.free.empty())
        {
            void* buffer = sizeClass.free.back().buffer;
            sizeClass.free.pop_back();
            m_FreeCount.fetch_sub(1);
            return buffer;
        }
    }
    // The whole class size is allocated rather than size, so the buffer fits any later request of
    // its class.
    return VZ_MALLOC_ALIGNED(kMemVideo, BufferSizeOfClass(k), 16);
}

void AVFoundationReadPool::Return(void* buffer, size_t size)
{
    SizeClass& sizeClass = m_Classes[ClassOfSize(size)];
    {
        AutoLockT<ReadWriteSpinLock> lock(sizeClass.lock);
        sizeClass.free.push_back(Entry{buffer, 0});
    }
    if (m_FreeCount.fetch_add(1) + 1 == 1)
        UpdateTrimTimer();
}

void AVFoundationReadPool::Trim()
{
    for (SizeClass& sizeClass : m_Classes)
    {
        void* freed[64];
        size_t freedCount = 0;
        {
            AutoLockT<ReadWriteSpinLock> lock(sizeClass.lock);
            const int64_t c = static_cast<int64_t>(sizeClass.free.size());
            // The k-th entry from the oldest goes when its age exceeds max(10 - c + k, 1).
            int64_t k = 0;
            // Return appends at the back and Take pops there, so ages never rise from front to
            // back and the first entry young enough ends the walk. A lone buffer has the limit 10
            // - 1 + 0 = 9, so it goes at age 10, on its eleventh tick.
            while (!sizeClass.free.empty() && freedCount < 64)
            {
                const Entry& oldest = sizeClass.free.front();
                if (static_cast<int64_t>(oldest.age) <= std::max<int64_t>(10 - c + k, 1))
                    break;
                freed[freedCount++] = oldest.buffer;
                sizeClass.free.pop_front();
                m_FreeCount.fetch_sub(1);
                ++k;
            }
            for (Entry& entry : sizeClass.free)
                ++entry.age;
        }
        for (size_t i = 0; i < freedCount; ++i)
            VZ_FREE(kMemVideo, freed[i]);
    }
    if (m_FreeCount.load() == 0)
        UpdateTrimTimer();
}

void AVFoundationReadPool::UpdateTrimTimer()
{
    // A cancelled timer is let go after the lock is dropped: cancelling it from another thread
    // waits for a running tick, which may itself be waiting for this lock.
    std::unique_ptr<avf::RepeatingTimer> cancelled;
    AutoLockT<LightLock> lock(m_TimerLock);
    // Read again under the lock, because other threads may have changed the count since the caller
    // looked.
    if (m_FreeCount.load() <= 0)
        cancelled = std::move(m_Timer);
    else if (!m_Timer && m_WithTimer)
        m_Timer = std::make_unique<avf::RepeatingTimer>(std::chrono::milliseconds(1000), [this]() { Trim(); });
}

size_t AVFoundationReadPool::GetFreeCountOfClass(int sizeClass)
{
    AutoLockT<ReadWriteSpinLock> lock(m_Classes[sizeClass].lock);
    return m_Classes[sizeClass].free.size();
}

bool AVFoundationReadPool::IsTrimTimerRunning()
{
    AutoLockT<LightLock> lock(m_TimerLock);
    return m_Timer != nullptr;
}
