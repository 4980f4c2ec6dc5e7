#pragma once
// The hash table behind a GfxDoubleCache: open addressing with quadratic probing over a power-of-two
// bucket array, key and value in place in each bucket. One writer at a time (the cache's mutex)
// fills empty buckets in place while any number of readers probe without a lock. Each bucket has
// an atomic state word: 0 while the bucket is empty, else a tag made from the key's hash. The
// writer stores the key bytes first and then the tag with a release store; a reader loads the tag
// with one acquire load and, when it is set and equals the probed key's tag, compares the key
// bytes plainly: they were whole before the tag was published and never change afterwards. The
// value's marker is published with a release store and tested with an acquire load
// (GfxDoubleCacheValueTraits), and the entry count is atomic. Buckets never turn empty again while
// readers may probe, and the table is kept at most half full, so a probe always ends at the key or
// at an empty bucket. Empty buckets hold the empty key.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

template<typename Key, typename Value, typename Hash, typename Equal, typename ValueTraits, MemLabelIdentifier Label>
class GfxDoubleCacheTable
{
    static_assert(std::is_trivially_copyable_v<Key>, "keys are raw bytes");

    struct Bucket
    {
        // 0: empty; otherwise the key's tag, stored after the key.
        std::atomic<uint32_t> state;
        Key key;
        Value value;
    };
    static_assert(std::atomic<uint32_t>::is_always_lock_free, "bucket states must be lock-free atomics");

public:
    typedef std::pair<const Key, Value> value_type;
    static constexpr size_t kInitialBucketCount = 32;

    // Walks the filled buckets, giving copies of their entries; a value not yet published reads
    // as the null value. Any thread.
    class const_iterator
    {
    public:
        const_iterator(const GfxDoubleCacheTable* table, const Bucket* bucket)
            : m_Table(table)
            , m_Bucket(bucket)
        {
            SkipEmpty();
        }
        value_type operator*() const
        {
            // SkipEmpty saw the bucket's tag with an acquire load: its key is whole.
            const bool set = ValueTraits::IsSet(m_Bucket->value);
            return value_type(m_Bucket->key, set ? m_Bucket->value : ValueTraits::Null());
        }
        const_iterator& operator++()
        {
            ++m_Bucket;
            SkipEmpty();
            return *this;
        }
        bool operator==(const const_iterator& other) const { return m_Bucket == other.m_Bucket; }

    private:
        void SkipEmpty()
        {
            while (m_Bucket != m_Table->EndBucket() && m_Bucket->state.load(std::memory_order_acquire) == 0)
                ++m_Bucket;
        }
        const GfxDoubleCacheTable* m_Table;
        const Bucket* m_Bucket;
    };

    // bucketCount is a power of two.
    GfxDoubleCacheTable(const Key& emptyKey, size_t bucketCount = kInitialBucketCount)
        : m_EmptyKey(emptyKey)
    {
        Allocate(bucketCount);
    }
    ~GfxDoubleCacheTable() { Free(); }
    GfxDoubleCacheTable(const GfxDoubleCacheTable&) = delete;
    GfxDoubleCacheTable& operator=(const GfxDoubleCacheTable&) = delete;

    size_t size() const { return m_Count.load(std::memory_order_relaxed); }
    size_t bucket_count() const { return m_BucketCount; }

    const_iterator begin() const { return const_iterator(this, m_Buckets); }
    const_iterator end() const { return const_iterator(this, EndBucket()); }

    // The key's value once it is published; null when the key is absent or its value not yet
    // published. Takes no lock.
    const Value* Find(const Key& key) const
    {
        const auto [bucket, found] = Probe(key, Hash()(key));
        if (!found || !ValueTraits::IsSet(bucket->value))
            return nullptr;
        return &bucket->value;
    }

    // The key's value slot, with inserted true when the key was absent and now holds the null
    // value; a null slot when the key was absent and one more entry would make the table more
    // than half full. The writer only.
    std::pair<Value*, bool> InsertKey(const Key& key)
    {
        const size_t hash = Hash()(key);
        const auto [probed, found] = Probe(key, hash);
        Bucket* bucket = const_cast<Bucket*>(probed);
        if (found)
            return {&bucket->value, false};
        if (size() + 1 > m_BucketCount / 2)
            return {nullptr, false};
        // The empty bucket already holds the null value: the key is written, then its tag
        // publishes it.
        bucket->key = key;
        bucket->state.store(Tag(hash), std::memory_order_release);
        m_Count.fetch_add(1, std::memory_order_relaxed);
        return {&bucket->value, true};
    }

    // Replaces the buckets with a fresh initial array, freeing the old one at once. The writer
    // only, while no reader probes.
    void Reset()
    {
        Free();
        Allocate(kInitialBucketCount);
    }

private:
    const Bucket* EndBucket() const { return m_Buckets + m_BucketCount; }
    // Never 0, so a filled bucket is told from an empty one by its tag alone.
    static uint32_t Tag(size_t hash) { return uint32_t(hash) | 1u; }

    // The bucket holding the key (found true), or the empty bucket where it would go. One acquire
    // load per bucket visited; the key bytes are compared only where the tags agree.
    std::pair<const Bucket*, bool> Probe(const Key& key, size_t hash) const
    {
        const size_t mask = m_BucketCount - 1;
        const uint32_t tag = Tag(hash);
        size_t index = hash & mask;
        for (size_t probes = 1;; ++probes)
        {
            const Bucket* bucket = &m_Buckets[index];
            const uint32_t state = bucket->state.load(std::memory_order_acquire);
            if (state == 0)
                return {bucket, false};
            if (state == tag && Equal()(bucket->key, key))
                return {bucket, true};
            index = (index + probes) & mask;
        }
    }

    void Allocate(size_t bucketCount)
    {
        void* memory = VZ_MALLOC_ALIGNED(MemLabelId{Label}, bucketCount * sizeof(Bucket), alignof(Bucket));
        m_Buckets = static_cast<Bucket*>(memory);
        for (size_t i = 0; i < bucketCount; ++i)
            new (&m_Buckets[i]) Bucket{{0u}, m_EmptyKey, ValueTraits::Null()};
        m_BucketCount = bucketCount;
        m_Count.store(0, std::memory_order_relaxed);
    }
    void Free()
    {
        for (size_t i = 0; i < m_BucketCount; ++i)
            m_Buckets[i].~Bucket();
        VZ_FREE(MemLabelId{Label}, m_Buckets);
    }

    Bucket* m_Buckets = nullptr;
    size_t m_BucketCount = 0;
    std::atomic<size_t> m_Count{0};
    const Key m_EmptyKey;
};
