/*
 * Checks how shader property names become 32-bit identifiers and how identifiers give their names
 * back. Some tests go through FastPropertyName, whose names share one table, so they avoid fixed
 * numbers for regular names. The others start a ShaderPropertyNameTable of their own, where
 * numbering begins afresh and exact values can be expected. Starting a table also answers the
 * requests that waited in its start-up queue.
 */
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Utilities/Crc32.h"

TEST(FastPropertyName, IdentifiersOfEmptyBuiltinAndRegularNames)
{
    struct Case
    {
        const char* name;
        uint32_t id;
    };
    // The top two bits tell the kind of built-in and the low bits its place in that kind's table:
    // 0x40000044 is entry 0x44 (68) of the vector table. The empty name is 0, and all bits set is
    // -1 in the signed index.
    const Case cases[] = {
        {"", 0},
        {"vuzad_SHAr", 0x40000044u},
        {"vuzad_LightColor", 0x40000000u},
        {"vuzad_MatrixVP", 0x80000003u},
        {"_World2Shadow1", 0x80000007u},
        {"white", 0xC0000000u},
        {"vuzad_ProbeVolumeSH", 0xC0000019u},
        {"<noninit>", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.id, uint32_t(FastPropertyName(c.name).index)) << c.name;

    const FastPropertyName objectToWorld("vuzad_ObjectToWorld");
    EXPECT_TRUE(objectToWorld.IsRegular());
    // Only the sign is checked, since the number depends on how many names were interned before
    // this test ran.
    EXPECT_GT(objectToWorld.index, 0);
    EXPECT_EQ(objectToWorld, FastPropertyName("vuzad_ObjectToWorld"));
    EXPECT_STREQ("vuzad_ObjectToWorld", objectToWorld.GetName());
}

TEST(FastPropertyName, NamesOfIdentifiers)
{
    struct Case
    {
        uint32_t id;
        const char* name;
    };
    const Case cases[] = {
        {0xFFFFFFFFu, "<noninit>"},
        {0x40000044u, "vuzad_SHAr"},
        {0x40000079u, "<noninit>"}, // one past the vector table
        {0x80000007u, "vuzad_WorldToShadow1"},
        {0x80000015u, "<noninit>"},
        {0xC0000004u, "grey"},
        {0xC000001Au, "<noninit>"},
        {0x3FFFFFFEu, "<noninit>"}, // a regular identifier never handed out
        {0u, ""},
    };
    for (const Case& c : cases)
    {
        FastPropertyName name;
        // Set directly, with no interning, so GetName also meets identifiers that were given to no
        // name.
        name.index = int32_t(c.id);
        EXPECT_STREQ(c.name, name.GetName()) << std::hex << c.id;
    }
    // An alias is named by its table's primary name.
    EXPECT_STREQ("vuzad_WorldToShadow1", FastPropertyName("_World2Shadow1").GetName());
}

TEST(FastPropertyName, BuiltinsAndNoninitLeaveTheRegularCounterAlone)
{
    ShaderPropertyNameTable table;
    table.Start(PropertyNameStartupQueue{});
    ASSERT_EQ(1, table.GetNextRegularIndex());
    EXPECT_EQ(int32_t(0x40000044u), table.Intern("vuzad_SHAr"));
    EXPECT_EQ(int32_t(0xC0000000u), table.Intern("white"));
    EXPECT_EQ(-1, table.Intern("<noninit>"));
    EXPECT_EQ(1, table.GetNextRegularIndex());
    EXPECT_EQ(1u, table.GetRegularNameCount());
    EXPECT_EQ(1, table.Intern("_MainTex"));
    // Asking again returns the same number and leaves the counter alone, so _Color gets 2 and the
    // counter ends at 3.
    EXPECT_EQ(1, table.Intern("_MainTex"));
    EXPECT_EQ(2, table.Intern("_Color"));
    EXPECT_EQ(3, table.GetNextRegularIndex());
    EXPECT_STREQ("_Color", table.GetName(2));
    EXPECT_STREQ("<noninit>", table.GetName(3));
}

TEST(FastPropertyName, QueuedRequestsAreAnsweredAfterTheEmptyName)
{
    // The queue keeps pointers to the waiting names and Start writes the answers through them, so
    // the three names have to outlive that call.
    PropertyNameStartupQueue queue{};
    FastPropertyName first, builtin, again;
    first.index = 77; // kept until start-up answers it
    ASSERT_TRUE(queue.Add(&first, "_QueuedFirst"));
    ASSERT_TRUE(queue.Add(&builtin, "vuzad_MatrixVP"));
    ASSERT_TRUE(queue.Add(&again, "_QueuedFirst"));
    EXPECT_EQ(77, first.index);

    ShaderPropertyNameTable table;
    table.Start(queue);
    EXPECT_EQ(0, table.Intern(""));
    EXPECT_EQ(1, first.index);
    EXPECT_EQ(int32_t(0x80000003u), builtin.index);
    // The repeated name shares identifier 1 and the built-in used no regular number, so the
    // counter stands at 2 after three requests.
    EXPECT_EQ(1, again.index);
    EXPECT_EQ(2, table.GetNextRegularIndex());
}

TEST(FastPropertyName, FullStartupQueueRefusesFurtherRequests)
{
    PropertyNameStartupQueue queue{};
    FastPropertyName name;
    // The requests all carry one name and one target: a repeat still takes a slot of its own.
    for (uint32_t i = 0; i < PropertyNameStartupQueue::kCapacity; ++i)
        ASSERT_TRUE(queue.Add(&name, "_Many"));
    ScopedLogCapture log;
    EXPECT_FALSE(queue.Add(&name, "_OneTooMany"));
    EXPECT_EQ(PropertyNameStartupQueue::kCapacity, queue.count);
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ("Too many shader property names requested before start-up (at most 500); '_OneTooMany' is not interned.", log.GetEntries()[0].message);
    EXPECT_EQ(kModeError, log.GetEntries()[0].mode);
}

TEST(FastPropertyName, ThreadsInterningOneNewNameShareOneIdentifier)
{
    for (int round = 0; round < 20; ++round)
    {
        ShaderPropertyNameTable table;
        table.Start(PropertyNameStartupQueue{});
        // Both threads spin on this flag so that they reach Intern at nearly the same time;
        // otherwise the first could finish before the second starts.
        std::atomic<bool> go{false};
        // -2 is neither the expected identifier nor the -1 of an unknown name, so a slot left
        // unwritten shows up. Each thread writes its own slot, and the joins come before the
        // reads.
        int32_t ids[2] = {-2, -2};
        std::vector<std::thread> threads;
        for (int t = 0; t < 2; ++t)
            threads.emplace_back([&, t] {
                while (!go.load(std::memory_order_acquire))
                {
                }
                ids[t] = table.Intern("_SharedByThreads");
            });
        go.store(true, std::memory_order_release);
        for (std::thread& thread : threads)
            thread.join();
        EXPECT_EQ(1, ids[0]);
        EXPECT_EQ(ids[0], ids[1]);
        // Losing the race must not use up a number: with 0 and 1 taken, the next is 2.
        EXPECT_EQ(2, table.GetNextRegularIndex());
        EXPECT_EQ(2u, table.GetRegularNameCount());
    }
}

TEST(FastPropertyName, NameHashIsTheLow28BitsOfTheCrc)
{
    EXPECT_EQ(0u, ShaderPropertyNameHash(""));
    // The CRC-32 check value of "123456789" is 0xCBF43926.
    EXPECT_EQ(0x0BF43926u, ShaderPropertyNameHash("123456789"));
    const char* name = "_MainTex";
    EXPECT_EQ(Crc32::Finish(Crc32::Update(Crc32::Begin(), name, 8)) & 0x0FFFFFFFu, ShaderPropertyNameHash(name));
}

TEST(FastPropertyName, InitFromHashFindsInternedNamesOnly)
{
    const FastPropertyName interned("_HashedProperty");
    FastPropertyName found;
    found.InitFromHash(ShaderPropertyNameHash("_HashedProperty"));
    EXPECT_EQ(interned, found);
    found.InitFromHash(ShaderPropertyNameHash("_NeverInternedProperty"));
    // A failed look-up overwrites the valid identifier left by the one before.
    EXPECT_EQ(-1, found.index);

    // A built-in name is found once it was asked for; a look-up interns nothing.
    ShaderPropertyNameTable table;
    table.Start(PropertyNameStartupQueue{});
    EXPECT_EQ(-1, table.FindByHash(ShaderPropertyNameHash("black")));
    table.Intern("black");
    EXPECT_EQ(int32_t(0xC0000001u), table.FindByHash(ShaderPropertyNameHash("black")));
    EXPECT_EQ(1u, table.GetRegularNameCount());
}
