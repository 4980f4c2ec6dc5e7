/*
 * Builds the requirement tables from small rule sets over test classes and checks what the queries
 * return. Build fills the source structure from the fixture's members and replaces the global
 * tables; TearDown frees them, so the rules of one test do not reach the next. Expected sets are
 * sorted by address first, because the queries return them in that order.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <vector>
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/ModuleRegistry.h"

namespace
{
// Test classes: TestRecorder <- {TestDerivedRecorder, TestOverridingRecorder}; TestScriptHost,
// TestCircle and TestSquare stand alone.
const ClassType& Recorder()
{
    return TestRecorder::GetClassTypeStatic();
}
const ClassType& DerivedRecorder()
{
    return TestDerivedRecorder::GetClassTypeStatic();
}

// The addresses of the class records are not known in advance, so the expected order has to be
// worked out at run time.
std::vector<const ClassType*> SortedByAddress(std::vector<const ClassType*> classes)
{
    std::sort(classes.begin(), classes.end(), std::less<const ClassType*>());
    return classes;
}

// Copies the set into a vector, so that EXPECT_EQ can compare the contents and print them on
// failure.
std::vector<const ClassType*> Contents(const dynamic_array<const ClassType*>& set)
{
    return std::vector<const ClassType*>(set.begin(), set.end());
}

class ComponentRequirementTest : public testing::Test
{
protected:
    void TearDown() override { CleanupComponentRequirements(); }

    void Build(std::vector<ComponentRequirement> pairs, std::vector<ComponentConflictRule> conflicts, std::vector<const char*> multiple)
    {
        // The arguments are moved into members before data() is taken, since the sources hold
        // plain pointers and these must stay valid throughout the build.
        m_Pairs = std::move(pairs);
        m_Conflicts = std::move(conflicts);
        m_Multiple = std::move(multiple);
        m_List.entries = m_Pairs.data();
        m_List.count = m_Pairs.size();
        // The sources expect an array of pointers to lists; here it has one element.
        m_Tables[0] = &m_List;
        ComponentRequirementSources sources;
        sources.requirementTables = m_Tables;
        sources.requirementTableCount = 1;
        sources.conflicts = m_Conflicts.data();
        sources.conflictCount = m_Conflicts.size();
        sources.multipleAllowed = m_Multiple.data();
        sources.multipleAllowedCount = m_Multiple.size();
        BuildComponentRequirements(sources);
    }

    std::vector<ComponentRequirement> m_Pairs;
    std::vector<ComponentConflictRule> m_Conflicts;
    std::vector<const char*> m_Multiple;
    ComponentRequirementList m_List;
    const ComponentRequirementList* m_Tables[1] = {};
};

TEST_F(ComponentRequirementTest, RequirementsReachEveryDerivedClassSortedWithoutDuplicates)
{
    const ClassType* circle = &TestCircle::GetClassTypeStatic();
    const ClassType* square = &TestSquare::GetClassTypeStatic();
    const ClassType* transform = &Transform::GetClassTypeStatic();
    // Has a class record but no runtime type index, so pairs naming it on either side must be
    // dropped.
    const ClassType* unregistered = GetTypeManager().GetOrCreateUnregisteredType(1999013899);
    // DerivedRecorder gets circle twice, once from its base and once from its own pair, and must
    // list it once. Together with square from the base and its own transform that makes three
    // classes.
    Build({{&Recorder(), square},
           {&Recorder(), circle},
           {&DerivedRecorder(), circle},
           {&DerivedRecorder(), transform},
           {unregistered, transform},
           {&Recorder(), unregistered}},
          {},
          {});

    EXPECT_EQ(SortedByAddress({circle, square}), Contents(FindRequiredComponents(Recorder())));
    EXPECT_EQ(SortedByAddress({circle, square, transform}), Contents(FindRequiredComponents(DerivedRecorder())));
    // The sibling class gets the two classes of the base but not transform, which was required by
    // DerivedRecorder alone.
    EXPECT_EQ(SortedByAddress({circle, square}), Contents(FindRequiredComponents(TestOverridingRecorder::GetClassTypeStatic())));
    // Being required by another class adds nothing to a class's own set.
    EXPECT_TRUE(FindRequiredComponents(*transform).empty());
    EXPECT_TRUE(FindRequiredComponents(*unregistered).empty());
}

TEST_F(ComponentRequirementTest, ConflictsAndMultipleAllowedApplyOnlyToRegisteredClasses)
{
    Build({},
          {{"TestRecorder", "TestScriptHost"}, {"TestScriptHost", "TestRecorder"}, {"NoSuchClass", "TestRecorder"}, {"TestRecorder", "NoSuchClass"}},
          {"TestCircle", "TestRecorder", "NoSuchClass"});

    const std::vector<const ClassType*> host = {&TestScriptHost::GetClassTypeStatic()};
    EXPECT_EQ(host, Contents(FindConflictingComponents(Recorder())));
    // The left side of a rule reaches derived classes, so DerivedRecorder inherits the conflict.
    EXPECT_EQ(host, Contents(FindConflictingComponents(DerivedRecorder())));
    // The right side is not expanded: the set holds TestRecorder alone and not the classes derived
    // from it.
    EXPECT_EQ(std::vector<const ClassType*>{&Recorder()}, Contents(FindConflictingComponents(TestScriptHost::GetClassTypeStatic())));
    EXPECT_TRUE(FindConflictingComponents(Transform::GetClassTypeStatic()).empty());

    EXPECT_TRUE(AllowsMultipleComponents(TestCircle::GetClassTypeStatic()));
    EXPECT_TRUE(AllowsMultipleComponents(Recorder()));
    // Only the exact class.
    EXPECT_FALSE(AllowsMultipleComponents(DerivedRecorder()));
    // Registered, but named in no rule.
    EXPECT_FALSE(AllowsMultipleComponents(TestSquare::GetClassTypeStatic()));
}

TEST_F(ComponentRequirementTest, CleanupReturnsToTheDefaultRules)
{
    Build({{&Recorder(), &Transform::GetClassTypeStatic()}}, {{"TestRecorder", "TestScriptHost"}}, {"TestRecorder"});
    // Makes sure the test's own rules were in force; otherwise the empty results below would prove
    // nothing.
    ASSERT_FALSE(FindRequiredComponents(Recorder()).empty());

    CleanupComponentRequirements();
    // This query finds no tables and builds them from the default sources, which have no rule for
    // the test class.
    EXPECT_TRUE(FindRequiredComponents(Recorder()).empty());
    EXPECT_TRUE(FindConflictingComponents(Recorder()).empty());
    EXPECT_FALSE(AllowsMultipleComponents(Recorder()));
    // No default rule lets a transform repeat or makes it require anything.
    EXPECT_FALSE(AllowsMultipleComponents(Transform::GetClassTypeStatic()));
    EXPECT_TRUE(FindRequiredComponents(Transform::GetClassTypeStatic()).empty());
}
}
