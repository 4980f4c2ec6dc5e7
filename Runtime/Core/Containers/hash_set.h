#pragma once
// The engine's open-addressing hash table. Every bucket holds a 32-bit hash word before its
// value, so probing compares hash words and touches keys only on a match. Bucket counts are
// powers of two; the mask is (bucket count - 1) x probe step, where the step is the largest
// power of two (at least 4) dividing the bucket size, so a bucket address is one AND and one
// small multiply away. At most 2/3 of the buckets are in use (live or deleted) between rebuilds;
// rebuilds reuse the stored hash words. Lookups compare the hash words of four probes at once.
// An empty table points at one shared static bucket and allocates nothing. Not synchronised.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/HashFunctions.h"
#include "Runtime/Threads/CacheLine.h"

namespace hash_set_detail
{
inline constexpr uint32_t kEmptyHash = 0xFFFFFFFFu;   // never used since the last rebuild
inline constexpr uint32_t kDeletedHash = 0xFFFFFFFEu; // erased
inline constexpr uint32_t kLastLiveHash = 0xFFFFFFFDu;
inline constexpr uint32_t kMinBucketCount = 64;

// The one shared empty bucket: its hash word is kEmptyHash. Never written, never freed.
struct alignas(64) SharedEmptyBucket
{
    uint32_t hash;
};
extern const SharedEmptyBucket kSharedEmptyBucket;

// Hash words drop the two low bits, so a stored hash never equals a marker.
constexpr uint32_t StoredHash(uint32_t hash)
{
    return hash & ~3u;
}

constexpr uint32_t ProbeStep(size_t bucketSize)
{
    const size_t lowestBit = bucketSize & (~bucketSize + 1);
    return lowestBit < 4 ? 4 : static_cast<uint32_t>(lowestBit);
}

// Buckets that a table of size elements may use: floor(2 x bucket count / 3).
constexpr uint32_t UsableBuckets(uint32_t bucketCount)
{
    return static_cast<uint32_t>((2ull * bucketCount) / 3);
}

// Lookups compare the hash words of four probes at once: which of them hold the stored hash
// (bit n for the n-th of the four) and which are empty.
struct GroupMasks
{
    uint32_t match;
    uint32_t empty;
};

// Bit n set when word n equals value: the plain form.
inline uint32_t EqualWordsScalar(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t value)
{
    return uint32_t(w0 == value) | uint32_t(w1 == value) << 1 | uint32_t(w2 == value) << 2 | uint32_t(w3 == value) << 3;
}

// The plain form, and the reference the SSE2 form is checked against.
inline GroupMasks MatchGroupScalar(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t stored)
{
    return {EqualWordsScalar(w0, w1, w2, w3, stored), EqualWordsScalar(w0, w1, w2, w3, kEmptyHash)};
}

// The hash words of four probes, loaded once and compared on demand: a lookup asks which hold
// the stored hash first, and which are empty only when none of them holds the key.
struct GroupWords
{
#if defined(__SSE2__)
    __m128i words;

    GroupWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
        : words(_mm_unpacklo_epi64(_mm_unpacklo_epi32(_mm_cvtsi32_si128(int(w0)), _mm_cvtsi32_si128(int(w1))),
                                   _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(w2)), _mm_cvtsi32_si128(int(w3)))))
    {
    }
    // Bit n set when word n equals value.
    uint32_t Equal(uint32_t value) const
    {
        return uint32_t(_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(words, _mm_set1_epi32(int(value))))));
    }
#else
    uint32_t words[4];

    GroupWords(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3)
        : words{w0, w1, w2, w3}
    {
    }
    uint32_t Equal(uint32_t value) const
    {
        return EqualWordsScalar(words[0], words[1], words[2], words[3], value);
    }
#endif
};

inline GroupMasks MatchGroup(uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3, uint32_t stored)
{
    const GroupWords group(w0, w1, w2, w3);
    return {group.Equal(stored), group.Equal(kEmptyHash)};
}

// For a non-zero 4-bit mask whose lowest set bit is n: n (n + 1) / 2.
inline constexpr uint8_t kLowestTriangle[16] = {0, 0, 1, 0, 3, 0, 1, 0, 6, 0, 1, 0, 3, 0, 1, 0};

struct identity
{
    template<typename T>
    const T& operator()(const T& value) const
    {
        return value;
    }
};

