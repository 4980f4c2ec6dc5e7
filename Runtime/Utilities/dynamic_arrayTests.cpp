/*
 * Checks the array's contents together with its memory behaviour: exact capacities, which
 * allocator holds a buffer, and how many allocations remain. The allocation tests read a count,
 * work in an inner scope so that destructors run, then compare the count again. Capacities are
 * compared exactly, so a change to the growth policy shows up here even when the elements stay
 * correct.
 */
#include <gtest/gtest.h>
#include <cstdint>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace
{
BaseAllocator& AllocatorOf(MemLabelId label)
{
    return *GetMemoryManager().GetAllocator(label);
}

// Copies into a std::vector because the array defines no operator== for the expectations to use.
template<typename TArray>
std::vector<typename TArray::value_type> Elements(const TArray& array)
{
    return std::vector<typename TArray::value_type>(array.begin(), array.end());
}
}

TEST(DynamicArray, PushBackGrowsOneTwoFourEight)
{
    dynamic_array<int> array;
    EXPECT_EQ(array.get_memory_label(), kMemDynamicArray);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    std::vector<size_t> capacities;
    for (int i = 0; i < 8; ++i)
    {
        // A push reallocates only when the array is full, so the pushes that find sizes 0, 1, 2
        // and 4 grow it and the others keep the capacity.
        array.push_back(i);
        capacities.push_back(array.capacity());
    }
    EXPECT_EQ(capacities, (std::vector<size_t>{1, 2, 4, 4, 8, 8, 8, 8}));
    EXPECT_EQ(Elements(array), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_TRUE(AllocatorOf(kMemDynamicArray).Contains(array.data()));
}

TEST(DynamicArray, ExternalStorageIsCopiedOnGrowthAndNeverFreed)
{
    int external[10];
    for (int i = 0; i < 10; ++i)
        external[i] = i * 3;
    // The allocator is shared with other code, so the test compares against a starting count
    // instead of expecting zero.
    const int before = AllocatorOf(kMemDynamicArray).GetNumberOfAllocations();
    {
        dynamic_array<int> array;
        array.assign_external(external, external + 10);
        EXPECT_EQ(array.size(), 10u);
        EXPECT_EQ(array.capacity(), 10u);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.data(), external);
        // The external capacity equals its size, so this first append already has to grow:
        // capacity 10 doubles to 20 and the ten elements are copied into an owned buffer.
        array.push_back(30);
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(array.capacity(), 20u);
        EXPECT_NE(array.data(), external);
        EXPECT_EQ(array.size(), 11u);
        EXPECT_EQ(array[9], 27);
        EXPECT_EQ(array[10], 30);
        // Exactly one new allocation, the owned buffer; attaching the external memory allocated
        // nothing.
        EXPECT_EQ(AllocatorOf(kMemDynamicArray).GetNumberOfAllocations(), before + 1);
    }
    EXPECT_EQ(AllocatorOf(kMemDynamicArray).GetNumberOfAllocations(), before);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(external[i], i * 3);

    // Clearing, releasing and destroying an external array leave the memory alone.
    {
        dynamic_array<int> array;
        array.AssignExternal(external, external + 10);
        // Only the size drops to zero; the array still refers to the external memory until the
        // next call replaces it.
        array.clear();
        EXPECT_EQ(array.size(), 0u);
        array.AssignExternal(external, external + 10);
        array.free_storage();
        EXPECT_EQ(array.data(), nullptr);
        EXPECT_EQ(array.capacity(), 0u);
        // Left attached on purpose, so the destructor at the end of the scope meets an external
        // array.
        array.AssignExternal(external, external + 10);
    }
    EXPECT_EQ(AllocatorOf(kMemDynamicArray).GetNumberOfAllocations(), before);
    EXPECT_EQ(external[0], 0);
}

TEST(DynamicArray, AmortizedAndExactResize)
{
    dynamic_array<int> amortized;
    amortized.reserve(4);
    EXPECT_EQ(amortized.capacity(), 4u);
    // 5 is below twice the capacity of 4, so the doubled value 8 wins.
    amortized.resize_uninitialized(5);
    EXPECT_EQ(amortized.capacity(), 8u);

    dynamic_array<int> exact;
    exact.reserve(4);
    exact.resize_uninitialized(5, true);
    EXPECT_EQ(exact.capacity(), 5u);
    // Shrinking changes only the size; the capacity of 5 is kept.
    exact.resize_uninitialized(3);
    EXPECT_EQ(exact.capacity(), 5u);
    EXPECT_EQ(exact.size(), 3u);

    // An amortized request of at least twice the capacity is taken as is.
    dynamic_array<int> large;
    large.reserve(4);
    // 9 reaches the doubled capacity of 8 and is used unchanged; the new ints are zeroed.
    large.resize_initialized(9);
    EXPECT_EQ(large.capacity(), 9u);
    EXPECT_EQ(Elements(large), std::vector<int>(9, 0));
    // The fill value goes only to the added indices 9 to 11, so index 8 keeps its zero.
    large.resize_initialized(12, 7, true);
    EXPECT_EQ(large.capacity(), 12u);
    EXPECT_EQ(large[8], 0);
    EXPECT_EQ(large[11], 7);
}

