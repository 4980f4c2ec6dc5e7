#pragma once
// The hash table behind a GfxDoubleCache: open addressing with quadratic probing over a power-of-two
// bucket array, key and value in place in each bucket. One writer at a time (the cache's mutex)
// fills empty buckets in place while any number of readers probe without a lock, so every word
// that both touch is an atomic: a bucket's key is stored as an array of atomic words (relaxed: a
// reader that matches a key still checks the value), the value's marker is published with a
// release store and tested with an acquire load (GfxDoubleCacheValueTraits), and the entry count
// is atomic. Buckets never turn empty again while readers may probe, and the table is kept at
// most half full, so a probe always ends at the key or at an empty bucket.
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <new>
#include <type_traits>
#include <utility>
#include "Runtime/Allocator/MemoryManager.h"

// A key stored as atomic words: the widest of 8, 4, 2 or 1 bytes that divides the key's size.
template<typename Key>
class GfxDoubleCacheKeyWords
{
    static_assert(std::is_trivially_copyable_v<Key>, "keys are raw bytes");

public:
    typedef std::conditional_t<sizeof(Key) % 8 == 0, uint64_t,
                               std::conditional_t<sizeof(Key) % 4 == 0, uint32_t, std::conditional_t<sizeof(Key) % 2 == 0, uint16_t, uint8_t>>>
        Word;
    static constexpr size_t kWordCount = sizeof(Key) / sizeof(Word);
    static_assert(std::atomic<Word>::is_always_lock_free, "key words must be lock-free atomics");

    explicit GfxDoubleCacheKeyWords(const Key& key) { Store(key); }

    Key Load() const
    {
        Words words;
        for (size_t i = 0; i < kWordCount; ++i)
            words.word[i] = m_Words[i].load(std::memory_order_relaxed);
        return std::bit_cast<Key>(words);
    }
    void Store(const Key& key)
    {
        const Words words = std::bit_cast<Words>(key);
        for (size_t i = 0; i < kWordCount; ++i)
            m_Words[i].store(words.word[i], std::memory_order_relaxed);
    }

private:
    struct Words
    {
        Word word[kWordCount];
    };
    static_assert(sizeof(Words) == sizeof(Key));

    std::atomic<Word> m_Words[kWordCount];
};

template<typename Key, typename Value, typename Hash, typename Equal, typename ValueTraits, MemLabelIdentifier Label>
class GfxDoubleCacheTable
{
    struct Bucket
    {
        GfxDoubleCacheKeyWords<Key> key;
        Value value;
    };

public:
    typedef std::pair<const Key, Value> value_type;
    static constexpr size_t kInitialBucketCount = 32;

    // Walks the filled buckets, giving copies of their entries; a value not yet published reads
    // as the null value (its key may still be in writing). Any thread.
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
            // Loaded after the value's acquire, the key of a published value is whole.
            const bool set = ValueTraits::IsSet(m_Bucket->value);
            return value_type(m_Bucket->key.Load(), set ? m_Bucket->value : ValueTraits::Null());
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
            while (m_Bucket != m_Table->EndBucket() && m_Table->IsEmpty(m_Bucket->key.Load()))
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
        const auto [bucket, found] = Probe(key);
        if (!found || !ValueTraits::IsSet(bucket->value))
            return nullptr;
        // The key words were loaded before the value's acquire: a bucket still being written can
        // have matched as a mix of its new key and the empty key. Loaded again after the acquire,
        // they are the bucket's whole key.
        if (!Equal()(bucket->key.Load(), key))
            return nullptr;
        return &bucket->value;
    }

    // The key's value slot, with inserted true when the key was absent and now holds the null
    // value; a null slot when the key was absent and one more entry would make the table more
    // than half full. The writer only.
    std::pair<Value*, bool> InsertKey(const Key& key)
    {
        const auto [probed, found] = Probe(key);
        Bucket* bucket = const_cast<Bucket*>(probed);
        if (found)
            return {&bucket->value, false};
        if (size() + 1 > m_BucketCount / 2)
            return {nullptr, false};
        // The empty bucket already holds the null value: only the key is written.
        bucket->key.Store(key);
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
    bool IsEmpty(const Key& key) const { return Equal()(m_EmptyKey, key); }
    const Bucket* EndBucket() const { return m_Buckets + m_BucketCount; }

    // The bucket holding the key (found true), or the empty bucket where it would go.
    std::pair<const Bucket*, bool> Probe(const Key& key) const
    {
        const size_t mask = m_BucketCount - 1;
        size_t index = Hash()(key) & mask;
        for (size_t probes = 1;; ++probes)
        {
            const Bucket* bucket = &m_Buckets[index];
            const Key stored = bucket->key.Load();
            if (IsEmpty(stored))
                return {bucket, false};
            if (Equal()(stored, key))
                return {bucket, true};
            index = (index + probes) & mask;
        }
    }

    void Allocate(size_t bucketCount)
    {
        void* memory = VZ_MALLOC_ALIGNED(MemLabelId{Label}, bucketCount * sizeof(Bucket), alignof(Bucket));
        m_Buckets = static_cast<Bucket*>(memory);
        for (size_t i = 0; i < bucketCount; ++i)
            new (&m_Buckets[i]) Bucket{GfxDoubleCacheKeyWords<Key>(m_EmptyKey), ValueTraits::Null()};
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
