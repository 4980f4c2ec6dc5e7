/*
 * Joins a blocking writer and a non-blocking reader through one ring of bytes. Both ends hold the
 * ring by shared pointer, so either may outlive the other. Its mutex guards the contents and the
 * state flags, and a single condition variable signals their changes to both sides. Write waits
 * for room, Read takes what is there, and closing an end wakes whoever waits on the other.
 */
#include "Platform/URLSession/BoundStream.h"
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

namespace
{
// The buffer both ends share: a ring of capacity bytes.
struct BoundBuffer
{
    explicit BoundBuffer(size_t capacity)
        : bytes(std::max<size_t>(capacity, 1))
    {
    }

    size_t Room() const { return bytes.size() - size; }

    std::mutex mutex;
    std::condition_variable changed;
    std::vector<uint8_t> bytes;
    // Index of the oldest unread byte; the next write goes to start + size, wrapped around.
    size_t start = 0;
    size_t size = 0;
    bool opened = false;
    bool writerClosed = false;
    bool readerClosed = false;
    // Never reset: once a write is refused, Read answers -1 even if unread bytes remain.
    bool failed = false;
};

class BoundOutputStream final : public OutputStream
{
public:
    explicit BoundOutputStream(std::shared_ptr<BoundBuffer> buffer)
        : m_Buffer(std::move(buffer))
    {
    }
    // Dropping the end closes it, so the reader does not wait for bytes that cannot come.
    ~BoundOutputStream() override { Close(); }

    void Open() override
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        m_Buffer->opened = true;
    }

    long Write(const uint8_t* bytes, size_t count) override
    {
        BoundBuffer& b = *m_Buffer;
        std::unique_lock<std::mutex> lock(b.mutex);
        if (!b.opened || b.writerClosed)
        {
            b.failed = true;
            return -1;
        }
        // Capped at the capacity, since a longer write would otherwise wait for room that can
        // never exist.
        const size_t wanted = std::min(count, b.bytes.size());
        b.changed.wait(lock, [&] { return b.readerClosed || b.failed || b.Room() >= wanted; });
        if (b.readerClosed || b.failed)
        {
            b.failed = true;
            return -1;
        }
        const size_t accepted = std::min(count, b.Room());
        const size_t end = (b.start + b.size) % b.bytes.size();
        // The copy may wrap. With capacity 8, start 5 and size 1, a write of 4 begins at 6: two
        // bytes go to 6 and 7, the other two to 0 and 1.
        const size_t first = std::min(accepted, b.bytes.size() - end);
        std::memcpy(b.bytes.data() + end, bytes, first);
        std::memcpy(b.bytes.data(), bytes + first, accepted - first);
        b.size += accepted;
        b.changed.notify_all();
        return static_cast<long>(accepted);
    }

    void WaitForSpaceAvailable() override
    {
        BoundBuffer& b = *m_Buffer;
        std::unique_lock<std::mutex> lock(b.mutex);
        b.changed.wait(lock, [&] { return b.readerClosed || b.failed || b.writerClosed || b.Room() > 0; });
    }

    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        m_Buffer->writerClosed = true;
        m_Buffer->changed.notify_all();
    }

private:
    std::shared_ptr<BoundBuffer> m_Buffer;
};

class BoundInputStream final : public InputStream
{
public:
    explicit BoundInputStream(std::shared_ptr<BoundBuffer> buffer)
        : m_Buffer(std::move(buffer))
    {
    }
    ~BoundInputStream() override { Close(); }

    long Read(uint8_t* buffer, size_t count) override
    {
        BoundBuffer& b = *m_Buffer;
        std::lock_guard<std::mutex> lock(b.mutex);
        if (b.failed || b.readerClosed)
            return -1;
        // Unread bytes come before the end: closing the writer yields 0 only when the ring is
        // empty.
        if (b.size == 0)
            return b.writerClosed ? 0 : kWouldBlock;
        const size_t taken = std::min(count, b.size);
        // Reads wrap the same way. With capacity 8, start 5 and size 5, a full read takes three
        // bytes from 5 to 7 and two from the front, leaving start at 2.
        const size_t first = std::min(taken, b.bytes.size() - b.start);
        std::memcpy(buffer, b.bytes.data() + b.start, first);
        std::memcpy(buffer + first, b.bytes.data(), taken - first);
        b.start = (b.start + taken) % b.bytes.size();
        b.size -= taken;
        b.changed.notify_all();
        return static_cast<long>(taken);
    }

    bool WaitForBytesAvailable(double maxSeconds) override
    {
        BoundBuffer& b = *m_Buffer;
        std::unique_lock<std::mutex> lock(b.mutex);
        // Mirrors the tests in Read, so true means Read would not answer kWouldBlock.
        const auto ready = [&] { return b.failed || b.readerClosed || b.writerClosed || b.size > 0; };
        // Zero or less only polls. The cap of an hour keeps a huge value from overflowing the
        // clock's duration, so a longer wait may return false early.
        if (maxSeconds > 0.0)
            b.changed.wait_for(lock, std::chrono::duration<double>(std::min(maxSeconds, 3600.0)), ready);
        return ready();
    }

    void Close() override
    {
        std::lock_guard<std::mutex> lock(m_Buffer->mutex);
        m_Buffer->readerClosed = true;
        m_Buffer->changed.notify_all();
    }

private:
    std::shared_ptr<BoundBuffer> m_Buffer;
};
}

std::pair<std::shared_ptr<InputStream>, std::shared_ptr<OutputStream>> CreateBoundStreamPair(size_t capacity)
{
    auto buffer = std::make_shared<BoundBuffer>(capacity);
    return {std::make_shared<BoundInputStream>(buffer), std::make_shared<BoundOutputStream>(buffer)};
}
