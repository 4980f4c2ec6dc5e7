// The attributes of script classes as the engine reads them.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
std::string NameOf(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetName(klass) : "null";
}

TEST(ManagedAttributeQuery, UsageComesFromTheClassOrItsNearestBase)
{
    ASSERT_NE(nullptr, GetAttributeUsageFields().validOn);
    struct Case
    {
        ScriptingClassPtr attribute;
        AttributeUsage expected;
    };
    const Case cases[] = {
        {GetCommonScriptingClasses().attributeUsage, {false, true, kAttributeTargetsClass}},
        {TestClass("MethodOnlyAttribute"), {true, false, 0x40}},
        {TestClass("DerivedMethodOnlyAttribute"), {true, false, 0x40}},
        {TestClass("NotInheritedAttribute"), {false, false, kAttributeTargetsClass}},
        {EngineClass("RequireComponent"), {true, true, kAttributeTargetsClass}},
        // Without an AttributeUsage of their own or of a base: everywhere, inherited, single.
        {TestClass("WithoutUsageAttribute"), {false, true, -1}},
        {EngineClass("DisallowMultipleComponent"), {false, true, -1}},
    };
    for (const Case& c : cases)
    {
        ASSERT_NE(nullptr, c.attribute);
        SCOPED_TRACE(NameOf(c.attribute));
        AttributeQuery query;
        ASSERT_TRUE(query.Add(c.attribute));
        EXPECT_EQ(c.expected.allowMultiple, query.usage[0].allowMultiple);
        EXPECT_EQ(c.expected.inherited, query.usage[0].inherited);
        EXPECT_EQ(c.expected.validOn, query.usage[0].validOn);
    }
}

TEST(ManagedAttributeQuery, IterationFlagsKeepOnlyTheSearchesSomeClassCanBeFoundBy)
{
    struct Case
    {
        std::vector<const char*> attributes;
        int32_t expected;
    };
    const Case cases[] = {
        {{"MethodOnlyAttribute"}, AttributeQuery::kSearchMethods},
        {{"NotInheritedAttribute"}, AttributeQuery::kSearchClass},
        {{"WithoutUsageAttribute"}, AttributeQuery::kSearchClass | AttributeQuery::kSearchMethods},
        {{"MethodOnlyAttribute", "NotInheritedAttribute"}, AttributeQuery::kSearchClass | AttributeQuery::kSearchMethods},
        {{}, 0},
    };
    for (const Case& c : cases)
    {
        AttributeQuery query;
        query.flags = AttributeQuery::kSearchClass | AttributeQuery::kSearchMethods;
        for (const char* name : c.attributes)
            ASSERT_TRUE(query.Add(TestClass(name))) << name;
        EXPECT_EQ(c.expected, query.IterationFlags()) << c.attributes.size();
    }
    AttributeQuery full;
    for (int32_t i = 0; i < AttributeQuery::kMaxClasses; ++i)
        ASSERT_TRUE(full.Add(TestClass("MethodOnlyAttribute")));
    EXPECT_FALSE(full.Add(TestClass("MethodOnlyAttribute")));
    EXPECT_FALSE(AttributeQuery().Add(nullptr));
}

// Query order, one match per requested class: an inherited attribute is found on a base, the
// others only on the class itself; one valid only on methods is never searched on classes.
TEST(ManagedAttributeIterator, FindsEachRequestedClassOnceInQueryOrder)
{
    AttributeQuery query;
    for (const char* name : {"MethodOnlyAttribute", "NotInheritedAttribute", "InheritedAttribute"})
        ASSERT_TRUE(query.Add(TestClass(name)));
    struct Case
    {
        const char* klass;
        std::vector<std::string> expected; // attribute@owner
    };
    const Case cases[] = {
        {"AttributedBase", {"NotInheritedAttribute@AttributedBase", "InheritedAttribute@AttributedBase"}},
        {"AttributedDerived", {"InheritedAttribute@AttributedBase"}},
        {"Unordered", {}},
    };
    for (const Case& c : cases)
    {
        ManagedAttributeIterator iterator(TestClass(c.klass), query);
        std::vector<std::string> found;
        while (ManagedAttributeMatch* match = iterator.Next())
            found.push_back(NameOf(match->GetAttributeClass()) + "@" + NameOf(match->GetOwnerClass()));
        EXPECT_EQ(c.expected, found) << c.klass;
        EXPECT_EQ(nullptr, iterator.Next());
    }
}

