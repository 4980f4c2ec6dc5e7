// The attributes of script classes as the engine reads them.
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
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

namespace
{
// The managed query of the core table's slot for the class's type object.
ScriptingObjectPtr AskManaged(CoreScriptingSlot slot, ScriptingClassPtr klass)
{
    ScriptingMethodPtr method = GetCoreScriptingClasses().Method(slot);
    EXPECT_NE(nullptr, method) << slot;
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddObject(klass != nullptr ? ScriptingClassGetSystemTypeObject(klass) : nullptr);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = invocation.Invoke(&exception);
    EXPECT_EQ(nullptr, exception);
    return result;
}

int32_t AskManagedInt(CoreScriptingSlot slot, ScriptingClassPtr klass)
{
    ScriptingObjectPtr boxed = AskManaged(slot, klass);
    return boxed != nullptr ? *static_cast<int32_t*>(ScriptingObjectUnbox(boxed)) : INT32_MIN;
}

// The required types the managed query answers, "null" for an empty element; "none" for no array.
std::vector<std::string> ManagedRequired(ScriptingClassPtr klass)
{
    ScriptingArrayPtr types = reinterpret_cast<ScriptingArrayPtr>(AskManaged(kCore_AttributeHelperEngine_GetRequiredComponents, klass));
    if (types == nullptr)
        return {"none"};
    std::vector<std::string> names;
    for (int32_t i = 0; i < ScriptingArrayGetLength(types); ++i)
    {
        ScriptingObjectPtr type = *static_cast<ScriptingObjectPtr*>(ScriptingArrayElementAddress(types, i, sizeof(ScriptingObjectPtr)));
        names.push_back(type != nullptr ? NameOf(ScriptingClassFromSystemType(type)) : "null");
    }
    return names;
}

ScriptingClassPtr ManagedDisallowingOwner(ScriptingClassPtr klass)
{
    ScriptingObjectPtr type = AskManaged(kCore_AttributeHelperEngine_GetParentTypeDisallowingMultipleInclusion, klass);
    return type != nullptr ? ScriptingClassFromSystemType(type) : nullptr;
}
}

// The managed queries the engine can call: a direct behaviour class with one attribute gives its
// three types as they are, other chains only the types given, from the class up in attribute
// order; the disallowing class nearest the behaviour base; the nearest execution-mode attribute.
TEST(AttributeHelperEngine, ManagedQueriesAnswerFromTheClassChain)
{
    const std::vector<std::pair<const char*, std::vector<std::string>>> kRequired = {
        {"RequiresOne", {"Transform", "null", "null"}},
        {"RequiresTwo", {"Transform", "Behaviour", "null"}},
        {"RequiresInTwoAttributes", {"Transform", "Behaviour", "GameObject"}},
        {"RequiresOverScriptedBase", {"Behaviour", "Transform"}},
        {"RequiresMore", {"GameObject", "Transform", "Behaviour"}},
        {"Unordered", {"none"}},
    };
    for (const auto& [klass, expected] : kRequired)
        EXPECT_EQ(expected, ManagedRequired(TestClass(klass))) << klass;
    EXPECT_EQ(std::vector<std::string>{"none"}, ManagedRequired(nullptr));

    for (const char* klass : {"SingleBase", "DerivedSingle", "DerivedSingleAgain"})
        EXPECT_EQ(TestClass("SingleBase"), ManagedDisallowingOwner(TestClass(klass))) << klass;
    EXPECT_EQ(nullptr, ManagedDisallowingOwner(TestClass("RequiresOne")));

    const std::pair<const char*, int32_t> kModes[] = {{"RunsInEditMode", 1}, {"RunsAlways", 2}, {"InheritsRunsAlways", 2}, {"Unordered", 0}};
    for (const auto& [klass, mode] : kModes)
        EXPECT_EQ(mode, AskManagedInt(kCore_AttributeHelperEngine_CheckIsEditorScript, TestClass(klass))) << klass;
}

// On classes that carry their own attributes the managed queries and the engine's native walk
// agree (the managed early answer keeps the empty places, the native list leaves them out).
TEST(AttributeHelperEngine, ManagedAndNativeWalksAgree)
{
    ManagedAttributeManager::ClearCaches();
    for (const char* name : {"Unordered",
                             "Ordered",
                             "DerivedFromOrdered",
                             "RequiresOne",
                             "RequiresTwo",
                             "RequiresInTwoAttributes",
                             "RequiresMore",
                             "RequiresOverScriptedBase",
                             "SingleBase",
                             "DerivedSingle",
                             "DerivedSingleAgain"})
    {
        SCOPED_TRACE(name);
        ScriptingClassPtr klass = TestClass(name);
        ASSERT_NE(nullptr, klass);
        EXPECT_EQ(ManagedAttributeManager::GetDefaultExecutionOrder(klass),
                  AskManagedInt(kCore_AttributeHelperEngine_GetDefaultExecutionOrderFor, klass));
        EXPECT_EQ(ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(klass), ManagedDisallowingOwner(klass));
        dynamic_array<ScriptingClassPtr> native(kMemTempAlloc);
        ManagedAttributeManager::GetRequiredComponents(klass, native);
        std::vector<std::string> nativeNames;
        for (ScriptingClassPtr required : native)
            nativeNames.push_back(NameOf(required));
        std::vector<std::string> managedNames;
        for (const std::string& required : ManagedRequired(klass))
            if (required != "null" && required != "none")
                managedNames.push_back(required);
        EXPECT_EQ(nativeNames, managedNames);
    }
}

// The engine finds the stream callbacks in its table; a zero result address is refused before
// the stream is looked at, a stream that cannot seek by every callback, and results land at the
// address in their sizes.
TEST(ManagedStreamHelpers, CallbacksCheckTheResultAddressThenTheStream)
{
    const CoreScriptingClasses& classes = GetCoreScriptingClasses();
    for (CoreScriptingSlot slot :
         {kCore_ManagedStreamHelpers_ManagedStreamRead, kCore_ManagedStreamHelpers_ManagedStreamSeek, kCore_ManagedStreamHelpers_ManagedStreamLength})
        EXPECT_NE(nullptr, classes.Method(slot)) << slot;
    ScriptingInvocation callbacks(TestMethod("StreamCalls", "Callbacks"));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr answer = callbacks.InvokeString(&exception);
    EXPECT_EQ(nullptr, exception);
    EXPECT_STREQ("ArgumentException:result ArgumentException:result ArgumentException:result ArgumentNullException:stream / "
                 "ArgumentException:stream ArgumentException:stream ArgumentException:stream / 7 3,-1,8 10",
                 ScriptingStringToCoreString(answer).c_str());
}
