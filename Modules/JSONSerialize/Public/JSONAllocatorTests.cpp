#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>
#include "Modules/JSONSerialize/Public/JSONRead.h"

namespace
{
struct Entry
{
    int32_t v = -1;
    core::string s;
    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v, "v");
        transfer.Transfer(s, "s");
    }
};

bool Aligned(const void* pointer)
{
    return reinterpret_cast<uintptr_t>(pointer) % 16 == 0;
}
}

TEST(JSONArena, PiecesKeepTheirBytesWhereverTheyGrow)
{
    JSONArena arena;
    EXPECT_EQ(nullptr, arena.Malloc(0));
    char* first = static_cast<char*>(arena.Malloc(10));
    ASSERT_NE(nullptr, first);
    std::memcpy(first, "0123456789", 10);
    // The last piece grows where it lies; a smaller size keeps it.
    EXPECT_EQ(first, arena.Realloc(first, 10, 100));
    EXPECT_EQ(first, arena.Realloc(first, 100, 50));
    char* second = static_cast<char*>(arena.Malloc(16));
    ASSERT_NE(nullptr, second);
    std::memset(second, 'x', 16);
    // An earlier piece moves, its bytes with it, and leaves the later one alone.
    char* moved = static_cast<char*>(arena.Realloc(first, 100, 200));
    ASSERT_NE(nullptr, moved);
    EXPECT_NE(first, moved);
    EXPECT_EQ(0, std::memcmp(moved, "0123456789", 10));
    EXPECT_EQ(std::string(16, 'x'), std::string(second, 16));
    // A piece larger than any block, and pieces after it.
    char* large = static_cast<char*>(arena.Malloc(3 * 1024 * 1024));
    ASSERT_NE(nullptr, large);
    large[0] = 1;
    large[3 * 1024 * 1024 - 1] = 2;
    char* after = static_cast<char*>(arena.Realloc(nullptr, 0, 24));
    ASSERT_NE(nullptr, after);
    for (const void* piece : {(const void*)first, (const void*)second, (const void*)moved, (const void*)large, (const void*)after})
        EXPECT_TRUE(Aligned(piece));
    EXPECT_EQ(nullptr, arena.Realloc(after, 24, 0));
    EXPECT_EQ(std::string(16, 'x'), std::string(second, 16));
}

// A document far larger than the arena's first blocks reads back every value.
TEST(JSONArena, LargeDocumentsReadEveryValue)
{
    std::string text = "{\"values\":[";
    for (int i = 0; i < 20000; ++i)
        text += (i == 0 ? "" : ",") + std::string("{\"v\":") + std::to_string(i) + ",\"s\":\"text " + std::to_string(i) + "\"}";
    text += "]}";
    std::vector<Entry> values;
    JSONRead reader(text.c_str(), 0);
    reader.Transfer(values, "values");
    ASSERT_EQ(20000u, values.size());
    for (int i = 0; i < 20000; ++i)
    {
        ASSERT_EQ(i, values[i].v);
        ASSERT_EQ(core::string(("text " + std::to_string(i)).c_str()), values[i].s);
    }
}