struct select_first
{
    template<typename T>
    const typename T::first_type& operator()(const T& value) const
    {
        return value.first;
    }
};
}

template<typename T, typename Hash = DefaultHash<T>, typename Equal = std::equal_to<T>, typename KeyOf = hash_set_detail::identity>
class hash_set
{
    struct Bucket
    {
        uint32_t hash;
        alignas(T) unsigned char storage[sizeof(T)];

        T& value() { return *std::launder(reinterpret_cast<T*>(storage)); }
        const T& value() const { return *std::launder(reinterpret_cast<const T*>(storage)); }
    };

public:
    typedef T value_type;
    typedef std::remove_cvref_t<decltype(KeyOf()(std::declval<const T&>()))> key_type;

    static constexpr size_t kBucketSize = sizeof(Bucket);
    static constexpr uint32_t kProbeStep = hash_set_detail::ProbeStep(sizeof(Bucket));
    static constexpr size_t kBucketStride = sizeof(Bucket) / kProbeStep; // bytes per unit of masked value

    template<bool IsConst>
    class basic_iterator
    {
        typedef std::conditional_t<IsConst, const Bucket, Bucket> BucketT;
        typedef std::conditional_t<IsConst, const char, char> ByteT;

    public:
        typedef std::forward_iterator_tag iterator_category;
        typedef T value_type;
        typedef std::ptrdiff_t difference_type;
        typedef std::conditional_t<IsConst, const T*, T*> pointer;
        typedef std::conditional_t<IsConst, const T&, T&> reference;

        basic_iterator() = default;
        basic_iterator(BucketT* bucket, BucketT* end)
            : m_Bucket(bucket)
            , m_End(end)
        {
        }
        operator basic_iterator<true>() const { return basic_iterator<true>(m_Bucket, m_End); }

        reference operator*() const { return m_Bucket->value(); }
        pointer operator->() const { return &m_Bucket->value(); }
        basic_iterator& operator++()
        {
            m_Bucket = SkipFree(m_Bucket + 1, m_End);
            return *this;
        }
        basic_iterator operator++(int)
        {
            basic_iterator old = *this;
            ++*this;
            return old;
        }
        friend bool operator==(const basic_iterator& a, const basic_iterator& b) { return a.m_Bucket == b.m_Bucket; }

    private:
        friend class hash_set;
        BucketT* m_Bucket = nullptr;
        BucketT* m_End = nullptr;
    };
    typedef basic_iterator<false> iterator;
    typedef basic_iterator<true> const_iterator;

    explicit hash_set(MemLabelId label = kMemHashMap)
        : m_Label(label)
    {
        ResetToShared();
    }
    hash_set(const hash_set& other)
        : hash_set(other, other.m_Label)
    {
    }
    // A copy with the same bucket layout under the given label.
    hash_set(const hash_set& other, MemLabelId label)
        : m_Label(label)
    {
        ResetToShared();
        if (other.IsShared())
            return;
        m_Buckets = AllocateBuckets(other.bucket_count());
        m_Mask = other.m_Mask;
        for (uint32_t i = 0; i < other.bucket_count(); ++i)
        {
            const Bucket& source = other.m_Buckets[i];
            m_Buckets[i].hash = source.hash;
            if (source.hash <= hash_set_detail::kLastLiveHash)
                new (m_Buckets[i].storage) T(source.value());
        }
        m_Size = other.m_Size;
        m_FreeBudget = other.m_FreeBudget;
    }
    hash_set(hash_set&& other) noexcept
        : m_Label(other.m_Label)
    {
        ResetToShared();
        swap(other);
    }
    ~hash_set() { DestroyAll(); }

    hash_set& operator=(const hash_set& other)
    {
        if (this != &other)
        {
            hash_set copy(other, m_Label);
            swap(copy);
        }
        return *this;
    }
    hash_set& operator=(hash_set&& other) noexcept
    {
        if (this != &other)
        {
            clear();
            swap(other);
        }
        return *this;
    }

    void swap(hash_set& other) noexcept
    {
        std::swap(m_Buckets, other.m_Buckets);
        std::swap(m_Mask, other.m_Mask);
        std::swap(m_Size, other.m_Size);
        std::swap(m_FreeBudget, other.m_FreeBudget);
        std::swap(m_Label, other.m_Label);
    }