TEST(DynamicArray, SwapExchangesLabelsAndEachBufferStaysWithItsAllocator)
{
    BaseAllocator& gfx = AllocatorOf(kMemVertexData);
    BaseAllocator& objects = AllocatorOf(kMemBaseObject);
    // If both labels shared one allocator, the Contains checks below would prove nothing about
    // where a buffer lives.
    ASSERT_NE(&gfx, &objects);
    const int gfxBefore = gfx.GetNumberOfAllocations();
    const int objectsBefore = objects.GetNumberOfAllocations();
    {
        dynamic_array<float> vertices(kMemVertexData);
        dynamic_array<float> others(kMemBaseObject);
        vertices.resize_initialized(16);
        others.resize_initialized(3);
        const float* vertexBuffer = vertices.data();
        // Pointers and labels change places while the buffers stay put, so others now holds the 16
        // floats and the vertex label.
        vertices.swap(others);
        EXPECT_EQ(others.data(), vertexBuffer);
        EXPECT_EQ(others.get_memory_label(), kMemVertexData);
        EXPECT_EQ(vertices.get_memory_label(), kMemBaseObject);
        // Growth after the swap reallocates within the allocator the buffer came from.
        others.resize_initialized(64);
        vertices.resize_initialized(64);
        EXPECT_TRUE(gfx.Contains(others.data()));
        EXPECT_TRUE(objects.Contains(vertices.data()));
    }
    // Had a buffer been released under the wrong label, the two counts would not both return to
    // their starting values.
    EXPECT_EQ(gfx.GetNumberOfAllocations(), gfxBefore);
    EXPECT_EQ(objects.GetNumberOfAllocations(), objectsBefore);
}

TEST(DynamicArray, CopyReservesExactlyTheSize)
{
    dynamic_array<int> source(kMemVertexData);
    source.reserve(100);
    source.push_back(1);
    source.push_back(2);
    source.push_back(3);
    // The copy reserves for the 3 elements, not for the source's capacity of 100, and adopts the
    // source's label.
    const dynamic_array<int> copy(source);
    EXPECT_EQ(copy.capacity(), 3u);
    EXPECT_EQ(copy.get_memory_label(), kMemVertexData);
    EXPECT_EQ(Elements(copy), (std::vector<int>{1, 2, 3}));
    dynamic_array<int> assigned(kMemFile);
    // Unlike copy construction, assignment keeps the destination's own label and copies only the
    // elements.
    assigned = source;
    EXPECT_EQ(assigned.get_memory_label(), kMemFile);
    EXPECT_EQ(Elements(assigned), Elements(source));
}

TEST(DynamicArray, InsertAndErase)
{
    dynamic_array<int> array = {1, 2, 3};
    // The tail 2, 3 moves up by two places, then both copies of 9 are built in the gap.
    array.insert(array.begin() + 1, 2, 9);
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 9, 9, 2, 3}));
    EXPECT_EQ(array.capacity(), 5u); // copies of a value reserve exactly
    const int range[] = {7, 8};
    // 7 elements are needed and the capacity is 5, so the doubled value 10 is taken.
    array.insert(array.end(), range, range + 2);
    EXPECT_EQ(array.capacity(), 10u); // a range reserves amortized
    EXPECT_EQ(Elements(array), (std::vector<int>{1, 9, 9, 2, 3, 7, 8}));
    // The range is copied aside first. Opening the gap shifts the elements by two, after which
    // positions 5 and 6 would hold 2 and 3 instead of 7 and 8.
    array.insert(array.begin(), array.begin() + 5, array.end()); // a range inside the array
    EXPECT_EQ(Elements(array), (std::vector<int>{7, 8, 1, 9, 9, 2, 3, 7, 8}));
    // The value is an element of the array too. No growth is needed, but the shift by one would
    // put 8 at index 2, so the insert works from a copy of the 1.
    array.insert(array.begin(), 1, array[2]);
    EXPECT_EQ(array[0], 1);
    // Removes 1, 7, 8, 1 and leaves 9, 9, 2, 3, 7, 8; the next erase drops the second 9.
    array.erase(array.begin(), array.begin() + 4);
    array.erase(array.begin() + 1);
    EXPECT_EQ(Elements(array), (std::vector<int>{9, 2, 3, 7, 8}));
    array.pop_back();
    EXPECT_EQ(array.back(), 7);
    EXPECT_EQ(array.front(), 9);
    // An empty range of an array without storage moves nothing (no null pointer reaches memmove).
    dynamic_array<int> empty;
    empty.erase(empty.begin(), empty.end());
    empty.insert(empty.end(), range, range);
    EXPECT_TRUE(empty.empty());
}

