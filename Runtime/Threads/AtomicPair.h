#pragma once
// A pointer and a 64-bit tag read and written as one 128-bit unit (cmpxchg16b; the build passes
// -mcx16, so the __sync builtins compile to the instruction itself, not to a library lock).
// Every write that changes the tag, and every load that must not tear, is a compare-and-swap with
// a full barrier; the pointer alone may be changed by a 64-bit one (or, by its only writer, a
// store) where the tag is to stay. The tag is what makes recycled nodes safe: a stale (pointer,
// tag) never matches.
//
// Updates start from a peek, the two halves read by plain loads, and loop on the pair each failed
// swap hands back: the pair is never read by a swap of its own (about as dear as the update),
// and a peek that caught the halves at different moments only costs one failed swap.
#include <cstdint>
#include "Runtime/Threads/CacheLine.h"

class alignas(16) AtomicPointerTagPair
{
public:
    constexpr AtomicPointerTagPair() = default;
    AtomicPointerTagPair(const AtomicPointerTagPair&) = delete;
    AtomicPointerTagPair& operator=(const AtomicPointerTagPair&) = delete;

    void Clear() { Store(nullptr, 0); }

    // The pair as one atomic read; the pointer is returned, the tag written to tag.
    void* Load(uint64_t& tag) const
    {
        const Value value = LoadValue();
        tag = TagOf(value);
        return PointerOf(value);
    }
    uint64_t LoadTag() const { return TagOf(LoadValue()); }
    // The tag half alone by a plain 64-bit read (acquire), which leaves the line shared: for
    // polling a pair that other threads update. A value the tag had; act on it through the pair.
    uint64_t PeekTag() const
    {
        static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the tag is the upper half");
        return __atomic_load_n(reinterpret_cast<const uint64_t*>(&m_Value) + 1, __ATOMIC_ACQUIRE);
    }
    void* LoadPointer() const { return PointerOf(LoadValue()); }
    // Both halves by plain reads, the tag first: a value to start a compare-and-swap loop from.
    // Each half is a value it had, but the two may come from different updates.
    void* Peek(uint64_t& tag) const
    {
        tag = PeekTag();
        return __atomic_load_n(reinterpret_cast<void* const*>(&m_Value), __ATOMIC_ACQUIRE);
    }
    void* PeekPointer() const { return __atomic_load_n(reinterpret_cast<void* const*>(&m_Value), __ATOMIC_ACQUIRE); }
    // Peek for an update that follows: the line is asked for owned first, so that a pair another
    // processor wrote last comes over once, not shared and then again for the swap.
    void* PeekForUpdate(uint64_t& tag) const
    {
        PrefetchForWrite(&m_Value);
        return Peek(tag);
    }

    void Store(void* pointer, uint64_t tag)
    {
        const Value desired = Pack(pointer, tag);
        Value expected = PeekValueForUpdate();
        while (!CompareAndSwapValue(expected, desired))
        {
        }
    }

    // Replaces the pointer by a plain store, keeping the tag: for a pair that no other thread can
    // change, as every swap another thread may still try carries an older tag and fails (a record
    // just taken from a free list). Readers see the old pointer or the new one, with the same tag.
    void StoreOwnedPointer(void* pointer) { __atomic_store_n(reinterpret_cast<void**>(&m_Value), pointer, __ATOMIC_RELAXED); }

    // Replaces (expectedPointer, expectedTag) by (pointer, tag); false when the pair differs.
    bool CompareAndSwap(void* expectedPointer, uint64_t expectedTag, void* pointer, uint64_t tag)
    {
        return __sync_bool_compare_and_swap(&m_Value, Pack(expectedPointer, expectedTag), Pack(pointer, tag));
    }
    // The same; when the pair differs, the pair found is written to expectedPointer, expectedTag.
    bool CompareAndSwapObserved(void*& expectedPointer, uint64_t& expectedTag, void* pointer, uint64_t tag)
    {
        Value expected = Pack(expectedPointer, expectedTag);
        if (CompareAndSwapValue(expected, Pack(pointer, tag)))
            return true;
        expectedPointer = PointerOf(expected);
        expectedTag = TagOf(expected);
        return false;
    }

    // Replaces the pointer alone when it is expectedPointer, whatever the tag, by a 64-bit
    // compare-and-swap (cheaper than the pair's); when it differs, the pointer found is written to
    // expectedPointer. Only for pairs whose tag need not change with this update.
    bool CompareAndSwapPointerObserved(void*& expectedPointer, void* pointer)
    {
        return __atomic_compare_exchange_n(reinterpret_cast<void**>(&m_Value), &expectedPointer, pointer, false, __ATOMIC_RELEASE, __ATOMIC_RELAXED);
    }

    // While the tag is expectedTag: writes the current pointer to *current and tries to replace it
    // by pointer, keeping the tag. True on success, false as soon as the tag differs. Passing the
    // link field of the node being prepended as current makes this a prepend to a tagged list.
    template<typename T>
    bool ExchangePointerIfTag(T* pointer, uint64_t expectedTag, T** current)
    {
        // The peeked tag alone is a value the tag had, so a different one is an answer.
        Value value = PeekValueForUpdate();
        for (;;)
        {
            if (TagOf(value) != expectedTag)
                return false;
            __atomic_store_n(current, static_cast<T*>(PointerOf(value)), __ATOMIC_RELAXED);
            if (CompareAndSwapValue(value, Pack(pointer, expectedTag)))
                return true;
        }
    }

    // Sets (null, tag) and returns the old pointer.
    void* TakeAndRetag(uint64_t tag)
    {
        const Value desired = Pack(nullptr, tag);
        Value value = PeekValueForUpdate();
        while (!CompareAndSwapValue(value, desired))
        {
        }
        return PointerOf(value);
    }

    // When the pair is (expectedPointer, expectedTag): sets (null, expectedTag + 1) and returns the
    // old pointer. Otherwise null, and nothing is written.
    void* ReleaseIfEqual(void* expectedPointer, uint64_t expectedTag)
    {
        return CompareAndSwap(expectedPointer, expectedTag, nullptr, expectedTag + 1) ? expectedPointer : nullptr;
    }

private:
    typedef unsigned __int128 Value;

    static Value Pack(void* pointer, uint64_t tag) { return (Value)(uintptr_t)pointer | ((Value)tag << 64); }
    static void* PointerOf(Value value) { return (void*)(uintptr_t)(uint64_t)value; }
    static uint64_t TagOf(Value value) { return (uint64_t)(value >> 64); }

    // A compare-and-swap of 0 with 0 reads the pair atomically (and writes back what was there).
    Value LoadValue() const { return __sync_val_compare_and_swap(const_cast<Value*>(&m_Value), (Value)0, (Value)0); }
    Value PeekValueForUpdate() const
    {
        uint64_t tag;
        void* pointer = PeekForUpdate(tag);
        return Pack(pointer, tag);
    }
    // On failure expected becomes the pair found.
    bool CompareAndSwapValue(Value& expected, Value desired)
    {
        const Value found = __sync_val_compare_and_swap(&m_Value, expected, desired);
        if (found == expected)
            return true;
        expected = found;
        return false;
    }

    Value m_Value = 0;
};
