/*
 * Inserts unsorted and repeated integers, then checks the stored order, insert's returned position
 * and flag, and membership.
 */
#include <gtest/gtest.h>
#include <vector>
#include "Runtime/Core/Containers/SortedIntSet.h"

TEST(SortedIntSet, InsertKeepsAscendingOrderWithoutDuplicates)
{
    SortedIntSet set;
    for (int32_t value : {5, -3, 9, 5, 0, -3})
        set.insert(value);
    EXPECT_EQ((std::vector<int32_t>{-3, 0, 5, 9}), std::vector<int32_t>(set.begin(), set.end()));

    auto again = set.insert(9);
    EXPECT_FALSE(again.second);
    EXPECT_EQ(9, *again.first);
    auto fresh = set.insert(7);
    EXPECT_TRUE(fresh.second);
    // 7 lands between 5 and 9, after -3, 0 and 5.
    EXPECT_EQ(3, fresh.first - set.begin());
    EXPECT_TRUE(set.contains(7));
    EXPECT_FALSE(set.contains(8));
}