    size_t size() const { return m_Size; }
    bool empty() const { return m_Size == 0; }
    uint32_t bucket_count() const { return m_Mask / kProbeStep + 1; }
    uint32_t free_budget() const { return m_FreeBudget; }
    MemLabelId get_memory_label() const { return m_Label; }
    // True while the table allocates nothing (fresh, reset or cleared).
    bool uses_shared_empty_bucket() const { return IsShared(); }

    iterator begin() { return iterator(SkipFree(m_Buckets, EndBucket()), EndBucket()); }
    iterator end() { return iterator(EndBucket(), EndBucket()); }
    const_iterator begin() const { return const_iterator(SkipFree(m_Buckets, EndBucket()), EndBucket()); }
    const_iterator end() const { return const_iterator(EndBucket(), EndBucket()); }

    template<typename K>
    iterator find(const K& key)
    {
        return iterator(FindBucket(key), EndBucket());
    }
    template<typename K>
    const_iterator find(const K& key) const
    {
        return const_iterator(const_cast<hash_set*>(this)->FindBucket(key), EndBucket());
    }
    template<typename K>
    bool contains(const K& key) const
    {
        return find(key) != end();
    }
    // Starts loading the buckets of the first four probes of key, where most lookups and inserts
    // end. A caller that knows its next keys asks for their buckets first, so that the cache and
    // TLB misses of a run of keys overlap instead of following one another. Changes nothing.
    // Always in line, as the prefetch itself.
    template<typename K>
    [[gnu::always_inline]] void prefetch(const K& key) const
    {
        constexpr size_t kBytes = GroupOffset(0, 3) * sizeof(Bucket) + sizeof(Bucket);
        PrefetchRange(BucketAt(m_Hasher(key) & m_Mask), kBytes);
    }

    // An equal key already present is left unchanged and returned with inserted = false.
    std::pair<iterator, bool> insert(const T& value)
    {
        return InsertWith(KeyOf()(value), [&value](void* storage) { new (storage) T(value); });
    }
    std::pair<iterator, bool> insert(T&& value)
    {
        return InsertWith(KeyOf()(value), [&value](void* storage) { new (storage) T(std::move(value)); });
    }

    // Marks the bucket deleted; answers the next element.
    iterator erase(iterator position)
    {
        Bucket* bucket = position.m_Bucket;
        bucket->value().~T();
        bucket->hash = hash_set_detail::kDeletedHash;
        --m_Size;
        return iterator(SkipFree(bucket + 1, EndBucket()), EndBucket());
    }
    template<typename K>
    size_t erase(const K& key)
    {
        Bucket* bucket = FindBucket(key);
        if (bucket == EndBucket())
            return 0;
        erase(iterator(bucket, EndBucket()));
        return 1;
    }

    // Destroys every element and returns to the shared empty bucket.
    void clear()
    {
        DestroyAll();
        ResetToShared();
    }

    // Rebuilds the table with bucketCount buckets (rounded up to a power of two, and doubled
    // further while the live elements would not fit the load budget).
    void resize(uint32_t bucketCount)
    {
        uint32_t count = 1;
        while (count < bucketCount)
            count *= 2;
        while (hash_set_detail::UsableBuckets(count) < m_Size)
            count *= 2;
        Rebuild(count);
    }

