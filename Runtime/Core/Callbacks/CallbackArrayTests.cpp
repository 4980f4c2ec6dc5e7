/*
 * Checks the order, removal and re-entrancy rules of CallbackArray, then the layout of
 * GlobalCallbacks. The callbacks are free functions that append to g_Calls, and each event test
 * compares that trace with the expected one. Callbacks that change the array while it fires reach
 * it through g_Event, which the fixture points at its own array for the length of a test.
 */
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogSystem.h"

namespace
{
typedef CallbackArray<int> IntEvent;

// Each test's callbacks append "<name>:<argument>" here.
std::vector<std::string> g_Calls;
// Plain callbacks receive only the event's argument, so this is how they find the array that is
// calling them.
IntEvent* g_Event = nullptr;

void Record(const char* name, int value)
{
    g_Calls.push_back(std::string(name) + ":" + std::to_string(value));
}
void A(int value)
{
    Record("A", value);
}
void B(int value)
{
    Record("B", value);
}
void C(int value)
{
    Record("C", value);
}
void WithUserData(void* userData, int value)
{
    // The user data has to be a null-terminated string that outlives the registration.
    Record(static_cast<const char*>(userData), value);
}
void UnregistersItself(int value)
{
    Record("self", value);
    g_Event->Unregister(&UnregistersItself);
}
void UnregistersC(int value)
{
    Record("unregC", value);
    g_Event->Unregister(&C);
}
void RegistersC(int value)
{
    Record("regC", value);
    // Without this check every further pass would append another C, since Register accepts
    // duplicates.
    if (!g_Event->IsRegistered(&C))
        g_Event->Register(&C);
}
// Unregisters itself, then fires the event again from inside the outer pass.
void UnregistersItselfAndNests(int value)
{
    Record("nest", value);
    g_Event->Unregister(&UnregistersItselfAndNests);
    // Only argument 1 nests, and the inner pass carries 2, so the trace shows which pass made each
    // call.
    if (value == 1)
        g_Event->Invoke(2);
}

class CallbackArrayTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The trace is global and would otherwise carry over from the previous test.
        g_Calls.clear();
        g_Event = &m_Event;
    }
    void TearDown() override { g_Event = nullptr; }

    IntEvent m_Event;
};

std::vector<std::string> Calls(std::initializer_list<const char*> calls)
{
    // Converting to strings makes the comparison go by content rather than by pointer.
    return std::vector<std::string>(calls.begin(), calls.end());
}
}

TEST_F(CallbackArrayTest, CallsInRegistrationOrderWithUserDataFirst)
{
    char name[] = "U";
    m_Event.Register(&A);
    m_Event.Register(nullptr, &WithUserData, name);
    m_Event.Register(&B);
    m_Event.Invoke(7);
    EXPECT_EQ(g_Calls, Calls({"A:7", "U:7", "B:7"}));
}

TEST_F(CallbackArrayTest, UnregisterOutsideInvokeKeepsOrder)
{
    m_Event.Register(&A);
    m_Event.Register(&B);
    m_Event.Register(&C);
    m_Event.Unregister(&B);
    m_Event.Unregister(&B); // not registered any more: nothing happens
    char other[] = "x";
    m_Event.Unregister(&A, other); // same function, other user data: no match
    EXPECT_EQ(m_Event.GetCount(), 2u);
    m_Event.Invoke(1);
    EXPECT_EQ(g_Calls, Calls({"A:1", "C:1"}));
}

TEST_F(CallbackArrayTest, DuplicatesRunTwiceAndOneUnregisterRemovesTheFirst)
{
    m_Event.Register(&A);
    m_Event.Register(&B);
    m_Event.Register(&A);
    // Removing the first A from A, B, A leaves B, A. Removing the last one would give A:3 before
    // B:3.
    m_Event.Unregister(&A);
    m_Event.Invoke(3);
    EXPECT_EQ(g_Calls, Calls({"B:3", "A:3"}));
}

TEST_F(CallbackArrayTest, SelfUnregisteringCallbackIsCalledOnce)
{
    m_Event.Register(&A);
    m_Event.Register(&UnregistersItself);
    m_Event.Register(&B);
    m_Event.Register(&C);
    m_Event.Invoke(1);
    // The entry was only blanked during the pass; the count falls from 4 to 3 when the depth
    // returns to 0.
    EXPECT_EQ(m_Event.GetCount(), 3u);
    m_Event.Invoke(2);
    EXPECT_EQ(g_Calls, Calls({"A:1", "self:1", "B:1", "C:1", "A:2", "B:2", "C:2"}));
}

TEST_F(CallbackArrayTest, ChangesDuringInvokeApplyToTheSamePass)
{
    m_Event.Register(&UnregistersC);
    m_Event.Register(&A);
    m_Event.Register(&C);
    m_Event.Invoke(1);
    // C is blanked at index 2 before the loop gets there, so it is skipped in the pass that
    // removed it.
    EXPECT_EQ(g_Calls, Calls({"unregC:1", "A:1"}));
    EXPECT_EQ(m_Event.GetCount(), 2u);

    g_Calls.clear();
    m_Event.Unregister(&UnregistersC);
    m_Event.Register(&RegistersC);
    // The array holds A and RegistersC. C is appended at index 2 while index 1 runs, and the loop
    // reads the new count of 3.
    m_Event.Invoke(2);
    EXPECT_EQ(g_Calls, Calls({"A:2", "regC:2", "C:2"}));
}

