#pragma once
// Memory file data in one contiguous buffer: the caller's bytes (borrowed, or owned when handed
// over) or a buffer of its own. Borrowed bytes never grow: writes stop at their capacity.
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFile.h"

class SingleBlockMemoryFileData : public MemoryFileData
{
public:
    // With bytes and a size: those bytes (owned with takeOwnership, then freed under label);
    // with a size alone: an empty buffer of that capacity.
    SingleBlockMemoryFileData(MemLabelId label, void* bytes, uint64_t size, bool takeOwnership);
    ~SingleBlockMemoryFileData() override;

    bool LockData(void*& bytes) override;
    void UnlockData(void* bytes) override;
    uint64_t ReadData(uint64_t position, uint64_t size, void* destination) override;
    uint64_t WriteData(uint64_t position, uint64_t size, const void* source) override;
    void SetSize(uint64_t size) override;
    uint64_t GetSize() override;
    MemoryFileData* Clone() override;

private:
    // Grows an owned buffer to at least capacity bytes (new bytes zero); false for borrowed bytes.
    bool Reserve(uint64_t capacity, bool exact);

    uint8_t* m_Bytes = nullptr;
    uint64_t m_Size = 0;
    uint64_t m_Capacity = 0;
    bool m_Owned = true;
};
