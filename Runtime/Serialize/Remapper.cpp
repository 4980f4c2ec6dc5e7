#include "Runtime/Serialize/Remapper.h"
#include <csignal>
#include <cstdlib>
#include <iterator>
#include "Runtime/Logging/LogAssert.h"

namespace
{
// How far pathID lies past first, for pathID >= first. Path IDs come from files and span all 64
// bits: the difference is taken unsigned, where it cannot overflow.
uint64_t PathIDsPast(int64_t first, int64_t pathID)
{
    return static_cast<uint64_t>(pathID) - static_cast<uint64_t>(first);
}
}

Remapper::Remapper()
    : m_NodePool(kMemSerialization, false, "Remapper", kNodeBlockSize, 64 * 1024)
    , m_FileToInstance(NodeAllocator<std::pair<const FileObjectID, InstanceID>>(&m_NodePool))
    , m_InstanceToFile(NodeAllocator<std::pair<const InstanceID, FileObjectID>>(&m_NodePool))
    , m_LastFound(m_FileToInstance.end())
{
}

void Remapper::AdvanceHighestInstanceID(int32_t n)
{
    if (n >= 0 && 2147483647 - m_HighestInstanceID >= n)
    {
        m_HighestInstanceID += n;
        return;
    }
    ErrorString("The highest instance ID in the Remapper has overflown. The application will now exit.");
    raise(SIGTRAP);
    abort();
}

bool Remapper::InReservedRange(const FileObjectID& key) const
{
    // Only path IDs the range was reserved for map by arithmetic; any other goes through the maps,
    // so it can never land on an ID handed out after the range.
    return m_RangeFileIndex != -1 && key.fileIndex == m_RangeFileIndex && key.pathID >= 0 &&
           key.pathID <= (static_cast<int64_t>(m_RangeLast) - m_RangeFirst) / 2;
}

void Remapper::ExtendRun(const FileObjectID& key, InstanceID id)
{
    if (m_Run.count > 0 && key.fileIndex == m_Run.fileIndex && key.pathID >= m_Run.firstPathID &&
        PathIDsPast(m_Run.firstPathID, key.pathID) == static_cast<uint64_t>(m_Run.count) && id == m_Run.firstID + 2 * m_Run.count)
    {
        ++m_Run.count;
        return;
    }
    m_Run = Run{key.fileIndex, key.pathID, id, 1};
}

InstanceID Remapper::FileObjectToInstanceID(const FileObjectID& key)
{
    if (key.fileIndex == -1)
        return 0;
    if (InReservedRange(key))
        return static_cast<InstanceID>(static_cast<uint32_t>(m_RangeFirst) + 2u * static_cast<uint32_t>(key.pathID));
    if (key.fileIndex == m_Run.fileIndex && key.pathID >= m_Run.firstPathID &&
        PathIDsPast(m_Run.firstPathID, key.pathID) < static_cast<uint64_t>(m_Run.count))
        return static_cast<InstanceID>(m_Run.firstID + 2 * static_cast<int64_t>(PathIDsPast(m_Run.firstPathID, key.pathID)));
    // A key beyond the last one (a file's objects made in order) is new without a search. Objects
    // mostly refer to their neighbours in the file: the key asked for last, or the one after it,
    // answers without a search too. Any other takes one descent, which also gives a new key its
    // place. A new ID is the highest so far, so it goes at the end of the other map.
    auto found = m_FileToInstance.end();
    if (!m_FileToInstance.empty() && !(m_FileToInstance.rbegin()->first < key))
    {
        if (m_LastFound != m_FileToInstance.end())
        {
            if (m_LastFound->first == key)
                return m_LastFound->second;
            const auto next = std::next(m_LastFound);
            if (next != m_FileToInstance.end() && next->first == key)
            {
                m_LastFound = next;
                return next->second;
            }
        }
        found = m_FileToInstance.lower_bound(key);
        if (found != m_FileToInstance.end() && found->first == key)
        {
            m_LastFound = found;
            return found->second;
        }
    }
    AdvanceHighestInstanceID(2);
    const InstanceID id = m_HighestInstanceID;
    m_LastFound = m_FileToInstance.emplace_hint(found, key, id);
    m_InstanceToFile.emplace_hint(m_InstanceToFile.end(), id, key);
    ExtendRun(key, id);
    return id;
}

bool Remapper::InstanceIDToFileObject(InstanceID id, FileObjectID& key) const
{
    if (m_RangeFileIndex != -1 && id >= m_RangeFirst && id <= m_RangeLast)
    {
        key.fileIndex = m_RangeFileIndex;
        key.pathID = (static_cast<int64_t>(id) - m_RangeFirst) / 2;
        return true;
    }
    const int64_t inRun = static_cast<int64_t>(id) - m_Run.firstID;
    if (inRun >= 0 && inRun % 2 == 0 && inRun / 2 < m_Run.count)
    {
        key.fileIndex = m_Run.fileIndex;
        key.pathID = m_Run.firstPathID + inRun / 2;
        return true;
    }
    auto found = m_InstanceToFile.find(id);
    if (found == m_InstanceToFile.end())
    {
        key = FileObjectID();
        return false;
    }
    key = found->second;
    return true;
}

void Remapper::RemoveInstanceID(InstanceID id)
{
    auto found = m_InstanceToFile.find(id);
    if (found == m_InstanceToFile.end())
        return;
    if (id >= m_Run.firstID && id < m_Run.firstID + 2 * m_Run.count)
        m_Run = Run();
    const auto file = m_FileToInstance.find(found->second);
    if (file != m_FileToInstance.end())
    {
        if (file == m_LastFound)
            m_LastFound = m_FileToInstance.end();
        m_FileToInstance.erase(file);
    }
    m_InstanceToFile.erase(found);
}

void Remapper::ReserveRangeForFile(int32_t count, int32_t fileIndex, InstanceID& first, InstanceID& last)
{
    AdvanceHighestInstanceID(2);
    first = m_HighestInstanceID;
    AdvanceHighestInstanceID(count >= 0 && count <= 1073741823 ? 2 * count : -1);
    last = m_HighestInstanceID;
    m_RangeFirst = first;
    m_RangeLast = last;
    m_RangeFileIndex = fileIndex;
}

void Remapper::EndReservedRange()
{
    m_RangeFirst = 0;
    m_RangeLast = 0;
    m_RangeFileIndex = -1;
}
