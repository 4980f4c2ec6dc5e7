#pragma once
// A concurrent cache from keys to values for tables that many threads read and few write. Under
// the LocklessGet policy lookups take no lock and writers take the cache's mutex; under LockedGet
// lookups hold the read side of a reader-writer lock and writers its write side. The table is an open-addressing hash
// table (32 buckets at first, doubling when an insertion would make it more than half full) with
// key and value in place in its buckets (GfxDoubleCacheTable). An insertion that fits stores the
// key with a null value first, publishes the bucket's tag with a release store and stores the
// value after it with another, so a reader sees a bucket either still empty or with its whole key,
// and then a null value (falling back to the locked path) or the value; a lookup costs one
// acquire load of the bucket's tag and one plain comparison of the key. Growth copies the table
// instead of rehashing in place: the copy is published atomically and, without reader locks, the
// old table is freed at the end of the next frame, after every reader that loaded it has finished
// (with a render thread: once it has passed the fence of the frame that replaced the table). With
// reader locks no reader is inside the old table while the writer holds the lock: it goes at once.
//
// Keys are compared and hashed as raw bytes by default; empty buckets hold the key of all bytes
// 0xFE. Entries are never erased one by one, so the deleted key (all bytes 0xFF) marks no
// bucket; no real key may equal either.
#include <atomic>
#include <cstddef>
#include <cstring>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Threads/EndOfFrameCallback.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/GfxDoubleCacheTable.h"

// XXH32 of the key's bytes with the seed 0x8F37154B.
struct GfxGenericHash
{
    template<typename Key>
    size_t operator()(const Key& key) const
    {
        return HashBytes(&key, sizeof(Key));
    }
};

struct GfxGenericEqual
{
    template<typename Key>
    bool operator()(const Key& a, const Key& b) const
    {
        return std::memcmp(&a, &b, sizeof(Key)) == 0;
    }
};

struct GfxDoubleCacheDefaultEmptyDeletedGenerator
{
    template<typename Key>
    static Key GetEmptyKey()
    {
        return Filled<Key>(0xFE);
    }
    template<typename Key>
    static Key GetDeletedKey()
    {
        return Filled<Key>(0xFF);
    }

private:
    template<typename Key>
    static Key Filled(int byte)
    {
        static_assert(std::is_trivially_copyable_v<Key>, "keys are raw bytes");
        Key key;
        std::memset(static_cast<void*>(&key), byte, sizeof(Key));
        return key;
    }
};

namespace GfxDoubleCacheConcurrencyPolicy
{
// Lookups take no lock.
struct LocklessGet
{
};
// Lookups hold the read side of a reader-writer lock.
struct LockedGet
{
};
}

// How a value sits in a bucket: its null form, the reader's test and the writer's publication.
// Word-sized values are loaded and stored atomically; a value type of several fields specialises
// this with one field as the marker, written last.
template<typename Value>
struct GfxDoubleCacheValueTraits
{
    static_assert(std::is_scalar_v<Value>, "specialise the traits for values that are not one word");
    static Value Null() { return Value(); }
    static bool IsSet(const Value& slot) { return __atomic_load_n(&slot, __ATOMIC_ACQUIRE) != Value(); }
    static void Publish(Value& slot, const Value& value) { __atomic_store_n(&slot, value, __ATOMIC_RELEASE); }
};

// The render thread's frame fences, installed by a threaded graphics device: with a render thread
// up to a frame behind, a replaced table may still be read there after the main thread's frame
// ends, so it is freed only once the render thread has passed the fence of the frame that
// replaced it.
struct GfxDoubleCacheFences
{
    // The fence the current frame ends with; any thread.
    uint32_t (*currentFrameFence)();
    // Whether the render thread has passed the fence; any thread.
    bool (*hasPassed)(uint32_t fence);
};
inline std::atomic<const GfxDoubleCacheFences*> g_GfxDoubleCacheFences{nullptr};

// Frees a replaced table at the end of a frame once the render thread (if any) has passed that
// frame's fence: optionally releases each entry's value first, then frees the table and itself
// under the label.
template<typename Table>
class DelayedDeletor : public EndOfFrameCallback
{
public:
    typedef void (*ReleaseEntryFunction)(typename Table::value_type& entry);