// A nested invoke of the same array must neither compact the outer pass's entries away nor end
// the outer pass's invoking state.
TEST_F(CallbackArrayTest, NestedInvokeNeitherSkipsNorRepeats)
{
    m_Event.Register(&A);
    m_Event.Register(&UnregistersItselfAndNests);
    m_Event.Register(&B);
    m_Event.Register(&UnregistersItself);
    m_Event.Register(&C);
    // The outer pass stands at index 1 when the inner one runs and blanks index 3. Compacting at
    // the inner pass's end would leave A, B, C, and the outer pass would go on at index 2 with C,
    // losing B:1. Instead the depth only drops from 2 to 1, and both blanks go when the outer pass
    // ends.
    m_Event.Invoke(1);
    EXPECT_EQ(g_Calls, Calls({"A:1", "nest:1", "A:2", "B:2", "self:2", "C:2", "B:1", "C:1"}));
    EXPECT_EQ(m_Event.GetCount(), 3u);
    EXPECT_FALSE(m_Event.IsInvoking());
}

namespace
{
struct ErrorCount
{
    int errors = 0;
    std::string lastMessage;
    std::string lastFile;
    int32_t lastLine = 0;
};
void CountErrors(void* userData, const LogEntryData& entry, LogType kind, bool isMainThread)
{
    ErrorCount* count = static_cast<ErrorCount*>(userData);
    // Other kinds of log entry are ignored, so they cannot disturb the count.
    if (kind != kLogTypeError)
        return;
    ++count->errors;
    count->lastMessage = entry.message;
    count->lastFile = entry.file;
    count->lastLine = entry.line;
}
}

TEST_F(CallbackArrayTest, RegistrationIntoAFullArrayIsRefusedWithAnError)
{
    // The same function can fill all 128 slots because duplicates are allowed.
    for (uint32_t i = 0; i < kMaxCallback; ++i)
        m_Event.Register(&A);

    ErrorCount count;
    GetLogSystem().GetListeners().Register(nullptr, &CountErrors, &count);
    m_Event.Register(&B);
    // The listener holds a pointer to a local, so it must be removed before the test returns, with
    // the same user data it was registered with.
    GetLogSystem().GetListeners().Unregister(&CountErrors, &count);

    EXPECT_EQ(count.errors, 1);
    EXPECT_EQ(count.lastMessage, "Callback registration failed. Increase kMaxCallback.");
    EXPECT_EQ(count.lastFile, "Runtime/Core/Callbacks/CallbackArray");
    // ReportCallbackArrayFull passes this number as a literal, so edits to its source do not move
    // it.
    EXPECT_EQ(count.lastLine, 191);
    EXPECT_EQ(m_Event.GetCount(), kMaxCallback);
    m_Event.Invoke(0);
    EXPECT_EQ(g_Calls.size(), kMaxCallback);
    // The last call is still A, which shows that B was not stored.
    EXPECT_EQ(g_Calls.back(), "A:0");
}

TEST(GlobalCallbacks, MembersSitAtTheirFixedPositions)
{
    GlobalCallbacks& callbacks = GlobalCallbacks::Get();
    EXPECT_EQ(&callbacks, &GlobalCallbacks::Get());
    // The entry storage does not depend on the argument types, so every array has this size and a
    // byte offset divided by it gives the member's position.
    const size_t memberSize = sizeof(GlobalCallbacks::EventArray);
    auto position = [&](const void* member) { return (static_cast<const char*>(member) - reinterpret_cast<const char*>(&callbacks)) / memberSize; };
    // 50 single events, 16 renderer arrays and 8 more events make 74; static members add nothing
    // to the size.
    EXPECT_EQ(sizeof(GlobalCallbacks), 74 * memberSize);
    EXPECT_EQ(position(&callbacks.timeManagerReset), 1u);
    EXPECT_EQ(position(&callbacks.sceneUnloading), 3u);
    EXPECT_EQ(position(&callbacks.splashScreenStateChanged), 12u);
    EXPECT_EQ(position(&callbacks.scriptingRuntimeInitialized), 31u);
    EXPECT_EQ(position(&callbacks.playerPauseChanged), 37u);
    EXPECT_EQ(position(&callbacks.engineShutdown), 40u);
    EXPECT_EQ(position(&callbacks.loadingFirstScene), 46u);
    EXPECT_EQ(position(&callbacks.rendererTypeCallbacks[0]), 50u);
    EXPECT_EQ(position(&callbacks.rendererTypeCallbacks[15]), 65u);
    EXPECT_EQ(position(&callbacks.lightProbesChanged), 70u);
    EXPECT_EQ(position(&callbacks.gfxDeviceEventForPlugins), 73u);
}

TEST(GlobalCallbacks, PlayerPrefsDeleteAllCallbacksAreCreatedOnFirstUse)
{
    PlayerPrefsDeleteAllCallbacks& callbacks = GetPlayerPrefsDeleteAllCallbacks();
    EXPECT_EQ(&callbacks, &GetPlayerPrefsDeleteAllCallbacks());
    // Holds only while nothing earlier in the test process has registered a callback here.
    EXPECT_EQ(callbacks.GetCount(), 0u);
}
