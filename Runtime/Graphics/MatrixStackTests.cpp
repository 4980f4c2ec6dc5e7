#include <gtest/gtest.h>
#include "Runtime/Graphics/MatrixStack.h"

TEST(MatrixStack, ANewStackHoldsTheIdentityAlone)
{
    const MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stack.GetTop().Get(row, column), row == column ? 1.0f : 0.0f);
}