    DelayedDeletor(Table* table, MemLabelId label, ReleaseEntryFunction releaseEntry = nullptr)
        : m_Table(table)
        , m_Label(label)
        , m_ReleaseEntry(releaseEntry)
    {
        if (const GfxDoubleCacheFences* fences = g_GfxDoubleCacheFences.load(std::memory_order_acquire))
        {
            m_Fence = fences->currentFrameFence();
            m_Fenced = true;
        }
    }

    void Run() override
    {
        // Deferring again runs this at once when the frame queues are gone (shutdown): then the
        // table goes without waiting.
        static thread_local bool s_Deferring = false;
        const GfxDoubleCacheFences* fences = g_GfxDoubleCacheFences.load(std::memory_order_acquire);
        if (!s_Deferring && m_Fenced && fences != nullptr && !fences->hasPassed(m_Fence))
        {
            s_Deferring = true;
            Schedule(this, true);
            s_Deferring = false;
            return;
        }
        if (m_ReleaseEntry != nullptr)
            for (typename Table::value_type entry : *m_Table)
                m_ReleaseEntry(entry);
        VZ_DELETE(m_Table, m_Label);
        VZ_DELETE(this, m_Label);
    }

private:
    Table* m_Table;
    MemLabelId m_Label;
    ReleaseEntryFunction m_ReleaseEntry;
    uint32_t m_Fence = 0;
    bool m_Fenced = false;
};

template<typename Key, typename Value, typename Hash = GfxGenericHash, typename Equal = GfxGenericEqual,
         typename ConcurrencyPolicy = GfxDoubleCacheConcurrencyPolicy::LocklessGet,
         typename EmptyDeletedGenerator = GfxDoubleCacheDefaultEmptyDeletedGenerator, MemLabelIdentifier Label = kMemGfxDeviceId>
class GfxDoubleCache
{
    static constexpr bool kLockedGet = std::is_same_v<ConcurrencyPolicy, GfxDoubleCacheConcurrencyPolicy::LockedGet>;
    static_assert(kLockedGet || std::is_same_v<ConcurrencyPolicy, GfxDoubleCacheConcurrencyPolicy::LocklessGet>, "an unknown policy");
    typedef std::conditional_t<kLockedGet, ReadWriteLock, Mutex> Lock;

    // The writer's hold of the lock: the mutex, or the write side.
    class WriteScope
    {
    public:
        explicit WriteScope(Lock& lock)
            : m_Lock(lock)
        {
            if constexpr (kLockedGet)
                m_Lock.WriteLock();
            else
                m_Lock.Lock();
        }
        ~WriteScope()
        {
            if constexpr (kLockedGet)
                m_Lock.WriteUnlock();
            else
                m_Lock.Unlock();
        }
        WriteScope(const WriteScope&) = delete;
        WriteScope& operator=(const WriteScope&) = delete;

    private:
        Lock& m_Lock;
    };

public:
    // What Get answers: a reference to the bucket without reader locks (a retired table lives to
    // the end of the next frame), a copy with them (the table may go once the lock is released).
    typedef std::conditional_t<kLockedGet, Value, const Value&> GetResult;

    typedef GfxDoubleCacheValueTraits<Value> ValueTraits;
    typedef GfxDoubleCacheTable<Key, Value, Hash, Equal, ValueTraits, Label> Table;
    typedef typename DelayedDeletor<Table>::ReleaseEntryFunction ReleaseEntryFunction;

    // label serves the table objects and the deferred deleters; createNow builds the table at once.
    explicit GfxDoubleCache(MemLabelId label = MemLabelId{Label}, bool createNow = true)
        : m_Label(label)
    {
        if (createNow)
            Initialize();
    }
    ~GfxDoubleCache()
    {
        WriteScope lock(m_Mutex);
        VZ_DELETE(m_Table.load(std::memory_order_relaxed), m_Label);
        m_Table.store(nullptr, std::memory_order_relaxed);
    }
    GfxDoubleCache(const GfxDoubleCache&) = delete;
    GfxDoubleCache& operator=(const GfxDoubleCache&) = delete;

    // Builds an empty table unless one exists.
    void Initialize()
    {
        WriteScope lock(m_Mutex);
        if (m_Table.load(std::memory_order_relaxed) == nullptr)
            m_Table.store(NewTable(Table::kInitialBucketCount), std::memory_order_release);
    }

