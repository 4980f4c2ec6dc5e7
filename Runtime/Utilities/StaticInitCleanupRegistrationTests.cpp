/*
 * Tests the order of the passes, the done flag and the unlinking of nodes, each on a list private
 * to the test. The callbacks record their calls in g_Calls, which SetUp empties, so a test
 * compares the whole sequence of calls with the expected one.
 */
#include <gtest/gtest.h>
#include <new>
#include <string>
#include <vector>
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
// Every callback appends "<init|cleanup>:<user data>".
std::vector<std::string> g_Calls;
void Init(void* name)
{
    g_Calls.push_back(std::string("init:") + static_cast<const char*>(name));
}
void Cleanup(void* name)
{
    g_Calls.push_back(std::string("cleanup:") + static_cast<const char*>(name));
}

std::vector<std::string> Calls(std::initializer_list<const char*> calls)
{
    return std::vector<std::string>(calls.begin(), calls.end());
}

class StaticInitCleanupTest : public testing::Test
{
protected:
    void SetUp() override { g_Calls.clear(); }

    // Declared in the fixture, so it outlives the nodes in a test body, whose destructors write to
    // it.
    StaticInitCleanupList m_List;
};
}

TEST_F(StaticInitCleanupTest, EqualOrdersRunByAddressWhateverTheRegistrationOrder)
{
    typedef StaticInitCleanupRegistration Node;
    // One array for both nodes fixes which has the lower address; separate locals would leave that
    // to the compiler.
    alignas(Node) unsigned char storage[2][sizeof(Node)];
    char low[] = "low";
    char high[] = "high";
    // The node at the higher address registers first.
    Node* highNode = new (storage[1]) Node(&Init, &Cleanup, 0, high, m_List);
    Node* lowNode = new (storage[0]) Node(&Init, &Cleanup, 0, low, m_List);
    char early[] = "early";
    // Registered last but with the lowest order, -5, so it must initialise first and clean up
    // last.
    Node earlyNode(&Init, &Cleanup, -5, early, m_List);

    m_List.ExecuteInitializations();
    m_List.ExecuteCleanups();
    EXPECT_EQ(g_Calls, Calls({"init:early", "init:low", "init:high", "cleanup:high", "cleanup:low", "cleanup:early"}));

    // Placement new needs explicit destructor calls. The list is early, low, high here, so these
    // remove a middle node and then the tail.
    lowNode->~Node();
    highNode->~Node();
    EXPECT_EQ(m_List.GetHead(), &earlyNode);
    EXPECT_EQ(earlyNode.GetNext(), nullptr);
}

TEST_F(StaticInitCleanupTest, DoneFlagGuardsBothPasses)
{
    char cleanupOnly[] = "cleanupOnly";
    char first[] = "first";
    // With no init callback, this node shows that the pass marks it done anyway; its cleanup is
    // expected below.
    StaticInitCleanupRegistration cleanupOnlyNode(nullptr, &Cleanup, 0, cleanupOnly, m_List);
    StaticInitCleanupRegistration firstNode(&Init, &Cleanup, 1, first, m_List);
    m_List.ExecuteInitializations();
    EXPECT_TRUE(cleanupOnlyNode.IsDone());

    // A second pass runs only the node registered since the first.
    char late[] = "late";
    StaticInitCleanupRegistration lateNode(&Init, &Cleanup, -1, late, m_List);
    m_List.ExecuteInitializations();
    EXPECT_EQ(g_Calls, Calls({"init:first", "init:late"}));

    g_Calls.clear();
    m_List.ExecuteCleanups();
    // Cleanup follows descending order values (1, 0, -1), not the order in which the inits ran:
    // late was initialised last and is still cleaned up last.
    EXPECT_EQ(g_Calls, Calls({"cleanup:first", "cleanup:cleanupOnly", "cleanup:late"}));
    EXPECT_FALSE(firstNode.IsDone());

    // Nothing was initialised since: a second cleanup pass calls nothing.
    g_Calls.clear();
    m_List.ExecuteCleanups();
    EXPECT_TRUE(g_Calls.empty());
}

TEST_F(StaticInitCleanupTest, UnlinkingKeepsTheListConsistent)
{
    char a[] = "a";
    char c[] = "c";
    StaticInitCleanupRegistration nodeA(&Init, nullptr, 0, a, m_List);
    {
        char b[] = "b";
        StaticInitCleanupRegistration nodeB(&Init, nullptr, 0, b, m_List);
        StaticInitCleanupRegistration nodeC(&Init, nullptr, 0, c, m_List);
        EXPECT_EQ(m_List.GetHead(), &nodeC);
    }
    // Leaving the block destroys nodeC and then nodeB, each of them the head at that moment, so
    // the head falls back to nodeA.
    EXPECT_EQ(m_List.GetHead(), &nodeA);
    StaticInitCleanupRegistration nodeC(&Init, nullptr, 0, c, m_List);
    m_List.ExecuteInitializations();
    // Only nodeA and the new nodeC may run; a third call would mean that a destroyed node was
    // still linked.
    EXPECT_EQ(g_Calls.size(), 2u);
}