TEST(DynamicArray, PushBackOfOwnElementDuringGrowth)
{
    dynamic_array<core::string> strings;
    strings.push_back(core::string("an element longer than fifteen"));
    // The argument refers into the buffer being replaced. Growth happens at sizes 1, 2 and 4, and
    // the new value is built before the buffer moves, so the reference is still valid when it is
    // read.
    for (int i = 0; i < 5; ++i)
        strings.push_back(strings[0]);
    for (const core::string& s : strings)
        EXPECT_STREQ(s.c_str(), "an element longer than fifteen");
}

TEST(DynamicArray, ElementsWithDestructorsAreConstructedAndDestroyed)
{
    const int before = AllocatorOf(kMemString).GetNumberOfAllocations();
    {
        dynamic_array<core::string> strings;
        for (int i = 0; i < 20; ++i)
            strings.emplace_back(core::string("a string on the heap, number ").append(std::to_string(i).c_str()));
        dynamic_array<core::string> copy(strings);
        copy.erase(copy.begin() + 2, copy.begin() + 5);
        // The source element belongs to another array, so no temporary is needed. The copy now
        // starts with numbers 19, 19, 0, 1, 5, because 2 to 4 were erased.
        copy.insert(copy.begin(), 2, strings[19]);
        // Shrinks from 19 to 10 elements, which destroys nine strings but keeps the buffer.
        copy.resize_initialized(10);
        EXPECT_STREQ(copy[0].c_str(), "a string on the heap, number 19");
        EXPECT_STREQ(copy[2].c_str(), "a string on the heap, number 0");
        EXPECT_STREQ(copy[4].c_str(), "a string on the heap, number 5");
        // The two added strings are default-constructed, hence empty, rather than left over from
        // the destroyed ones.
        copy.resize_initialized(12);
        EXPECT_TRUE(copy[11].empty());
        // The 20 old strings are destroyed before the 12 copies are built in the same buffer.
        strings = copy;
        EXPECT_EQ(strings.size(), 12u);

        dynamic_array<dynamic_array<int>> nested;
        nested.resize_initialized(3);
        nested[1].push_back(5);
        dynamic_array<dynamic_array<int>> nestedCopy(nested);
        EXPECT_EQ(nestedCopy[1][0], 5);
        // Inner arrays are copied through their copy constructor. A byte copy would leave two
        // owners freeing one buffer.
        EXPECT_NE(nestedCopy[1].data(), nested[1].data());
    }
    EXPECT_EQ(AllocatorOf(kMemString).GetNumberOfAllocations(), before);
}

TEST(DynamicArray, MoveShrinkAndRelabel)
{
    dynamic_array<int> source(kMemVertexData);
    // The int 4 matches const T& better than the bool parameter, so this fills with fours instead
    // of asking for an exact resize.
    source.resize_initialized(10, 4);
    const int* buffer = source.data();
    // The new array starts empty under the source's label and swaps, which leaves the source empty
    // and usable.
    dynamic_array<int> moved(std::move(source));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_EQ(moved.get_memory_label(), kMemVertexData);
    EXPECT_TRUE(source.empty());

    dynamic_array<int> other(kMemFile);
    // The labels differ, so the buffer cannot be adopted: the elements move into memory under
    // kMemFile and the old buffer is released.
    other = std::move(moved);
    EXPECT_EQ(other.get_memory_label(), kMemFile);
    EXPECT_EQ(Elements(other), std::vector<int>(10, 4));
    EXPECT_TRUE(AllocatorOf(kMemFile).Contains(other.data()));

    other.reserve(40);
    other.shrink_to_fit();
    EXPECT_EQ(other.capacity(), 10u);
    // The ten elements are copied to a buffer under the new label before the old one is freed.
    other.set_memory_label(kMemBaseObject);
    EXPECT_EQ(other.get_memory_label(), kMemBaseObject);
    EXPECT_TRUE(AllocatorOf(kMemBaseObject).Contains(other.data()));
    EXPECT_EQ(Elements(other), std::vector<int>(10, 4));
    other.free_storage();
    EXPECT_EQ(other.capacity(), 0u);
    EXPECT_EQ(other.data(), nullptr);
}

TEST(DynamicArray, AlignedInstantiations)
{
    dynamic_array<uint8_t, 32> bytes;
    // A byte needs no alignment of its own, so the 32 can come only from the template argument.
    // This allocation goes through the resize path.
    bytes.resize_initialized(3);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes.data()) % 32, 0u);
    dynamic_array<float, 16> floats;
    // The append takes the growth path, which has to pass the alignment on as well.
    floats.push_back(1.0f);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(floats.data()) % 16, 0u);
}