    // The value stored for the key; on a miss the creator (a callable taking the key) makes it,
    // once, under the mutex. A null value is stored and returned like any other. The reference is
    // to the bucket, which a growth retires: it stays valid until the end of the next frame.
    template<typename Creator>
    GetResult Get(const Key& key, Creator&& creator)
    {
        if constexpr (kLockedGet)
        {
            ReadWriteLockReadScope read(m_Mutex);
            if (const Value* value = FindSet(key))
                return *value;
        }
        else if (const Value* value = FindSet(key))
            return *value;
        WriteScope lock(m_Mutex);
        auto [slot, inserted] = InsertNullLocked(key);
        if (inserted)
            ValueTraits::Publish(*slot, creator(key));
        return *slot;
    }

    // The value stored for the key, or the null value; takes no lock.
    Value Find(const Key& key) const
    {
        if constexpr (kLockedGet)
        {
            ReadWriteLockReadScope read(m_Mutex);
            const Value* value = FindSet(key);
            return value != nullptr ? *value : ValueTraits::Null();
        }
        const Value* value = FindSet(key);
        return value != nullptr ? *value : ValueTraits::Null();
    }

    // Stores the value unless the key is present; false when it was (its value stays).
    bool Insert(const Key& key, const Value& value)
    {
        WriteScope lock(m_Mutex);
        auto [slot, inserted] = InsertNullLocked(key);
        if (inserted)
            ValueTraits::Publish(*slot, value);
        return inserted;
    }

    // Empties the table in place: a fresh array of 32 buckets replaces the old one, which is
    // freed at once. Values are not destroyed. Only while no other thread uses the cache.
    void Clear()
    {
        WriteScope lock(m_Mutex);
        if (Table* table = m_Table.load(std::memory_order_relaxed))
            table->Reset();
    }

    // Empties the cache while readers may still use it: an empty table is published and the old
    // one, after releaseEntry has run on each of its entries, is freed at the end of the next frame.
    void ReplaceWithEmpty(ReleaseEntryFunction releaseEntry)
    {
        WriteScope lock(m_Mutex);
        Table* old = m_Table.load(std::memory_order_relaxed);
        if (old == nullptr)
            return;
        m_Table.store(NewTable(Table::kInitialBucketCount), std::memory_order_release);
        RetireLocked(old, releaseEntry);
    }

    size_t GetCount() const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        return table != nullptr ? table->size() : 0;
    }
    size_t GetBucketCount() const
    {
        const Table* table = m_Table.load(std::memory_order_acquire);
        return table != nullptr ? table->bucket_count() : 0;
    }
    // The current table, for readers that must see what a replaced table still holds.
    const Table* GetTable() const { return m_Table.load(std::memory_order_acquire); }

private:
    Table* NewTable(size_t bucketCount) const { return VZ_NEW(Table, m_Label)(EmptyDeletedGenerator::template GetEmptyKey<Key>(), bucketCount); }

    const Value* FindSet(const Key& key) const { return m_Table.load(std::memory_order_acquire)->Find(key); }

    // The key's bucket, with a null value when the key was not there yet (inserted true). Grows
    // by copying when the table has no room for one more entry. Under the mutex.
    std::pair<Value*, bool> InsertNullLocked(const Key& key)
    {
        Table* table = m_Table.load(std::memory_order_relaxed);
        const std::pair<Value*, bool> inPlace = table->InsertKey(key);
        if (inPlace.first != nullptr)
            return inPlace;

        // Every insertion ends under the mutex, so each entry copied holds its final value.
        Table* grown = NewTable(2 * table->bucket_count());
        for (const typename Table::value_type& entry : *table)
            *grown->InsertKey(entry.first).first = entry.second;
        m_Table.store(grown, std::memory_order_release);
        RetireLocked(table, nullptr);
        return grown->InsertKey(key);
    }

    // Without reader locks readers may still probe the old table until the end of this frame: it
    // goes at the end of the next. With them it goes now.
    void RetireLocked(Table* old, ReleaseEntryFunction releaseEntry)
    {
        if constexpr (kLockedGet)
        {
            if (releaseEntry != nullptr)
                for (typename Table::value_type entry : *old)
                    releaseEntry(entry);
            VZ_DELETE(old, m_Label);
        }
        else
            EndOfFrameCallback::Schedule(VZ_NEW(DelayedDeletor<Table>, m_Label)(old, m_Label, releaseEntry), true);
    }

    std::atomic<Table*> m_Table{nullptr};
    // The mutex, or the reader-writer lock.
    mutable Lock m_Mutex;
    MemLabelId m_Label;
};
