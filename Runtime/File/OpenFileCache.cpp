/*
 * Serves open files from a fixed set of slots, using a counter that goes up with each OpenFile
 * call as the clock for finding the oldest. A stamp of 0 marks a free slot. Paths are compared as
 * given, so two spellings of one file take two slots. The returned File stays the cache's own and
 * may be closed or reopened for another path by a later call.
 */
#include "Runtime/File/OpenFileCache.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

OpenFileCache::OpenFileCache(MemLabelId label)
{
    for (core::string& path : m_Paths)
        path = core::string(label);
}

File* OpenFileCache::OpenFile(core::string_ref path)
{
    ++m_UseCounter;
    for (int slot = 0; slot < kSlotCount; ++slot)
    {
        // A free slot has an empty path, so without the stamp test an empty argument would match
        // it.
        if (m_LastUse[slot] != 0 && core::string_ref(m_Paths[slot]) == path)
        {
            m_LastUse[slot] = m_UseCounter;
            return &m_Files[slot];
        }
    }
    // Free slots hold 0 and so win over used ones; among equal stamps the lowest index stays.
    int victim = 0;
    for (int slot = 1; slot < kSlotCount; ++slot)
        if (m_LastUse[slot] < m_LastUse[victim])
            victim = slot;
    CloseSlot(victim);
    if (m_Files[victim].Open(path, kFileRead))
    {
        m_LastUse[victim] = m_UseCounter;
        m_Paths[victim].assign(path);
        return &m_Files[victim];
    }
    core::string text(path.data(), path.size(), kMemTempAlloc);
    DebugStringToFile(FormatToString("Could not open file %s for read", text.c_str()).c_str(), VZ_SOURCE_UNIT, 56, kModeError);
    m_LastUse[victim] = 0;
    m_Paths[victim].clear();
    return nullptr;
}

void OpenFileCache::CloseSlot(int slot)
{
    if (m_Files[slot].IsOpen())
        m_Files[slot].Close();
    m_Paths[slot].clear();
    m_LastUse[slot] = 0;
}

void OpenFileCache::CloseFile(core::string_ref path)
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_LastUse[slot] != 0 && core::string_ref(m_Paths[slot]) == path)
            CloseSlot(slot);
}

void OpenFileCache::CloseAll()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        CloseSlot(slot);
}

bool OpenFileCache::IsOpen(core::string_ref path) const
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (m_LastUse[slot] != 0 && core::string_ref(m_Paths[slot]) == path)
            return true;
    return false;
}
