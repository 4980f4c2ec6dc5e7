// The cloth kit's host callbacks: what reaches the log for each error code and for a failed check,
// the text's cut, and allocations aligned to 16 bytes.
#include <gtest/gtest.h>
#include <cstdint>
#include <string>
#include "Modules/Cloth/ClothManager.h"
#include "Modules/Physics/PhysicsTestSupport.h"

using physics_test::LogCapture;

// Runs each code through the process-wide callbacks and compares the number, order, text and place
// of the entries with the table.
TEST(ClothCallbacks, ErrorCodesDropWarningsAndLogInfoPlainBeforeTheError)
{
    struct Case
    {
        physx::PxErrorCode::Enum code;
        std::vector<int32_t> modes; // what is logged, in order
    };
    const Case cases[] = {
        {physx::PxErrorCode::eDEBUG_WARNING, {}},
        {physx::PxErrorCode::ePERF_WARNING, {}},
        {physx::PxErrorCode::eDEBUG_INFO, {kModeLog, kModeError}},
        {physx::PxErrorCode::eINVALID_PARAMETER, {kModeError}},
        {physx::PxErrorCode::eINTERNAL_ERROR, {kModeError}},
    };
    for (const Case& c : cases)
    {
        // A new capture for each case, so that its entries are counted from none.
        LogCapture capture;
        GetClothCallbacks().reportError(c.code, "torn", "cloth.cpp", 12);
        // Stops here on a mismatch, since the loop below indexes the entries by the expected
        // count.
        ASSERT_EQ(capture.entries.size(), c.modes.size()) << int(c.code);
        for (size_t i = 0; i < c.modes.size(); ++i)
        {
            EXPECT_EQ(capture.entries[i].message, "[Cloth.NvCloth] torn");
            // Only the expected bit is checked; an entry's mode may carry others.
            EXPECT_EQ(capture.entries[i].mode & c.modes[i], c.modes[i]) << int(c.code) << " " << i;
        }
        // Only the debug info case has two entries; the plain one carries the callbacks' own unit
        // and fixed line, not the caller's.
        if (c.modes.size() == 2)
        {
            EXPECT_EQ(capture.entries[0].file, "Modules/Cloth/ClothManager");
            EXPECT_EQ(capture.entries[0].line, 71);
        }
        if (!c.modes.empty())
        {
            EXPECT_EQ(capture.entries.back().file, "cloth.cpp");
            EXPECT_EQ(capture.entries.back().line, 12);
        }
    }
}

TEST(ClothCallbacks, LongTextsAreCutAt10239Characters)
{
    LogCapture capture;
    // With the 16 characters of the prefix the full text would be 10,256 long; the buffer holds
    // 10,239 and the ending zero, so 10,223 of the x's remain.
    const std::string text(10240, 'x');
    GetClothCallbacks().reportError(physx::PxErrorCode::eINVALID_OPERATION, text.c_str(), "cloth.cpp", 1);
    ASSERT_EQ(capture.entries.size(), 1u);
    EXPECT_EQ(capture.entries[0].message.size(), 10239u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix check.
    EXPECT_EQ(capture.entries[0].message.rfind("[Cloth.NvCloth] xxx", 0), 0u);
}

TEST(ClothCallbacks, AFailedCheckLogsPlainThenAsAnErrorAndLeavesTheIgnoreFlag)
{
    // Both starting values are tried, so that a handler that always set or always cleared the flag
    // would fail.
    for (bool ignore : {false, true})
    {
        LogCapture capture;
        bool flag = ignore;
        // Called through the kit's interface, so the call goes through the virtual operator.
        physx::PxAssertHandler& handler = GetClothCallbacks();
        handler("count > 0", "solver.cpp", 33, flag);
        EXPECT_EQ(flag, ignore);
        ASSERT_EQ(capture.entries.size(), 2u);
        EXPECT_EQ(capture.entries[0].message, "[Cloth.NvCloth] count > 0");
        EXPECT_EQ(capture.entries[0].mode & kModeLog, kModeLog);
        EXPECT_EQ(capture.entries[0].file, "Modules/Cloth/ClothManager");
        EXPECT_EQ(capture.entries[0].line, 86);
        EXPECT_EQ(capture.entries[1].mode & kModeError, kModeError);
        EXPECT_EQ(capture.entries[1].file, "solver.cpp");
        EXPECT_EQ(capture.entries[1].line, 33);
    }
}

TEST(ClothCallbacks, AllocationsAreAlignedTo16Bytes)
{
    physx::PxAllocatorCallback& allocator = GetClothCallbacks();
    // 1 and 24 are not multiples of 16, so the alignment cannot come from the size alone.
    for (size_t size : {size_t(1), size_t(24), size_t(4096)})
    {
        void* memory = allocator.allocate(size, "ClothFabric", "fabric.cpp", 5);
        ASSERT_NE(memory, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(memory) % 16, 0u) << size;
        // Touches the last byte asked for; every size here is at least 1, so the index cannot
        // wrap.
        static_cast<unsigned char*>(memory)[size - 1] = 1;
        allocator.deallocate(memory);
    }
}
