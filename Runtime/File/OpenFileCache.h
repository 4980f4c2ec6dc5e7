#pragma once
// Ten files kept open between reads, one per path; the least recently used slot is reused.
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/File/FileVFS.h"

class OpenFileCache
{
public:
    static constexpr int kSlotCount = 10;

    explicit OpenFileCache(MemLabelId label);
    ~OpenFileCache() { CloseAll(); }
    OpenFileCache(const OpenFileCache&) = delete;
    OpenFileCache& operator=(const OpenFileCache&) = delete;

    // The open file of the path, opened for reading when no slot holds it; null (after logging
    // "Could not open file %s for read") when it cannot be opened.
    File* OpenFile(core::string_ref path);
    void CloseFile(core::string_ref path);
    void CloseAll();
    // Whether a slot holds the path open (for tests and diagnostics).
    bool IsOpen(core::string_ref path) const;

private:
    void CloseSlot(int slot);

    File m_Files[kSlotCount];
    core::string m_Paths[kSlotCount];
    uint32_t m_LastUse[kSlotCount] = {};
    uint32_t m_UseCounter = 0;
};
