#pragma once
// A block source over a file, read through the virtual file system and the asynchronous read
// manager. Two block slots hold the most recent blocks; with read-ahead the slot not in use
// loads the next block on the read manager's worker while the current one is decoded.
#include <atomic>
#include "Runtime/File/AsyncReadManagerThreaded.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Threads/PlatformSemaphore.h"

class FileCacherRead : public CacheReaderBase
{
public:
    // Status of a read command that was never handed to the read manager.
    static constexpr int32_t kReadNeverIssued = 3;

    FileCacherRead(MemLabelId label, core::string_ref path, size_t blockSize, bool readAhead);
    ~FileCacherRead() override;

    // Copies the bytes synchronously; bytes past the file's end, or of a failed read, are zeros.
    void ReadUncached(void* dst, size_t position, size_t size) override;
    // A block at or past the file's end, or one whose load failed, is an empty range.
    void AcquireBlock(size_t index, const char*& begin, const char*& end) override;
    void ReleaseBlock(size_t index) override;
    size_t GetBlockSize() const override { return m_BlockSize; }
    core::string GetPath() const override { return m_Path; }
    size_t GetLength() const override { return m_FileLength; }

private:
    struct ReadAheadContext
    {
        FileCacherRead* cacher;
        int slot;
    };
    struct Slot
    {
        char* buffer = nullptr;
        int32_t blockIndex = -1;
        int32_t held = 0;
    };
    static constexpr int kSlotCount = 2;

    // Loads block index into the slot; false when the block lies at or past the file's end, or
    // (synchronously) when the read failed.
    bool LoadBlock(int slot, size_t index, bool async);
    void WaitForRead(int slot);
    bool IsPending(int slot) const { return m_Commands[slot].status.load() == AsyncReadCommand::kPending; }
    static void ReadAheadDone(AsyncReadCommand& command, int32_t status);

    MemLabelId m_Label;
    size_t m_BlockSize;
    size_t m_FileLength;
    core::string m_Path;
    bool m_ReadAhead;
    Slot m_Slots[kSlotCount];
    // One command per slot and one for uncached reads.
    AsyncReadCommand m_Commands[kSlotCount + 1];
    PlatformSemaphore m_Semaphores[kSlotCount];
    std::atomic<bool> m_InFlight[kSlotCount];
    ReadAheadContext m_Contexts[kSlotCount];
    // The slot whose block was lent last, loaded, with no read-ahead left for a request for it to
    // start (-1: none). A request for another block unsettles it.
    int m_Settled = -1;
};
