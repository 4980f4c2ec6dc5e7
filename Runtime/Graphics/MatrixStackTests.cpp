/*
 * Checks a fresh stack, the limits at both ends and the order in which pops return matrices,
 * reading refusals from the captured log.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <vector>
#include "Runtime/Graphics/MatrixStack.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

TEST(MatrixStack, ANewStackHoldsTheIdentityAlone)
{
    const MatrixStack stack;
    EXPECT_EQ(stack.GetDepth(), 1);
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stack.GetTop().Get(row, column), row == column ? 1.0f : 0.0f);
}

namespace
{
Matrix4x4f Translation(float x)
{
    Matrix4x4f m;
    m.SetTranslate(Vector3f(x, 0.0f, 0.0f));
    return m;
}

std::vector<std::string> Messages(const ScopedLogCapture& log)
{
    std::vector<std::string> messages;
    for (const CapturedLogEntry& entry : log.GetEntries())
        messages.push_back(entry.message);
    return messages;
}
}

// Fifteen pushes fill the sixteen slots; the sixteenth and seventeenth are refused with the
// message, and pops give the pushed matrices back in reverse order.
TEST(MatrixStack, PushesBeyondSixteenSlotsAreRefusedAndPopsReturnThePushedMatrices)
{
    MatrixStack stack;
    ScopedLogCapture log;
    for (int i = 1; i <= 17; ++i)
    {
        // Push i finds the stack at depth i and writes slot i - 1; pushes 16 and 17 find depth 16
        // and store nothing.
        stack.Push(Translation(float(i)));
        EXPECT_EQ(std::min(i + 1, 16), stack.GetDepth()) << i;
    }
    EXPECT_EQ((std::vector<std::string>{"Matrix stack full depth reached", "Matrix stack full depth reached"}), Messages(log));
    // The first pop goes from depth 16 to 15 and shows slot 14, which holds translation 15. The
    // refused 16 and 17 do not appear.
    for (int i = 15; i >= 1; --i)
    {
        stack.Pop();
        EXPECT_EQ(float(i), stack.GetTop().GetPosition().x) << i;
    }
    // Fifteen pops end exactly at depth 1, so none of them is refused and the log still holds just
    // the two messages from the pushes.
    EXPECT_EQ(1, stack.GetDepth());
    EXPECT_EQ(2u, log.GetEntries().size());
}

TEST(MatrixStack, APopOnAFreshStackIsReportedAndKeepsTheIdentity)
{
    MatrixStack stack;
    ScopedLogCapture log;
    stack.Pop();
    EXPECT_EQ(std::vector<std::string>{"Matrix stack empty"}, Messages(log));
    EXPECT_EQ(1, stack.GetDepth());
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column)
            EXPECT_EQ(stack.GetTop().Get(row, column), row == column ? 1.0f : 0.0f);
}