    // Grows the table at most once so that count elements in all fit without growing again.
    void reserve(size_t count)
    {
        if (count <= size_t(m_Size) + m_FreeBudget)
            return;
        uint64_t buckets = IsShared() ? hash_set_detail::kMinBucketCount : bucket_count();
        while (hash_set_detail::UsableBuckets(static_cast<uint32_t>(buckets)) < count && buckets < (1ull << 31))
            buckets *= 2;
        Rebuild(static_cast<uint32_t>(buckets));
    }

protected:
    // Finds the key or inserts the value that construct places into the bucket storage.
    template<typename K, typename Construct>
    std::pair<iterator, bool> InsertWith(const K& key, Construct&& construct)
    {
        if (m_FreeBudget == 0)
            GrowForInsert();

        const uint32_t hash = m_Hasher(key);
        const uint32_t stored = hash_set_detail::StoredHash(hash);
        uint32_t index = hash & m_Mask;
        Bucket* deleted = nullptr;
        for (uint32_t distance = kProbeStep;; distance += kProbeStep)
        {
            Bucket* bucket = BucketAt(index);
            if (bucket->hash == stored && m_Equal(KeyOf()(bucket->value()), key))
                return std::make_pair(iterator(bucket, EndBucket()), false);
            if (bucket->hash == hash_set_detail::kEmptyHash)
            {
                Bucket* target = bucket;
                if (deleted != nullptr)
                    target = deleted;
                else
                    --m_FreeBudget;
                construct(static_cast<void*>(target->storage));
                target->hash = stored;
                ++m_Size;
                return std::make_pair(iterator(target, EndBucket()), true);
            }
            if (bucket->hash == hash_set_detail::kDeletedHash && deleted == nullptr)
                deleted = bucket;
            index = (index + distance) & m_Mask;
        }
    }

private:
    bool IsShared() const { return m_Buckets == SharedBucket(); }
    static Bucket* SharedBucket()
    {
        return reinterpret_cast<Bucket*>(const_cast<hash_set_detail::SharedEmptyBucket*>(&hash_set_detail::kSharedEmptyBucket));
    }
    void ResetToShared()
    {
        m_Buckets = SharedBucket();
        m_Mask = 0;
        m_Size = 0;
        m_FreeBudget = 0;
    }

    Bucket* BucketAt(uint32_t maskedValue) const
    {
        return reinterpret_cast<Bucket*>(reinterpret_cast<char*>(m_Buckets) + size_t(maskedValue) * kBucketStride);
    }
    Bucket* EndBucket() const { return BucketAt(m_Mask) + 1; }

    // The first live bucket at or after bucket (end when none); serves both iterator kinds.
    template<typename BucketT>
    static BucketT* SkipFree(BucketT* bucket, BucketT* end)
    {
        while (bucket != end && bucket->hash > hash_set_detail::kLastLiveHash)
            ++bucket;
        return bucket;
    }

    // Offset in buckets of probe first + n from probe first: the probes after probe first move
    // first + 1, first + 2, ... buckets on, n x first + n (n + 1) / 2 in all.
    static constexpr uint64_t GroupOffset(uint64_t first, uint64_t n) { return n * first + n * (n + 1) / 2; }

    // Probes first to first + kProbes - 1 (4 or 8), the first of them at index: the bucket holding
    // the key, end when the key is absent, or null when the search goes on after them. A key
    // present lies before the first empty bucket of its sequence, so when the probed buckets do
    // not wrap around the array, their hash words are compared four at a time: the ones holding
    // the stored hash are tried, and an empty one among them then means absent. Branches thus
    // follow the answer rather than the probe count. The empty test is made only when no tried
    // bucket held the key, so a hit costs no more than the stored-hash compare.
    template<uint32_t kProbes, typename K>
    [[gnu::always_inline]] Bucket* FindInGroup(const K& key, uint32_t stored, uint32_t index, uint32_t first)
    {
        static_assert(kProbes == 4 || kProbes == 8);
        if (m_Mask - index >= kProbeStep * GroupOffset(first, kProbes - 1)) [[likely]]
        {
            Bucket* const base = BucketAt(index);
            auto groupAt = [base, first](uint32_t n) {
                return hash_set_detail::GroupWords(base[GroupOffset(first, n)].hash,
                                                   base[GroupOffset(first, n + 1)].hash,
                                                   base[GroupOffset(first, n + 2)].hash,
                                                   base[GroupOffset(first, n + 3)].hash);
            };
            const hash_set_detail::GroupWords low = groupAt(0);
            const hash_set_detail::GroupWords high = kProbes == 8 ? groupAt(4) : low;
            uint32_t match = low.Equal(stored);
            if constexpr (kProbes == 8)
                match |= high.Equal(stored) << 4;
            for (; match != 0; match &= match - 1)
            {
                // The first four probes look their offset up; 0 .. 3 -> 0, 1, 3, 6.
                Bucket* bucket =
                    base + (kProbes == 4 && first == 0 ? hash_set_detail::kLowestTriangle[match] : GroupOffset(first, std::countr_zero(match)));
                if (m_Equal(KeyOf()(bucket->value()), key))
                    return bucket;
            }
            uint32_t empty = low.Equal(hash_set_detail::kEmptyHash);
            if constexpr (kProbes == 8)
                empty |= high.Equal(hash_set_detail::kEmptyHash);
            return empty != 0 ? EndBucket() : nullptr;
        }
        for (uint32_t n = 0; n < kProbes; ++n)
        {
            Bucket* bucket = BucketAt(uint32_t(index + kProbeStep * GroupOffset(first, n)) & m_Mask);
            if (bucket->hash == stored && m_Equal(KeyOf()(bucket->value()), key))
                return bucket;
            if (bucket->hash == hash_set_detail::kEmptyHash)
                return EndBucket();
        }
        return nullptr;
    }

