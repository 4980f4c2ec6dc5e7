/*
 * Checks where core::string keeps its characters (inline up to 15, on the heap, or borrowed from
 * another string), which memory label pays for them and what each write does to the buffer. Many
 * tests note data() and a label's allocation count, run an operation, then compare both, so a
 * needless allocation or a lost buffer fails even when the text is right. Texts are compared
 * through c_str(), which also checks the terminator. The file-local helpers supply texts at the
 * inline limit, strings of a chosen length and the allocation count.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>
#include "Runtime/Allocator/BaseAllocator.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/Containers/String.h"

namespace
{
// The shortest length that no longer fits inline; kFifteen below is the longest that does.
const char kSixteen[] = "0123456789abcdef";
const char kFifteen[] = "0123456789abcde";

// The count drops again when a block is freed, so tests compare it with a value taken earlier, not
// with zero.
int Allocations(MemLabelId label)
{
    return GetMemoryManager().GetAllocator(label)->GetNumberOfAllocations();
}

// Sized by one resize before the fill, so the capacity equals n once n is above 15; tests rely on
// that, as with 100 below.
core::string Repeat(char c, size_t n, MemLabelId label = kMemString)
{
    core::string s(label);
    s.resize(n);
    std::fill(s.begin(), s.end(), c);
    return s;
}
}

TEST(EngineString, LayoutIsFortyBytesAndRelocatable)
{
    EXPECT_EQ(sizeof(core::string), 40u);
    EXPECT_EQ(alignof(core::string), 8u);
}

TEST(EngineString, FifteenCharactersInlineSixteenOnTheHeap)
{
    const int before = Allocations(kMemString);
    {
        core::string s(kFifteen);
        EXPECT_TRUE(s.is_inline());
        EXPECT_EQ(s.capacity(), 15u);
        EXPECT_EQ(Allocations(kMemString), before);
    }
    // Destroying an inline string must not free anything either.
    EXPECT_EQ(Allocations(kMemString), before);

    core::string s(kSixteen);
    EXPECT_TRUE(s.owns_heap());
    EXPECT_EQ(s.capacity(), 16u);
    EXPECT_EQ(s.size(), 16u);
    EXPECT_STREQ(s.c_str(), kSixteen);
    EXPECT_EQ(s.get_memory_label(), kMemString);
    EXPECT_EQ(Allocations(kMemString), before + 1);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemString)->Contains(s.data()));
    // Capacity leaves out the terminator: 16 characters take a block of 17 bytes.
    EXPECT_EQ(GetMemoryManager().GetAllocator(kMemString)->GetPtrSize(s.data()), 17u);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(s.data()) % 16, 0u);
}

TEST(EngineString, ConstructorsTakeTheirLabel)
{
    core::string fromChars(kSixteen, kMemTexture);
    // The end of the range is exclusive, so kSixteen + 4 gives four characters.
    core::string fromRange(kSixteen, kSixteen + 4, kMemTexture);
    core::string fromRef(core::string_ref(kSixteen, 5), kMemTexture);
    // Without a label of its own a copy takes the source's; the next line shows an explicit label
    // winning over it.
    core::string copy(fromChars);
    core::string relabelled(fromChars, kMemFile);
    EXPECT_EQ(fromChars.get_memory_label(), kMemTexture);
    EXPECT_STREQ(fromRange.c_str(), "0123");
    EXPECT_EQ(fromRange.get_memory_label(), kMemTexture);
    EXPECT_STREQ(fromRef.c_str(), "01234");
    EXPECT_EQ(copy.get_memory_label(), kMemTexture);
    EXPECT_EQ(relabelled.get_memory_label(), kMemFile);
    EXPECT_STREQ(relabelled.c_str(), kSixteen);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemFile)->Contains(relabelled.data()));
}

TEST(EngineString, AssignmentReusesASufficientHeapBuffer)
{
    core::string s = Repeat('x', 100);
    const char* buffer = s.data();
    const core::string small("abc");
    const core::string big = Repeat('y', 100);
    // Taken once all three strings exist, so only the assignments below can change it. The
    // temporary "def" is inline and adds nothing.
    const int before = Allocations(kMemString);
    s = small;
    // Three characters would fit inline, yet the heap buffer stays, ready for the next long text.
    EXPECT_EQ(s.capacity(), 100u);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.data(), buffer);
    EXPECT_STREQ(s.c_str(), "abc");
    s = big;
    EXPECT_EQ(s.data(), buffer);
    s = core::string("def"); // moving an inline string copies it into the buffer
    EXPECT_EQ(s.data(), buffer);
    s = "ghi";
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(Allocations(kMemString), before);
    // A larger assignment takes a new buffer sized exactly.
    s = Repeat('z', 150);
    EXPECT_EQ(s.capacity(), 150u);
}

TEST(EngineString, SelfAssignmentAndRangesInsideItself)
{
    // Six characters test inline storage, 36 test the heap.
    for (const char* text : {"abcdef", "0123456789abcdefghijklmnopqrstuvwxyz"})
    {
        core::string s(text);
        const size_t half = s.size() / 2;
        s = *&s;
        EXPECT_STREQ(s.c_str(), text);
        // The source lies in the string's own storage and overlaps the destination. "abcdef"
        // becomes "def" here, then "ef" after the assignment from data() + 1.
        s.assign(s.data() + half, s.size() - half);
        EXPECT_EQ(std::string(s.c_str()), std::string(text + half));
        // A count past the end is clamped to the characters that follow the start.
        s.assign(s.data() + 1, 1000);
        EXPECT_EQ(std::string(s.c_str()), std::string(text + half + 1));
        s.assign(s.data(), 2);
        EXPECT_EQ(s.size(), 2u);
    }
}

TEST(EngineString, BorrowedStringsShareUntilTheFirstWrite)
{
    const core::string owner("a borrowed text that lives on the heap");
    const int before = Allocations(kMemString);
    {
        core::string view;
        view.assign_borrowed(owner);
        EXPECT_TRUE(view.is_borrowed());
        EXPECT_EQ(view.data(), owner.data());
        // A borrower reports no spare room, whatever the owner's capacity is.
        EXPECT_EQ(view.capacity(), owner.size());
        // Copying a borrowed string borrows again, so the copy depends on owner staying alive, not
        // on view.
        core::string copy(view);
        EXPECT_TRUE(copy.is_borrowed());
        EXPECT_EQ(copy.data(), owner.data());
        core::string assigned;
        assigned = view;
        EXPECT_EQ(assigned.data(), owner.data());
        EXPECT_EQ(Allocations(kMemString), before);
    }
    // The three borrowers are gone; none of them may free the owner's block.
    EXPECT_EQ(Allocations(kMemString), before);

    // Borrowing an inline buffer works the same way.
    const core::string small("tiny");
    core::string view;
    // Here the borrowed pointer leads into the object small itself, so small must outlive view and
    // stay unchanged.
    view.assign_borrowed(small);
    EXPECT_EQ(view.data(), small.data());
    EXPECT_TRUE(view == "tiny");
}

TEST(EngineString, EveryWriteMakesABorrowedStringOwnItsCharacters)
{
    const std::string original = "borrowed characters, long enough";
    struct Case
    {
        const char* name;
        std::function<void(core::string&)> write;
        const char* expected;
    };
    // Each row makes one kind of write and gives the text expected after it. Calling non-const
    // begin() or end() counts as a write, since the caller can change characters through the
    // iterator, whereas data() leaves a string borrowed.
    const Case cases[] = {
        {"append", [](core::string& s) { s.append("!"); }, "borrowed characters, long enough!"},
        {"append small",
         [](core::string& s) {
             // Cutting to "borro" first makes the result short enough for inline storage.
             s.erase(5);
             s += '!';
         },
         "borro!"},
        {"push_back", [](core::string& s) { s.push_back('!'); }, "borrowed characters, long enough!"},
        {"resize down", [](core::string& s) { s.resize(8); }, "borrowed"},
        {"resize up",
         [](core::string& s) {
             // Growing from 32 to 40 must carry the first 32 characters over; cutting back to 32
             // then gives the original text.
             s.resize(40);
             s[39] = 0;
             s.resize(32);
         },
         "borrowed characters, long enough"},
        {"erase", [](core::string& s) { s.erase(0, 9); }, "characters, long enough"},
        {"replace", [](core::string& s) { s.replace(0, 8, "lent"); }, "lent characters, long enough"},
        {"assign inside", [](core::string& s) { s.assign(s.data() + 9, 10); }, "characters"},
        {"begin", [](core::string& s) { *s.begin() = 'B'; }, "Borrowed characters, long enough"},
        {"end", [](core::string& s) { s.end()[-1] = 'H'; }, "borrowed characters, long enougH"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Owner and view are new for each row, so no write can affect the next row.
        core::string owner(original.c_str());
        core::string view;
        view.assign_borrowed(owner);
        c.write(view);
        EXPECT_FALSE(view.is_borrowed());
        EXPECT_NE(view.data(), owner.data());
        EXPECT_STREQ(view.c_str(), c.expected);
        // The write must leave the lender's characters alone.
        EXPECT_EQ(std::string(owner.c_str()), original);
    }
}

TEST(EngineString, AssigningAnOwnedSourceEndsBorrowing)
{
    core::string owner("a borrowed text that lives on the heap");
    core::string view;
    view.assign_borrowed(owner);
    // A borrower has no buffer of its own to reuse, so five characters go inline.
    view = "short";
    EXPECT_TRUE(view.is_inline());
    view.assign_borrowed(owner);
    view = core::string("another text longer than fifteen");
    EXPECT_TRUE(view.owns_heap());
    EXPECT_STREQ(owner.c_str(), "a borrowed text that lives on the heap");
    // At this point view owns a heap block, which borrowing has to give up.
    view.assign_borrowed(owner);
    // Clearing a borrower falls back to inline storage, unlike clearing a heap string, which keeps
    // its buffer.
    view.clear();
    EXPECT_TRUE(view.is_inline());
    EXPECT_TRUE(view.empty());
}

TEST(EngineString, AppendDoublesTheCapacity)
{
    core::string s(kSixteen);
    // The 16 places are full: 17 are needed, and twice 16 gives 32. The next append needs 17 + 40
    // = 57, so 64 is enough.
    s.push_back('!');
    EXPECT_EQ(s.capacity(), 32u);
    s.append(Repeat('x', 40));
    EXPECT_EQ(s.capacity(), 64u);
    s.append(Repeat('x', 100));
    EXPECT_EQ(s.capacity(), 157u); // twice 64 is not above 157: exactly the need
    core::string small(kFifteen);
    small += 'f';
    // Doubling starts from the inline capacity: 2 x 15 = 30, although only 16 are needed.
    EXPECT_EQ(small.capacity(), 30u);
    // Appending a part of itself survives the move of the buffer.
    core::string self(kSixteen);
    // 16 + 6 = 22 exceeds the capacity of 16, so the source sits in the block being replaced and
    // must be read before that block is freed.
    self.append(self.data() + 10, 6);
    EXPECT_STREQ(self.c_str(), "0123456789abcdefabcdef");
}

TEST(EngineString, EveryLengthIsCopiedWhole)
{
    // Lengths on both sides of each copy width, into inline and heap storage, fresh and reused.
    std::string source;
    // Eighty different characters, '!' to 'p', so a character copied to the wrong place shows up.
    for (int i = 0; i < 80; ++i)
        source.push_back(static_cast<char>('!' + i));
    core::string reused = Repeat('-', 100);
    const char* buffer = reused.data();
    for (size_t n = 0; n <= 70; ++n)
    {
        SCOPED_TRACE(n);
        const std::string expected = source.substr(0, n);
        // The source goes on after n characters, so the string has to write its own terminator.
        const core::string built(source.data(), n);
        EXPECT_EQ(std::string(built.c_str()), expected);
        EXPECT_EQ(built.is_inline(), n <= 15);
        const core::string copy(built);
        EXPECT_EQ(std::string(copy.c_str()), expected);
        // Dashes from the first fill would follow the text if the terminator were not written.
        reused.assign(source.data(), n);
        EXPECT_EQ(std::string(reused.c_str()), expected);
        EXPECT_EQ(reused.data(), buffer);

        // With two characters already there, n = 13 still fits inline (15) and n = 14 needs the
        // heap (16).
        core::string small("ab");
        small.append(source.data(), n);
        EXPECT_EQ(std::string(small.c_str()), "ab" + expected);
        core::string big = Repeat('x', 20);
        // At most 20 + 70 = 90 characters, so no append may grow the buffer.
        big.reserve(100);
        big.append(source.data(), n);
        EXPECT_EQ(std::string(big.c_str()), std::string(20, 'x') + expected);
        EXPECT_EQ(big.capacity(), 100u);
    }
}

TEST(EngineString, AppendingItselfWithinTheCapacity)
{
    for (size_t n : {1u, 3u, 7u, 8u, 15u, 16u, 31u, 32u, 40u})
    {
        SCOPED_TRACE(n);
        std::string expected;
        for (size_t i = 0; i < n; ++i)
            expected.push_back(static_cast<char>('a' + i % 26));
        core::string s(expected.c_str());
        s.reserve(128);
        const char* buffer = s.data();
        // The destination starts on the source's terminator, so the copy must go by the count and
        // not look for the end of the text.
        s.append(s.data(), n);
        EXPECT_EQ(std::string(s.c_str()), expected + expected);
        EXPECT_EQ(s.data(), buffer);
    }
    core::string s("abc");
    s.append(s.data() + 1, 2);
    EXPECT_STREQ(s.c_str(), "abcbc");
    EXPECT_TRUE(s.is_inline());
}

TEST(EngineString, EmptyWritesKeepTheStorage)
{
    core::string s = Repeat('x', 100);
    const char* buffer = s.data();
    // Only the length changes; the block is given back by reserve with a small count or by
    // deallocate, as tested further down.
    s.clear();
    EXPECT_EQ(s.data(), buffer);
    EXPECT_EQ(s.capacity(), 100u);
    EXPECT_STREQ(s.c_str(), "");
    s.append("abc");
    s.resize(0);
    EXPECT_EQ(s.data(), buffer);
    EXPECT_STREQ(s.c_str(), "");

    // Appending nothing to a borrowed string neither writes nor copies it.
    const core::string owner("a borrowed text that lives on the heap");
    core::string view;
    view.assign_borrowed(owner);
    view.append(owner.data(), 0);
    view.append(core::string_ref());
    EXPECT_TRUE(view.is_borrowed());
    EXPECT_EQ(view.data(), owner.data());
}

TEST(EngineString, StorageChangesBetweenInlineAndHeap)
{
    core::string s(kSixteen);
    // Erasing never shrinks the storage: four characters remain in the heap block.
    s.erase(4);
    EXPECT_TRUE(s.owns_heap());
    // Includes the block of s, so before - 1 below means that this block was freed.
    const int before = Allocations(kMemString);
    // A request below the current capacity shrinks: four characters fit inline, so they move there
    // and the block is freed.
    s.reserve(4);
    EXPECT_TRUE(s.is_inline());
    EXPECT_STREQ(s.c_str(), "0123");
    EXPECT_EQ(Allocations(kMemString), before - 1);
    s.reserve(64);
    EXPECT_TRUE(s.owns_heap());
    EXPECT_EQ(s.capacity(), 64u);
    EXPECT_STREQ(s.c_str(), "0123");
    s.deallocate();
    EXPECT_TRUE(s.is_inline());
    EXPECT_TRUE(s.empty());
    EXPECT_STREQ(s.c_str(), "");
    EXPECT_EQ(Allocations(kMemString), before - 1);
}

TEST(EngineString, EraseAndReplace)
{
    core::string s("hello world");
    s.erase(5, core::string::npos);
    EXPECT_STREQ(s.c_str(), "hello");
    // A start beyond the five characters erases nothing, nor does a count of zero.
    s.erase(10, 3);
    s.erase(2, 0);
    EXPECT_STREQ(s.c_str(), "hello");
    s.replace(1, 3, "ipp");
    EXPECT_STREQ(s.c_str(), "hippo");
    // One character gives way to 24, so the tail "ippo" has to move up, giving 28 in all.
    s.replace(0, 1, "a long replacement for h");
    EXPECT_STREQ(s.c_str(), "a long replacement for hippo");
    // The count of 100 is cut at the end of the string, leaving "a " before the "x".
    s.replace(2, 100, "x");
    EXPECT_STREQ(s.c_str(), "a x");
    s.insert(0, ">");
    EXPECT_STREQ(s.c_str(), ">a x");
}

TEST(EngineString, ReplaceWithItsOwnCharacters)
{
    for (size_t length : {20u, 3000u})
    {
        core::string s = Repeat('a', length);
        s[0] = 'b';
        // Any temporary block used for the overlapping source must be freed again by the time
        // replace returns.
        const int before = Allocations(kMemTempAlloc);
        // Doubling the string from its own characters: the source moves while the tail is moved.
        s.replace(0, 0, s.data(), s.size());
        // The 'b' marks the start of each copy, at 0 and at length; an 'a' at 1 shows the copy
        // went in whole.
        EXPECT_EQ(s.size(), 2 * length);
        EXPECT_EQ(s[0], 'b');
        EXPECT_EQ(s[length], 'b');
        EXPECT_EQ(s[1], 'a');
        EXPECT_EQ(Allocations(kMemTempAlloc), before);
    }
}

TEST(EngineString, FindEdgeCases)
{
    const core::string s("abcabc");
    const size_t npos = core::string::npos;
    struct Row
    {
        const char* what;
        size_t pos;
        size_t expectedFind;
        size_t expectedRfind;
    };
    // find looks at or after pos, rfind for a match starting at or before it. For "bc" at 2, find
    // gives 4 and rfind 1. With npos, find has nothing left to search while rfind covers the whole
    // string, and an empty text is then found at the size, 6.
    const Row rows[] = {
        {"bc", 0, 1, npos},
        {"bc", 2, 4, 1},
        {"bc", npos, npos, 4},
        {"", 3, 3, 3},
        {"", npos, npos, 6},
        {"abcabcd", 0, npos, npos},
        {"c", 5, 5, 5},
        {"c", 6, npos, 5},
        {"x", 0, npos, npos},
    };
    for (const Row& r : rows)
    {
        SCOPED_TRACE(std::string(r.what) + " at " + std::to_string(r.pos));
        EXPECT_EQ(s.find(r.what, r.pos), r.expectedFind);
        EXPECT_EQ(s.rfind(r.what, r.pos), r.expectedRfind);
    }
    EXPECT_EQ(s.find("", 7), npos);
    EXPECT_EQ(core::string().find(""), 0u);
    EXPECT_EQ(core::string().rfind(""), 0u);
    EXPECT_EQ(core::string().find_last_of("a"), npos);
    EXPECT_EQ(s.find_last_of(""), npos);
    EXPECT_EQ(s.find_last_of("ab"), 4u);
    // The position itself is included: s[3] is 'a', hence 3.
    EXPECT_EQ(s.find_last_of("ab", 3), 3u);
    EXPECT_EQ(s.find_last_of("xy"), npos);
    EXPECT_EQ(s.find_first_of("cx"), 2u);
    EXPECT_EQ(s.find('c', 3), 5u);
    EXPECT_EQ(s.rfind('a'), 3u);
}

TEST(EngineString, ComparisonIsUnsignedBytewise)
{
    EXPECT_TRUE(core::string("abc") < core::string("abd"));
    EXPECT_TRUE(core::string("ab") < core::string("abc"));
    EXPECT_FALSE(core::string("abc") < core::string("ab"));
    // 0xC3 is 195 as an unsigned byte but negative as a signed char, which would reverse the
    // order.
    EXPECT_TRUE(core::string("A") < core::string("\xC3"));
    EXPECT_FALSE(core::string("\xC3") < core::string("A"));
    EXPECT_TRUE(core::string("abc") == core::string("abc"));
    EXPECT_TRUE(core::string("abc") == "abc");
    EXPECT_FALSE(core::string("abc") == "ab");
    EXPECT_FALSE(core::string("abc") == "abcd");
    EXPECT_TRUE("abc" != core::string("abd"));
    const char embedded[] = {'a', 0, 'b'};
    // The length counts, not the first zero byte: three characters differ from "a" even though
    // strcmp would call them equal.
    EXPECT_FALSE(core::string(embedded, 3) == "a");
}

TEST(EngineString, ConcatenationTakesTheStringOperandsLabel)
{
    const core::string left("0123456789", kMemTexture);
    const core::string right("abcdefghij", kMemFile);
    const core::string both = left + right;
    EXPECT_STREQ(both.c_str(), "0123456789abcdefghij");
    EXPECT_EQ(both.get_memory_label(), kMemTexture);
    EXPECT_TRUE(both.owns_heap());
    // The result is sized once for 10 + 10 characters, without the doubling that append uses.
    EXPECT_EQ(both.capacity(), 20u);
    const core::string withChars = left + "abcdefghij";
    EXPECT_EQ(withChars.get_memory_label(), kMemTexture);
    EXPECT_EQ(withChars.capacity(), 20u);
    // The left operand is a plain array without a label, so the right one decides.
    const core::string charsFirst = "abcdefghij" + right;
    EXPECT_STREQ(charsFirst.c_str(), "abcdefghijabcdefghij");
    EXPECT_EQ(charsFirst.get_memory_label(), kMemFile);
    EXPECT_TRUE((left + "").is_inline());
    const core::string withView = left + core::string_ref("abcdefghijk", 3);
    EXPECT_STREQ(withView.c_str(), "0123456789abc");
    EXPECT_EQ(withView.get_memory_label(), kMemTexture);
}

TEST(EngineString, MoveTakesTheBufferWhenLabelsAgree)
{
    core::string source(kSixteen, kMemTexture);
    const char* buffer = source.data();
    core::string moved(std::move(source));
    EXPECT_EQ(moved.data(), buffer);
    EXPECT_EQ(moved.get_memory_label(), kMemTexture);
    EXPECT_TRUE(source.empty());

    core::string sameLabel(kMemTexture);
    sameLabel = std::move(moved);
    EXPECT_EQ(sameLabel.data(), buffer);
    // A block must go back to the allocator of its own label, so with different labels the
    // characters are copied and the target keeps kMemFile.
    core::string otherLabel(kMemFile);
    otherLabel = std::move(sameLabel);
    EXPECT_NE(otherLabel.data(), buffer);
    EXPECT_STREQ(otherLabel.c_str(), kSixteen);
    EXPECT_EQ(otherLabel.get_memory_label(), kMemFile);
    EXPECT_TRUE(GetMemoryManager().GetAllocator(kMemFile)->Contains(otherLabel.data()));
}

TEST(EngineString, SwapExchangesLabelsWithTheBuffers)
{
    core::string a(kSixteen, kMemTexture);
    core::string b("small", kMemFile);
    // One side is on the heap and the other inline, so swap has to handle mixed storage. Unlike
    // assignment, it moves the labels too.
    a.swap(b);
    EXPECT_STREQ(a.c_str(), "small");
    EXPECT_EQ(a.get_memory_label(), kMemFile);
    EXPECT_STREQ(b.c_str(), kSixteen);
    EXPECT_EQ(b.get_memory_label(), kMemTexture);
}

TEST(EngineString, WorksInStandardContainers)
{
    std::vector<core::string> strings;
    // 7919 % 50 is 19, which shares no factor with 50, so the numbers 1000 to 1049 each occur
    // once, out of order. Odd i adds a tail, mixing 21-character heap strings with 4-character
    // inline ones while the vector grows.
    for (int i = 0; i < 50; ++i)
        strings.push_back(core::string(std::to_string(1000 + i * 7919 % 50).append(i % 2 ? " with a long tail" : "").c_str()));
    std::vector<core::string> sorted = strings;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    std::map<core::string, int> map;
    for (size_t i = 0; i < strings.size(); ++i)
        map[strings[i]] = static_cast<int>(i);
    // Equal sizes show that no two different strings were taken for the same key.
    EXPECT_EQ(map.size(), strings.size());
    EXPECT_EQ(map[strings[17]], 17);
    EXPECT_STREQ(map.begin()->first.c_str(), sorted.front().c_str());
}

TEST(EngineString, SubstrAndCompare)
{
    const core::string s("hello world", kMemFile);
    const core::string world = s.substr(6);
    EXPECT_STREQ(world.c_str(), "world");
    EXPECT_EQ(world.get_memory_label(), kMemFile);
    EXPECT_STREQ(s.substr(4, 3).c_str(), "o w");
    // A start past the 11 characters gives an empty string.
    EXPECT_TRUE(s.substr(20).empty());
    // Where one text is the start of the other, the longer one is greater.
    EXPECT_GT(s.compare("hello"), 0);
    EXPECT_EQ(s.compare("hello world"), 0);
    EXPECT_LT(s.compare("hello xorld"), 0);
}
