// Methods found by name once per (class, name), absence included.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/LazyScriptCache.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Every search the cache makes, answered by the real search.
std::vector<std::string> s_Searches;
// Logs the class and name before passing the call on, which tells a lookup that reached the search
// from one the table answered.
ScriptingMethodPtr RecordingSearch(ScriptingClassPtr klass, const char* name)
{
    s_Searches.push_back(std::string(ScriptingClassGetName(klass)) + "." + name);
    return LazyScriptCache::SearchClassAndBases(klass, name);
}

class LazyScriptCacheTest : public testing::Test
{
protected:
    // The log is shared by the whole file, so it is emptied before each test of the fixture.
    void SetUp() override { s_Searches.clear(); }

    // A cache of its own, so the entry counts don't depend on what the global one holds.
    LazyScriptCache m_Cache{kMemTempAlloc, &RecordingSearch};
};

TEST_F(LazyScriptCacheTest, EachClassAndNameIsSearchedOnceFoundOrNot)
{
    ScriptingClassPtr base = TestClass("LookupBase");
    ScriptingClassPtr derived = TestClass("LookupDerived");
    ASSERT_NE(nullptr, derived);
    ScriptingMethodPtr baseMethod = ScriptingClassFindMethod(base, "BaseMethod");
    // Without this check the comparisons below could pass as null against null.
    ASSERT_NE(nullptr, baseMethod);

    // Round 0 makes five searches; round 1 repeats the same lookups and must add none.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        // A base class's method is stored under the derived class's key.
        EXPECT_EQ(baseMethod, m_Cache.Lookup(derived, "BaseMethod"));
        EXPECT_EQ(ScriptingClassFindMethod(derived, "DerivedMethod"), m_Cache.Lookup(derived, "DerivedMethod"));
        EXPECT_EQ(nullptr, m_Cache.Lookup(derived, "Missing"));
        EXPECT_EQ(nullptr, m_Cache.Lookup(derived, "StaticMethod")) << "instance methods only";
        EXPECT_EQ(baseMethod, m_Cache.Lookup(base, "BaseMethod"));
    }
    // BaseMethod is listed twice because the class is part of the key: the derived and the base
    // lookup are separate entries.
    EXPECT_EQ((std::vector<std::string>{"LookupDerived.BaseMethod",
                                        "LookupDerived.DerivedMethod",
                                        "LookupDerived.Missing",
                                        "LookupDerived.StaticMethod",
                                        "LookupBase.BaseMethod"}),
              s_Searches);
    EXPECT_EQ(5u, m_Cache.GetEntryCount());

    m_Cache.RemoveAll();
    EXPECT_EQ(0u, m_Cache.GetEntryCount());
    // A remembered absence is dropped as well, so this lookup makes the sixth search.
    EXPECT_EQ(nullptr, m_Cache.Lookup(derived, "Missing"));
    EXPECT_EQ(6u, s_Searches.size());
}

TEST(LazyScriptCacheGlobal, TheGlobalCacheIsEmptiedBeforeTheDomainUnloads)
{
    LazyScriptCache* cache = LazyScriptCache::Get();
    ASSERT_NE(nullptr, cache) << "created by the initialisation list";
    ScriptingClassPtr derived = TestClass("LookupDerived");
    EXPECT_EQ(ScriptingClassFindMethod(TestClass("LookupBase"), "BaseMethod"), LazyScriptCache::FindMethod(derived, "BaseMethod"));
    // An entry has to be there first, or the zero below would show nothing.
    EXPECT_NE(0u, cache->GetEntryCount());
    // Fires the callback by hand, which runs its other listeners too, while the domain stays
    // loaded.
    GlobalCallbacks::Get().beforeDomainUnload.Invoke();
    EXPECT_EQ(0u, cache->GetEntryCount());
}
}
