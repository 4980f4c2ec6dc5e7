#pragma once
// Byte streams and the bound stream pair: what one end writes, the other end reads, through a
// buffer of fixed capacity. The write end blocks while the buffer lacks room (back-pressure); the
// read end never blocks in Read and offers a bounded wait for bytes instead. Either end may be
// used from any thread.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <utility>

// The write end of a stream.
class OutputStream
{
public:
    virtual ~OutputStream() = default;
    virtual void Open() = 0;
    // Writes at most count bytes; returns how many were accepted (0: none fitted now, wait for
    // space and offer them again), or -1 when the stream failed or its reader has gone.
    virtual long Write(const uint8_t* bytes, size_t count) = 0;
    // Waits until a write can accept bytes, or the stream has failed or closed.
    virtual void WaitForSpaceAvailable() = 0;
    // Ends the stream: the reader sees the end once it has read what was written. Closing a
    // stream whose write failed ends it in failure, never in a clean end.
    virtual void Close() = 0;
};

// The read end of a stream.
class InputStream
{
public:
    virtual ~InputStream() = default;
    // Reads at most count bytes without waiting; returns the count read, 0 at the end of the
    // stream, -1 when the stream failed, kWouldBlock when no bytes are there yet.
    static constexpr long kWouldBlock = -2;
    virtual long Read(uint8_t* buffer, size_t count) = 0;
    // Waits at most maxSeconds until Read would not answer kWouldBlock; whether it would not.
    virtual bool WaitForBytesAvailable(double maxSeconds) = 0;
    // The reader is done: a writer waiting for room wakes, and later writes fail.
    virtual void Close() = 0;
};

// A connected pair over one buffer of capacity bytes. A write of up to capacity bytes waits
// until the whole write fits, so writes of at most capacity bytes are accepted whole; a longer
// write is accepted in part, as much as the buffer holds.
std::pair<std::shared_ptr<InputStream>, std::shared_ptr<OutputStream>> CreateBoundStreamPair(size_t capacity);
