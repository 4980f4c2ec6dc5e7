/*
 * Serves a file's blocks from two buffers and, with read-ahead, fills the idle one while the
 * caller works on the other. AcquireBlock looks for the block in the slots, reads it synchronously
 * when absent, then may start loading its successor. ReadAheadDone stores that read's status and
 * signals the slot's semaphore, which WaitForRead consumes; a slot's buffer and command are reused
 * only after that wait. ReadUncached has a command of its own and leaves the slots alone.
 */
#include "Runtime/Serialize/SerializationCaching/FileCacherRead.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
constexpr int kUncachedCommand = 2;
}

FileCacherRead::FileCacherRead(MemLabelId label, core::string_ref path, size_t blockSize, bool readAhead)
    : m_Label(label)
    , m_BlockSize(blockSize)
    , m_Path(PathToAbsolutePath(path))
    , m_ReadAhead(readAhead)
{
    m_FileLength = static_cast<size_t>(GetFileLength(m_Path));
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        m_Slots[slot].buffer = static_cast<char*>(VZ_MALLOC_ALIGNED(label, blockSize, 16));
        m_Semaphores[slot].Create();
        m_InFlight[slot].store(false);
        m_Contexts[slot] = ReadAheadContext{this, slot};
    }
    for (AsyncReadCommand& command : m_Commands)
    {
        command.path = m_Path;
        command.status.store(kReadNeverIssued);
    }
}

FileCacherRead::~FileCacherRead()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // A read still in flight writes into this buffer and its callback uses this object, so it
        // must end before either goes away.
        WaitForRead(slot);
        VZ_FREE(m_Label, m_Slots[slot].buffer);
    }
    ForceCloseFile(m_Path);
}

void FileCacherRead::WaitForRead(int slot)
{
    // The flag pairs one wait with one signal: with no read in flight nobody would signal, and the
    // wait would not return.
    if (m_InFlight[slot].load())
    {
        m_Semaphores[slot].WaitForSignal();
        m_InFlight[slot].store(false);
    }
}

void FileCacherRead::ReadAheadDone(AsyncReadCommand& command, int32_t status)
{
    const ReadAheadContext* context = static_cast<const ReadAheadContext*>(command.userData);
    FileCacherRead* cacher = context->cacher;
    const int slot = context->slot;
    // Stored before the signal, because the thread that wakes up reads it to decide whether the
    // block is usable.
    command.status.store(status);
    cacher->m_Semaphores[slot].Signal();
}

bool FileCacherRead::LoadBlock(int slot, size_t index, bool async)
{
    const size_t offset = m_BlockSize * index;
    if (offset >= m_FileLength)
        return false;
    WaitForRead(slot);
    AsyncReadCommand& command = m_Commands[slot];
    command.buffer = m_Slots[slot].buffer;
    // In a 10000-byte file with 4096-byte blocks, block 2 starts at 8192 and gets 1808 bytes;
    // block 3 would start at 12288 and is refused above.
    command.size = std::min(m_BlockSize, m_FileLength - offset);
    command.offset = offset;
    m_Slots[slot].blockIndex = static_cast<int32_t>(index);
    if (!async)
    {
        // ReadAheadDone must not run for this read: its signal would have no wait to match, and a
        // later WaitForRead on the slot would return too early.
        command.callback = nullptr;
        command.userData = nullptr;
        command.status.store(kReadNeverIssued);
        ReadSync(command);
        return command.status.load() == AsyncReadCommand::kCompleted;
    }
    command.callback = &ReadAheadDone;
    command.userData = &m_Contexts[slot];
    m_InFlight[slot].store(true);
    RequestAsyncRead(command);
    return true;
}

void FileCacherRead::AcquireBlock(size_t index, const char*& begin, const char*& end)
{
    // The settled block is lent again at once: until a request for another block, the steps below
    // would find it loaded and decide no read-ahead.
    if (m_Settled >= 0 && m_Slots[m_Settled].blockIndex == static_cast<int32_t>(index))
    {
        Slot& slot = m_Slots[m_Settled];
        slot.held = 1;
        begin = slot.buffer;
        end = slot.buffer + m_Commands[m_Settled].size;
        return;
    }
    m_Settled = -1;

    int chosen = -1;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_Slots[slot].blockIndex == static_cast<int32_t>(index))
            chosen = slot;

    bool loaded = true;
    if (chosen < 0)
    {
        chosen = 0;
        // Takes the last slot without a pending read; when both are pending, slot 0 is waited for.
        for (int slot = kSlotCount - 1; slot >= 0; --slot)
            if (!IsPending(slot))
            {
                chosen = slot;
                break;
            }
        WaitForRead(chosen);
        loaded = LoadBlock(chosen, index, false);
    }
    // A block found in a slot may still be arriving from a read-ahead; its status counts only once
    // that read has ended.
    WaitForRead(chosen);
    Slot& slot = m_Slots[chosen];
    slot.held = 1;
    // A block that could not be loaded (past the end, failed read, failed read-ahead) lends no
    // bytes, never the stale contents of another block.
    if (!loaded || m_Commands[chosen].status.load() != AsyncReadCommand::kCompleted)
    {
        // Forgetting the index makes the next request read the block again instead of finding the
        // failed slot.
        slot.blockIndex = -1;
        begin = end = slot.buffer;
    }
    else
    {
        begin = slot.buffer;
        end = slot.buffer + m_Commands[chosen].size;
    }

    if (slot.blockIndex < 0)
        return;
    const int other = chosen == 0 ? 1 : 0;
    // A held slot is passed over, since its buffer is still lent out.
    if (m_ReadAhead && !IsPending(other) && m_Slots[other].blockIndex != static_cast<int32_t>(index + 1) && m_Slots[other].held == 0)
        LoadBlock(other, index + 1, true);
    // Settled when no later request for this block could start a read-ahead: there is none, or
    // the next block is in the other slot or lies past the file's end.
    if (!m_ReadAhead || m_Slots[other].blockIndex == static_cast<int32_t>(index + 1) || m_BlockSize * (index + 1) >= m_FileLength)
        m_Settled = chosen;
}

void FileCacherRead::ReleaseBlock(size_t index)
{
    for (Slot& slot : m_Slots)
        if (slot.blockIndex == static_cast<int32_t>(index) && slot.held != 0)
            slot.held = 0;
}

void FileCacherRead::ReadUncached(void* dst, size_t position, size_t size)
{
    char* out = static_cast<char*>(dst);
    size_t readable = size;
    // Compared by subtraction, so that no sum of position and size can overflow. With a 1000-byte
    // file, 300 bytes at 900 give 100 bytes read and 200 zeros.
    if (position > m_FileLength || m_FileLength - position < size)
    {
        ErrorString("m_FileSize - position < size");
        readable = position < m_FileLength ? m_FileLength - position : 0;
    }
    bool complete = readable == 0;
    if (readable > 0)
    {
        AsyncReadCommand& command = m_Commands[kUncachedCommand];
        command.buffer = out;
        command.size = readable;
        command.offset = position;
        command.callback = nullptr;
        command.status.store(kReadNeverIssued);
        ReadSync(command);
        complete = command.status.load() == AsyncReadCommand::kCompleted;
    }
    // Never leave bytes of the destination unwritten.
    if (!complete)
        memset(out, 0, size);
    else
        memset(out + readable, 0, size - readable);
}