TEST(ManagedAttributeIterator, MatchConstructsTheInstancesOfTheRequestedClass)
{
    AttributeQuery query;
    ASSERT_TRUE(query.Add(EngineClass("RequireComponent")));
    ManagedAttributeIterator iterator(TestClass("RequiresTwo"), query);
    ManagedAttributeMatch* match = iterator.Next();
    ASSERT_NE(nullptr, match);
    match->EnsureInstances();
    ASSERT_EQ(1, match->GetInstanceCount());
    ScriptingObjectPtr instance = match->GetInstance(0);
    ASSERT_NE(nullptr, instance);
    EXPECT_EQ(EngineClass("RequireComponent"), ScriptingObjectGetClass(instance));
    EXPECT_EQ(nullptr, match->GetInstance(1));
    ScriptingFieldPtr second = ScriptingClassGetField(EngineClass("RequireComponent"), "m_Type1");
    EXPECT_EQ(EngineClass("Behaviour"), ScriptingClassFromSystemType(match->GetObjectField(second, 0)));
    EXPECT_EQ(nullptr, match->GetObjectField(second, 1));
}

TEST(ManagedAttributeManager, AnswersPerScriptClass)
{
    struct Case
    {
        const char* klass;
        int32_t order;
        std::vector<std::string> required;
        const char* disallowingOwner;
    };
    const Case cases[] = {
        {"Unordered", 0, {}, nullptr},
        {"Ordered", -50, {}, nullptr},
        {"DerivedFromOrdered", -50, {}, nullptr},
        {"RequiresTwo", 0, {"Transform", "Behaviour"}, nullptr},
        // The class's own attribute first, then the base's.
        {"RequiresMore", 0, {"GameObject", "Transform", "Behaviour"}, nullptr},
        // An inherited attribute is found again from each level.
        {"InheritsRequirements", 0, {"Transform", "Behaviour", "Transform", "Behaviour"}, nullptr},
        {"SingleBase", 0, {}, "SingleBase"},
        {"DerivedSingle", 0, {}, "SingleBase"},
        {"DerivedSingleAgain", 0, {}, "SingleBase"},
    };
    ManagedAttributeManager::ClearCaches();
    for (int pass = 0; pass < 2; ++pass) // computed, then cached
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.klass << " pass " << pass);
            ScriptingClassPtr klass = TestClass(c.klass);
            ASSERT_NE(nullptr, klass);
            EXPECT_EQ(c.order, ManagedAttributeManager::GetDefaultExecutionOrder(klass));
            dynamic_array<ScriptingClassPtr> required(kMemTempAlloc);
            required.push_back(nullptr); // appended to, not replaced
            ManagedAttributeManager::GetRequiredComponents(klass, required);
            std::vector<std::string> names;
            for (size_t i = 1; i < required.size(); ++i)
                names.push_back(NameOf(required[i]));
            EXPECT_EQ(nullptr, required[0]);
            EXPECT_EQ(c.required, names);
            ScriptingClassPtr owner = ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(klass);
            EXPECT_EQ(c.disallowingOwner != nullptr ? TestClass(c.disallowingOwner) : nullptr, owner);
        }
}

// A throwing attribute constructor is reported and the attribute counts as absent. The answer
// is cached: computed again only after the caches were cleared, which the manager has done
// before the domain unloads while it exists.
TEST(ManagedAttributeManager, ThrowingAttributeConstructorCountsAsAbsent)
{
    ScriptingClassPtr klass = TestClass("OrderedByThrowing");
    ASSERT_NE(nullptr, klass);
    struct Step
    {
        bool managerExists;
        bool domainUnloads;
        size_t reports;
    };
    const Step steps[] = {{true, false, 1}, {true, false, 0}, {true, true, 1}, {false, false, 1}, {false, true, 0}};
    ManagedAttributeManager::Create();
    ManagedAttributeManager::ClearCaches();
    bool exists = true;
    for (const Step& step : steps)
    {
        if (exists && !step.managerExists)
            ManagedAttributeManager::Destroy();
        exists = step.managerExists;
        ScopedLogCapture capture;
        if (step.domainUnloads)
            GlobalCallbacks::Get().beforeDomainUnload.Invoke();
        EXPECT_EQ(0, ManagedAttributeManager::GetDefaultExecutionOrder(klass));
        ASSERT_EQ(step.reports, capture.GetEntries().size()) << &step - steps;
        if (step.reports == 0)
            continue;
        EXPECT_NE(std::string::npos, capture.GetEntries()[0].message.find("Custom attributes could not be created"));
        EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
    }
    ManagedAttributeManager::ClearCaches();
}
}