    // Four probes first, which settle most lookups in a table with well-spread hashes and are
    // inlined at the caller; then eight at a time, for sequences that clustered hashes make long.
    // That call is marked cold, so that the caller's registers are allocated for the path
    // without it: a lookup loop spills less of its state around each lookup.
    template<typename K>
    [[gnu::always_inline]] Bucket* FindBucket(const K& key)
    {
        const uint32_t hash = m_Hasher(key);
        const uint32_t stored = hash_set_detail::StoredHash(hash);
        const uint32_t index = hash & m_Mask;
        if (Bucket* answer = FindInGroup<4>(key, stored, index, 0))
            return answer;
        return FindAfterFirstGroup(key, stored, index);
    }

    template<typename K>
    [[gnu::noinline, gnu::cold]] Bucket* FindAfterFirstGroup(const K& key, uint32_t stored, uint32_t index)
    {
        index = uint32_t(index + kProbeStep * GroupOffset(0, 4)) & m_Mask;
        for (uint32_t first = 4;; first += 8)
        {
            if (Bucket* answer = FindInGroup<8>(key, stored, index, first))
                return answer;
            index = uint32_t(index + kProbeStep * GroupOffset(first, 8)) & m_Mask;
        }
    }

    // Same size when deleted buckets used up the budget, twice the size when live ones did.
    void GrowForInsert()
    {
        if (IsShared())
        {
            Rebuild(hash_set_detail::kMinBucketCount);
            return;
        }
        const uint32_t count = bucket_count();
        Rebuild(2ull * m_Size < hash_set_detail::UsableBuckets(count) ? count : count * 2);
    }

    Bucket* AllocateBuckets(uint32_t count)
    {
        Bucket* buckets = static_cast<Bucket*>(
            AllocateWithLabel(size_t(count) * sizeof(Bucket), alignof(Bucket), m_Label, kAllocateOptionNone, VZ_SOURCE_UNIT, __LINE__));
        for (uint32_t i = 0; i < count; ++i)
            buckets[i].hash = hash_set_detail::kEmptyHash;
        return buckets;
    }

    // Moves the live buckets into a new array, reusing their hash words (no key comparisons).
    void Rebuild(uint32_t count)
    {
        Bucket* oldBuckets = m_Buckets;
        Bucket* oldEnd = EndBucket();
        const bool oldShared = IsShared();

        m_Buckets = AllocateBuckets(count);
        m_Mask = (count - 1) * kProbeStep;
        for (Bucket* source = oldBuckets; source != oldEnd; ++source)
        {
            if (source->hash > hash_set_detail::kLastLiveHash)
                continue;
            uint32_t index = source->hash & m_Mask;
            for (uint32_t distance = kProbeStep; BucketAt(index)->hash != hash_set_detail::kEmptyHash; distance += kProbeStep)
                index = (index + distance) & m_Mask;
            Bucket* target = BucketAt(index);
            new (target->storage) T(std::move(source->value()));
            source->value().~T();
            target->hash = source->hash;
        }
        if (!oldShared)
            FreeWithLabel(oldBuckets, m_Label);
        m_FreeBudget = hash_set_detail::UsableBuckets(count) - m_Size;
    }

    void DestroyAll()
    {
        if (IsShared())
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
        {
            for (Bucket* bucket = m_Buckets; bucket != EndBucket(); ++bucket)
                if (bucket->hash <= hash_set_detail::kLastLiveHash)
                    bucket->value().~T();
        }
        FreeWithLabel(m_Buckets, m_Label);
    }

    Bucket* m_Buckets;
    uint32_t m_Mask;
    uint32_t m_Size;
    uint32_t m_FreeBudget;
    MemLabelId m_Label;
    [[no_unique_address]] Hash m_Hasher;
    [[no_unique_address]] Equal m_Equal;
};
