#pragma once
// The table between the instance IDs of stored objects and where they come from (serialized
// file index, path ID), and the allocator of those IDs: positive, even, growing by 2, so they
// never meet the negative IDs of objects created at run time. A range of IDs can be reserved
// for the objects of one file, which then map by arithmetic instead of map entries. No lock:
// the persistent manager calls it under its own.
#include <cstdint>
#include <map>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Utilities/MemoryPool.h"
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
    Remapper();
    Remapper(const Remapper&) = delete;
    Remapper& operator=(const Remapper&) = delete;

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
    // Extends the run of keys made one after another by the new key, or starts a new run with it.
    void ExtendRun(const FileObjectID& key, InstanceID id);

    // The maps' nodes come from one pool: a file's entries lie together in memory, and making or
    // forgetting one costs a step of the pool's free list. The pool keeps what it grew to until
    // the remapper goes. Anything larger than a block comes from the memory manager.
    static constexpr int kNodeBlockSize = 64;
    template<typename T>
    class NodeAllocator
    {
    public:
        typedef T value_type;

        explicit NodeAllocator(MemoryPool* pool)
            : m_Pool(pool)
        {
        }
        template<typename U>
        NodeAllocator(const NodeAllocator<U>& other)
            : m_Pool(other.m_Pool)
        {
        }

        T* allocate(size_t count)
        {
            if (count == 1 && sizeof(T) <= static_cast<size_t>(kNodeBlockSize))
                return static_cast<T*>(m_Pool->Allocate());
            return static_cast<T*>(
                AllocateWithLabel(count * sizeof(T), alignof(T), kMemSerialization, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
        }
        void deallocate(T* pointer, size_t count)
        {
            if (count == 1 && sizeof(T) <= static_cast<size_t>(kNodeBlockSize))
                m_Pool->Deallocate(pointer);
            else
                FreeWithLabel(pointer, kMemSerialization);
        }
        template<typename U>
        bool operator==(const NodeAllocator<U>& other) const
        {
            return m_Pool == other.m_Pool;
        }

        MemoryPool* m_Pool;
    };
    template<typename K, typename V>
    using Map = std::map<K, V, std::less<K>, NodeAllocator<std::pair<const K, V>>>;

    MemoryPool m_NodePool;
    Map<FileObjectID, InstanceID> m_FileToInstance;
    Map<InstanceID, FileObjectID> m_InstanceToFile;
    // The entry the last request for an ID found or made; end when none or forgotten.
    Map<FileObjectID, InstanceID>::iterator m_LastFound;
    // The last run of keys made one after another: path IDs first ... first + count - 1 of one file,
    // which got IDs firstID, firstID + 2, ... (as a file's objects do when a load makes their IDs).
    // Both maps hold every key of the run; the run answers for them by arithmetic, without a
    // search of the maps. Forgetting an ID of the run ends it.
    struct Run
    {
        int32_t fileIndex = -1;
        int64_t firstPathID = 0;
        int64_t firstID = 0;
        int64_t count = 0;
    };
    Run m_Run;
    InstanceID m_HighestInstanceID = 0;
    InstanceID m_RangeFirst = 0;
    InstanceID m_RangeLast = 0;
    int32_t m_RangeFileIndex = -1;
};
