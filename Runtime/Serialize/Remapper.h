#pragma once
// The table between the instance IDs of stored objects and where they come from (serialized
// file index, path ID), and the allocator of those IDs: positive, even, growing by 2, so they
// never meet the negative IDs of objects created at run time. A range of IDs can be reserved
// for the objects of one file, which then map by arithmetic instead of map entries. No lock:
// the persistent manager calls it under its own.
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Serialize/InstanceID.h"

struct FileObjectID
{
    int32_t fileIndex = -1; // the file's position in the persistent manager's list; -1 none
    int64_t pathID = 0;

    friend bool operator<(const FileObjectID& a, const FileObjectID& b)
    {
        return a.fileIndex != b.fileIndex ? a.fileIndex < b.fileIndex : a.pathID < b.pathID;
    }
    friend bool operator==(const FileObjectID& a, const FileObjectID& b) { return a.fileIndex == b.fileIndex && a.pathID == b.pathID; }
};

class Remapper
{
public:
    // The ID of the stored object, made when the key is new; 0 for file index -1.
    InstanceID FileObjectToInstanceID(const FileObjectID& key);
    // False, with {-1, 0}, for an unknown ID.
    bool InstanceIDToFileObject(InstanceID id, FileObjectID& key) const;
    void RemoveInstanceID(InstanceID id);
    // Path IDs 0 ... count of the file map to first, first + 2, ..., last.
    void ReserveRangeForFile(int32_t count, int32_t fileIndex, InstanceID& first, InstanceID& last);
    void EndReservedRange();
    // Ends the process when the IDs would overflow.
    void AdvanceHighestInstanceID(int32_t n);

    InstanceID GetHighestInstanceID() const { return m_HighestInstanceID; }
    size_t GetMappedCount() const { return m_FileToInstance.size(); }

private:
    bool InReservedRange(const FileObjectID& key) const;

    template<typename K, typename V>
    using Map = std::map<K, V, std::less<K>, MemLabelAllocator<std::pair<const K, V>, kMemSerializationId>>;

    Map<FileObjectID, InstanceID> m_FileToInstance;
    Map<InstanceID, FileObjectID> m_InstanceToFile;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_RangeFirst = 0;
    InstanceID m_RangeLast = 0;
    int32_t m_RangeFileIndex = -1;
};
