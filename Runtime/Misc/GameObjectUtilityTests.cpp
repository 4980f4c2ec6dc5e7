/*
 * Exercises adding components to game objects with small native classes and fake scripts whose
 * rules are fixed here. The classes are registered during static initialisation, and the fixture
 * installs a requirement table and conflict list before each test and removes them afterwards. The
 * tests then add components by type, by name or through a creation call, and compare the returned
 * pointer, the exact error text and the ordered list of component classes. That ordered list is
 * the main evidence: it shows both what was attached and in which order, and that a refusal left
 * nothing behind.
 */
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/GameObjectTestSupport.h"
#include "Runtime/BaseClasses/ObjectTestSupport.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Misc/ComponentRequirement.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/Word.h"

// ------------------------------------------------------------------------------------------
// Native test classes and the requirement rules between them

namespace
{
// Makes a component class that does nothing but pass its memory label to its base. RegisterClass
// is left to be defined by hand for each class, because the abstract flag differs between them.
#define VZ_ADD_TEST_CLASS(NAME, BASE)                                                                                                                \
    class NAME : public BASE                                                                                                                         \
    {                                                                                                                                                \
        VZ_DECLARE_OBJECT_CLASS(NAME, BASE)                                                                                                          \
        explicit NAME(MemLabelId label)                                                                                                              \
            : BASE(label)                                                                                                                            \
        {                                                                                                                                            \
        }                                                                                                                                            \
    };                                                                                                                                               \
    VZ_DEFINE_OBJECT_CLASS(NAME)

// NeedsParts, NeedsAbstract and NeedsRivals are the classes that have requirements, while the
// others are what they require or clash with. The two concrete classes derive from the abstract
// part, so that an abstract requirement has two possible answers and neither can be picked
// automatically.
VZ_ADD_TEST_CLASS(TestAddPartA, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddPartB, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddNeedsParts, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddAbstractPart, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddConcreteOne, TestAddAbstractPart)
VZ_ADD_TEST_CLASS(TestAddConcreteTwo, TestAddAbstractPart)
VZ_ADD_TEST_CLASS(TestAddNeedsAbstract, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddRival, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddNeedsRivals, Vuzad::Component)
VZ_ADD_TEST_CLASS(TestAddRepeatable, Vuzad::Component)
}

// These definitions stand outside the unnamed namespace that holds the classes, which C++ allows
// because the enclosing scope may define their members by qualified name. The second argument of
// MakeObjectClassRegistration is the abstract flag.
void TestAddPartA::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddPartA>(row, false));
}
void TestAddPartB::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddPartB>(row, false));
}
void TestAddNeedsParts::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddNeedsParts>(row, false));
}
void TestAddAbstractPart::RegisterClass(const ClassRegistration& row)
{
    // This class alone is registered as abstract. The refusals for an abstract type and for an
    // abstract requirement depend on it, as does the null result of AddMissingComponent.
    RegisterClassType(MakeObjectClassRegistration<TestAddAbstractPart>(row, true));
}
void TestAddConcreteOne::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddConcreteOne>(row, false));
}
void TestAddConcreteTwo::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddConcreteTwo>(row, false));
}
void TestAddNeedsAbstract::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddNeedsAbstract>(row, false));
}
void TestAddRival::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddRival>(row, false));
}
void TestAddNeedsRivals::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddNeedsRivals>(row, false));
}
void TestAddRepeatable::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<TestAddRepeatable>(row, false));
}

namespace
{
// The abstract part is registered before the two classes that derive from it. Each row has its own
// name and ID, and the names must match the strings in the conflict and repeat lists below, which
// refer to classes by name.
void RegisterAddComponentTestClasses(void*)
{
    TestAddPartA::RegisterClass({"Tests", "TestAddPartA", 1999013801, ""});
    TestAddPartB::RegisterClass({"Tests", "TestAddPartB", 1999013802, ""});
    TestAddNeedsParts::RegisterClass({"Tests", "TestAddNeedsParts", 1999013803, ""});
    // The ID 1999013804 is repeated in AttachingASecondTransformIsRefused, which expects it in
    // hexadecimal in an error text. Change both together.
    TestAddAbstractPart::RegisterClass({"Tests", "TestAddAbstractPart", 1999013804, ""});
    TestAddConcreteOne::RegisterClass({"Tests", "TestAddConcreteOne", 1999013805, ""});
    TestAddConcreteTwo::RegisterClass({"Tests", "TestAddConcreteTwo", 1999013806, ""});
    TestAddNeedsAbstract::RegisterClass({"Tests", "TestAddNeedsAbstract", 1999013807, ""});
    TestAddRival::RegisterClass({"Tests", "TestAddRival", 1999013808, ""});
    TestAddNeedsRivals::RegisterClass({"Tests", "TestAddNeedsRivals", 1999013809, ""});
    TestAddRepeatable::RegisterClass({"Tests", "TestAddRepeatable", 1999013810, ""});
}
// Registered by the static initialisation pass, before the test environment numbers the classes.
StaticInitCleanupRegistration s_AddComponentTestClasses(&RegisterAddComponentTestClasses, nullptr, 1);

// Gives a reference to the one type object of T, so its address can be stored in the tables and
// compared to tell whether two components have the same class.
template<typename T>
const ClassType& TypeOf()
{
    return T::GetClassTypeStatic();
}

// NeedsParts needs both parts, NeedsAbstract the abstract part, NeedsRivals a part and its rival.
const ComponentRequirementList& TestRequirementTable()
{
    // Static, because the list keeps a pointer to the entries and the sources keep a pointer to
    // the list; both must outlive this call. The entries are filled when the function runs, not
    // during static initialisation, so the classes are registered by then.
    static ComponentRequirement entries[5];
    static ComponentRequirementList list;
    entries[0] = {&TypeOf<TestAddNeedsParts>(), &TypeOf<TestAddPartA>()};
    entries[1] = {&TypeOf<TestAddNeedsParts>(), &TypeOf<TestAddPartB>()};
    entries[2] = {&TypeOf<TestAddNeedsAbstract>(), &TypeOf<TestAddAbstractPart>()};
    entries[3] = {&TypeOf<TestAddNeedsRivals>(), &TypeOf<TestAddPartA>()};
    entries[4] = {&TypeOf<TestAddNeedsRivals>(), &TypeOf<TestAddRival>()};
    list.entries = entries;
    // Must equal the size of the entries array. A new requirement needs a larger array, a new
    // entry and a new count.
    list.count = 5;
    return list;
}
// The pair is listed in both directions, so the rule does not depend on which class is added
// first. That matters for NeedsRivals, whose two requirements are handled in the order of a set
// that the tests do not fix.
constexpr ComponentConflictRule kTestConflicts[] = {{"TestAddRival", "TestAddPartA"}, {"TestAddPartA", "TestAddRival"}};
// TestScriptComponent must be listed because each script on a game object is another component of
// this same native class. Without it the second script would be refused as a repeated single
// component, before any rule of the script itself could be seen.
constexpr const char* kTestMultipleAllowed[] = {"TestAddRepeatable", "TestScriptComponent"};

// The result is returned by value but only points at its tables. They are all static or namespace
// constants, so the pointers stay valid after the return.
ComponentRequirementSources TestSources()
{
    static const ComponentRequirementList* tables[] = {&TestRequirementTable()};
    ComponentRequirementSources sources;
    sources.requirementTables = tables;
    sources.requirementTableCount = 1;
    sources.conflicts = kTestConflicts;
    sources.conflictCount = std::size(kTestConflicts);
    sources.multipleAllowed = kTestMultipleAllowed;
    sources.multipleAllowedCount = std::size(kTestMultipleAllowed);
    return sources;
}

// Installs the test rules around each test. The script tests derive from it, so they run under the
// same requirements, conflicts and repeat list.
class AddComponentTest : public SceneGraphTest
{
protected:
    void SetUp() override
    {
        SceneGraphTest::SetUp();
        BuildComponentRequirements(TestSources());
    }
    void TearDown() override
    {
        SceneGraphTest::TearDown();
        CleanupComponentRequirements();
        // The hook is static and outlives the test. One test stores a lambda that captures its
        // fixture, so leaving it set would let a later test call into a destroyed object. Clearing
        // it here also covers a test that an ASSERT ended early.
        TestScriptComponent::onScriptReset = nullptr;
    }

    // For game objects that were not made by NewGameObject. It records the ID and returns the same
    // object, so it can be wrapped around the creating call.
    GameObject& Track(GameObject& gameObject)
    {
        m_Created.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    // Lists class names in component order, so index 0 is the transform in these tests. Taken
    // before and after a call, two such lists show any addition, loss or reordering.
    static std::vector<std::string> ClassesOf(const GameObject& gameObject)
    {
        std::vector<std::string> names;
        for (const ComponentPair& pair : gameObject.GetComponentPairs())
            names.push_back(pair.component->GetClassType()->className);
        return names;
    }
    // The classes NeedsParts requires, in the order of its requirement set.
    static std::vector<std::string> RequiredNames(const ClassType& type)
    {
        // The order is read from the requirement set itself, so the expectations built from it
        // hold whichever part the set puts first.
        std::vector<std::string> names;
        for (const ClassType* required : FindRequiredComponents(type))
            names.push_back(required->className);
        return names;
    }
};

// ------------------------------------------------------------------------------------------
// Native components

TEST_F(AddComponentTest, RequiredComponentsAreAddedFirstInSetOrderAndTheRequestedOneIsReturned)
{
    GameObject& gameObject = NewGameObject("Machine");
    core::string error;
    Vuzad::Component* added = ::AddComponent(gameObject, TypeOf<TestAddNeedsParts>(), nullptr, &error);

    ASSERT_NE(nullptr, added);
    EXPECT_EQ(&TypeOf<TestAddNeedsParts>(), added->GetClassType());
    EXPECT_EQ(&gameObject, added->GetGameObject());
    EXPECT_TRUE(error.empty()) << error.c_str();
    // NewGameObject already provides the transform at index 0. The two parts follow at 1 and 2 in
    // set order, so the requested component is expected at index 3.
    std::vector<std::string> expected = {"Transform"};
    for (const std::string& name : RequiredNames(TypeOf<TestAddNeedsParts>()))
        expected.push_back(name);
    expected.push_back("TestAddNeedsParts");
    EXPECT_EQ(expected, ClassesOf(gameObject));
    EXPECT_EQ(added, &gameObject.GetComponentAtIndex(3));

    // A required class already present is not added again.
    GameObject& other = NewGameObject("Other");
    ::AddComponent(other, TypeOf<TestAddPartB>());
    ASSERT_NE(nullptr, ::AddComponent(other, TypeOf<TestAddNeedsParts>()));
    // TestAddPartB was added by hand and keeps index 1. Only TestAddPartA is still missing, so it
    // takes index 2 and the requested component index 3.
    EXPECT_EQ((std::vector<std::string>{"Transform", "TestAddPartB", "TestAddPartA", "TestAddNeedsParts"}), ClassesOf(other));
}

TEST_F(AddComponentTest, RefusalsReportTheirReasonAndChangeNothing)
{
    struct Case
    {
        const char* label;
        const ClassType* type;
        const ClassType* present; // added before the refused addition
        std::string expected;
    };
    // The component named as refused is the second in set order, and it clashes with the first,
    // which is still only planned. If the order is TestAddPartA, TestAddRival, the text says that
    // 'TestAddRival' conflicts with 'TestAddPartA', without the word "existing". The size check
    // protects the two index accesses in the table below.
    const std::vector<std::string> rivalsOrder = RequiredNames(TypeOf<TestAddNeedsRivals>());
    ASSERT_EQ(2u, rivalsOrder.size());
    const Case cases[] = {
        {"not a component", &TypeOf<TestCircle>(), nullptr, "Can't add component because 'TestCircle' is not derived from Component."},
        {"conflict with an existing component",
         &TypeOf<TestAddRival>(),
         &TypeOf<TestAddPartA>(),
         "Can't add component 'TestAddRival' to G because it conflicts with the existing 'TestAddPartA' derived component!"},
        {"conflict between required components",
         &TypeOf<TestAddNeedsRivals>(),
         nullptr,
         "Can't add component '" + rivalsOrder[1] + "' to G because it conflicts with the '" + rivalsOrder[0] + "' derived component!"},
        {"second single component",
         &TypeOf<TestAddPartA>(),
         &TypeOf<TestAddPartA>(),
         "Can't add component 'TestAddPartA' to G because such a component is already added to the game object!"},
        {"second transform",
         &TypeOf<Transform>(),
         nullptr,
         "Can't add component 'Transform' to G because such a component is already added to the game object!"},
        {"abstract class",
         &TypeOf<TestAddAbstractPart>(),
         nullptr,
         "Cannot add component of type 'TestAddAbstractPart' because it is abstract. Add component of type that is derived from "
         "'TestAddAbstractPart' instead."},
        {"abstract requirement",
         &TypeOf<TestAddNeedsAbstract>(),
         nullptr,
         "Adding component failed. Add required component of type 'TestAddConcreteOne' or 'TestAddConcreteTwo' to the game object 'G' "
         "first."},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.label);
        GameObject& gameObject = NewGameObject("G");
        if (test.present != nullptr)
        {
            ASSERT_NE(nullptr, ::AddComponent(gameObject, *test.present));
        }
        // Taken after the prepared component is in place, so the later comparison covers the
        // refused addition alone. For NeedsRivals it proves that the first part was not attached
        // before the clash with the second was found.
        const std::vector<std::string> before = ClassesOf(gameObject);
        core::string error;
        EXPECT_EQ(nullptr, ::AddComponent(gameObject, *test.type, nullptr, &error));
        EXPECT_EQ(test.expected, error.c_str());
        EXPECT_EQ(before, ClassesOf(gameObject));
    }
}

TEST_F(AddComponentTest, BeingDestroyedRefusesAndMultipleAllowedClassesRepeat)
{
    GameObject& gameObject = NewGameObject("G");
    ASSERT_NE(nullptr, ::AddComponent(gameObject, TypeOf<TestAddRepeatable>()));
    ASSERT_NE(nullptr, ::AddComponent(gameObject, TypeOf<TestAddRepeatable>()));
    EXPECT_EQ((std::vector<std::string>{"Transform", "TestAddRepeatable", "TestAddRepeatable"}), ClassesOf(gameObject));

    // TestAddPartA is concrete, absent and has no rival on this object, so it would otherwise be
    // accepted. The refusal can therefore come only from the pending destruction, and the count
    // stays at the transform plus two repeatable components.
    gameObject.WillDestroyGameObject();
    core::string error;
    EXPECT_EQ(nullptr, ::AddComponent(gameObject, TypeOf<TestAddPartA>(), nullptr, &error));
    EXPECT_STREQ("Can't add component to object that is being destroyed.", error.c_str());
    EXPECT_EQ(3, gameObject.GetComponentCount());
}

TEST_F(AddComponentTest, AttachingAComponentSendsDidAddComponentThenAwakensWithModeFour)
{
    GameObject& gameObject = NewGameObject("G");
    TestJournal().clear();
    TestRecorder* recorder = static_cast<TestRecorder*>(::AddComponent(gameObject, TypeOf<TestRecorder>()));
    ASSERT_NE(nullptr, recorder);
    // Attaching to an active game object awakens it once with mode 8 before the message.
    EXPECT_EQ((std::vector<std::string>{"awake ? 8", "message ? OnDidAddComponent", "awake ? 4"}), TestJournal());
    // The message carries the address of the new component as an Object pointer. The cast to
    // Object comes first because a base pointer may differ from the derived one, and the integer
    // must match the base address.
    EXPECT_EQ(reinterpret_cast<uint64_t>(static_cast<Object*>(recorder)), recorder->lastData.data);

    // The missing-component form neither checks nor sends.
    GameObject& bare =
        Track(*static_cast<GameObject*>(Object::Produce(nullptr, &TypeOf<GameObject>(), kInstanceIDNone, kMemBaseObject, kCreateDefault)));
    // This game object was produced directly and never activated, so attaching awakens the
    // component with mode 0 instead of 8. The final mode 4 awakening happens in both forms.
    TestJournal().clear();
    Vuzad::Component* missing = AddMissingComponent(bare, TypeOf<TestRecorder>());
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ((std::vector<std::string>{"awake ? 0", "awake ? 4"}), TestJournal());
    // This call has no error string, so null is the only sign of failure. Nothing is attached, and
    // the count of 1 is the recorder added above.
    EXPECT_EQ(nullptr, AddMissingComponent(bare, TypeOf<TestAddAbstractPart>()));
    EXPECT_EQ(1, bare.GetComponentCount());
}

TEST_F(AddComponentTest, AttachingASecondTransformIsRefused)
{
    GameObject& gameObject = NewGameObject("G");
    core::string error;
    // AttachNewComponent is called directly to reach its own transform check. Through
    // ::AddComponent the single-component rule would refuse first, with a different text.
    EXPECT_EQ(nullptr, AttachNewComponent(gameObject, &TypeOf<Transform>(), nullptr, nullptr, &error));
    EXPECT_STREQ("Can't add a Transform component because one is already added.", error.c_str());
    EXPECT_EQ(1, gameObject.GetComponentCount());
    EXPECT_EQ(nullptr, AttachNewComponent(gameObject, nullptr, nullptr, nullptr, &error));

    // Emptied so that the text compared next can only come from the failed creation and not from
    // the calls above.
    error = "";
    EXPECT_EQ(nullptr, AttachNewComponent(gameObject, &TypeOf<TestAddAbstractPart>(), nullptr, nullptr, &error));
    // The class ID is printed as eight hexadecimal digits: 1999013804 becomes 0x772687AC.
    EXPECT_STREQ(FormatToString("Failure to create component of type 'TestAddAbstractPart' (0x%08X)", 1999013804u).c_str(), error.c_str());
}

TEST_F(AddComponentTest, ARectTransformReplacesTheTransformInPlace)
{
    GameObject& parent = NewGameObject("Parent");
    // The object sits between a parent and a child, so the replacement has to repair links in both
    // directions.
    GameObject& gameObject = NewChild(parent, "G");
    GameObject& child = NewChild(gameObject, "Child");
    ::AddComponent(gameObject, TypeOf<TestAddPartA>());
    Transform* old = &TransformOf(gameObject);
    // Kept because the old transform is destroyed by the replacement and its pointer must not be
    // used afterwards. Looking up the ID is how the test shows that it is gone.
    const InstanceID oldID = old->GetInstanceID();

    core::string error;
    Vuzad::Component* added = ::AddComponent(gameObject, TypeOf<UI::RectTransform>(), nullptr, &error);
    ASSERT_NE(nullptr, added) << error.c_str();
    // The new transform takes over index 0 and is not appended behind TestAddPartA, so code that
    // expects the transform first keeps working.
    EXPECT_EQ((std::vector<std::string>{"RectTransform", "TestAddPartA"}), ClassesOf(gameObject));
    Transform& rect = *static_cast<Transform*>(added);
    EXPECT_EQ(&rect, gameObject.QueryTransform());
    EXPECT_EQ(&TransformOf(parent), rect.GetParent());
    ASSERT_EQ(1, rect.GetChildrenCount());
    EXPECT_EQ(&TransformOf(child), rect.GetChild(0));
    EXPECT_EQ(&rect, TransformOf(child).GetParent());
    EXPECT_EQ(&rect, TransformOf(parent).GetChild(0));
    EXPECT_EQ(nullptr, InstanceIDToObjectNoRead(oldID, true));
    EXPECT_TRUE(HierarchyIsConsistent(rect));

    // A second one is refused like any single component.
    EXPECT_EQ(nullptr, ::AddComponent(gameObject, TypeOf<UI::RectTransform>(), nullptr, &error));
    EXPECT_STREQ("Can't add component 'RectTransform' to G because such a component is already added to the game object!", error.c_str());
}

TEST_F(AddComponentTest, AddingByNameTakesTheBareNameAfterTheEnginePrefix)
{
    struct Case
    {
        const char* name;
        const char* expectedClass; // null: refused
        const char* expectedError;
    };
    // TestCircle is a registered class but not a component, so it gets a different refusal from a
    // name that no class has. The last error shows the bare name, since the prefix is removed
    // before the lookup.
    const Case cases[] = {
        {"TestAddPartA", "TestAddPartA", ""},
        {"VuzadEngine.TestAddPartB", "TestAddPartB", ""},
        {"TestCircle", nullptr, "Can't add component because 'TestCircle' is not derived from Component."},
        {"VuzadEngine.NoSuchThing", nullptr, "Can't add component because class 'NoSuchThing' doesn't exist!"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.name);
        GameObject& gameObject = NewGameObject("G");
        core::string error;
        Vuzad::Component* added = AddComponentByName(gameObject, test.name, &error);
        EXPECT_STREQ(test.expectedError, error.c_str());
        if (test.expectedClass == nullptr)
        {
            EXPECT_EQ(nullptr, added);
            EXPECT_EQ(1, gameObject.GetComponentCount());
            continue;
        }
        ASSERT_NE(nullptr, added);
        EXPECT_STREQ(test.expectedClass, added->GetClassType()->className);
    }
}

TEST_F(AddComponentTest, CreatedGameObjectsGetTheirComponentsAndLogFailures)
{
    // The list ends at the null pointer. The created object starts without components, so the
    // transform is named explicitly and first. TestAddNeedsParts then brings its two parts, giving
    // 1 + 2 + 1 = 4 components with the requested one at index 3.
    const char* const names[] = {"Transform", "TestAddNeedsParts", nullptr};
    GameObject& made = Track(CreateGameObjectWithComponents("Made", names));
    EXPECT_STREQ("Made", made.GetName());
    EXPECT_NE(kInstanceIDNone, made.GetInstanceID());
    EXPECT_EQ(&made, InstanceIDToObjectNoRead(made.GetInstanceID(), true));
    EXPECT_TRUE(made.IsActive());
    EXPECT_EQ(4, made.GetComponentCount());
    EXPECT_EQ("Transform", ClassesOf(made)[0]);
    EXPECT_EQ("TestAddNeedsParts", ClassesOf(made)[3]);

    TestConsoleCapture console;
    // The unknown name follows a valid one, to show that its failure is logged while the game
    // object and the transform already added are kept.
    const char* const hiddenNames[] = {"Transform", "NoSuchClass", nullptr};
    GameObject& hidden = Track(CreateGameObjectWithHideFlags("Hidden", false, 61, hiddenNames));
    EXPECT_FALSE(hidden.IsSelfActive());
    EXPECT_FALSE(hidden.IsActive());
    EXPECT_EQ(61u, hidden.GetHideFlags());
    ASSERT_EQ(1, hidden.GetComponentCount());
    // The flags are set on the game object before its components are added, and the transform ends
    // up with the same value.
    EXPECT_EQ(61u, hidden.GetComponentAtIndex(0).GetHideFlags());
    EXPECT_NE(std::string::npos, console.GetText().find("Can't add component because class 'NoSuchClass' doesn't exist!"));
    EXPECT_NE(std::string::npos, console.GetText().find("Runtime/Misc/GameObjectUtility"));
}

// ------------------------------------------------------------------------------------------
// Script components

class AddScriptComponentTest : public AddComponentTest
{
protected:
    // The native class behind every script component. ClassesOf shows the same name for all
    // scripts, so tests that must tell them apart also read the script class.
    const ClassType& Host() { return TypeOf<TestScriptComponent>(); }
    ScriptingClassPtr ScriptClassAt(GameObject& gameObject, int32_t index)
    {
        // The cast is unchecked, so the index must be that of a script component and not the
        // transform or a native part.
        return static_cast<TestScriptComponent&>(gameObject.GetComponentAtIndex(index)).scriptClass;
    }

    // The third value is the base class, the fourth forbids more than one on a game object, and
    // the braces hold the required classes. The flag is set on Unique only; Special derives from
    // it and is still bound by it.
    FakeManagedClass m_Unique{"Unique", "Game", nullptr, true, {}};
    FakeManagedClass m_Special{"Special", "Game", &m_Unique, false, {}};
    FakeManagedClass m_Ammo{"Ammo", "Game", nullptr, false, {}};
    // No test registers this class with the script services, so it has no script asset. That makes
    // it the requirement that is skipped when Turret is added.
    FakeManagedClass m_Ghost{"Ghost", "Game", nullptr, false, {}};
    // The managed face of the native TestAddPartA. SetNativeCounterpart connects the two, which is
    // why Turret's requirement is met by the native component.
    FakeManagedClass m_ManagedPartA{"TestAddPartA", "VuzadEngine", nullptr, false, {}};
    FakeManagedClass m_Turret{"Turret", "Game", nullptr, false, {&m_ManagedPartA, &m_Ammo, &m_Ghost}};
};

TEST_F(AddScriptComponentTest, WithoutServicesNoScriptIsFound)
{
    GameObject& gameObject = NewGameObject("G");
    core::string error;
    // The fixture has a Turret class, but no services object exists in this test, so the name
    // cannot be resolved and the error is the same as for an unknown class.
    EXPECT_EQ(nullptr, AddComponentByName(gameObject, "Turret", &error));
    EXPECT_STREQ("Can't add component because class 'Turret' doesn't exist!", error.c_str());
}

TEST_F(AddScriptComponentTest, AScriptFoundByNameIsAddedWithItsAsset)
{
    // Never passed to the functions under test: creating it is enough for them to find its
    // scripts.
    FakeScriptServices services;
    services.AddScript(&m_Ammo);
    GameObject& gameObject = NewGameObject("G");
    core::string error;
    Vuzad::Component* added = AddComponentByName(gameObject, "Ammo", &error);
    ASSERT_NE(nullptr, added) << error.c_str();
    EXPECT_EQ(&Host(), added->GetClassType());
    EXPECT_EQ(m_Ammo.Ptr(), ScriptClassAt(gameObject, 1));
    EXPECT_EQ((std::vector<std::string>{"asset Ammo"}), services.assignments);

    // Without an asset the component is given its class.
    ASSERT_NE(nullptr, AttachNewComponent(gameObject, &Host(), m_Ghost.Ptr(), nullptr, &error));
    // The log keeps earlier entries, so the assignment by asset comes first and the one by class
    // is added behind it.
    EXPECT_EQ((std::vector<std::string>{"asset Ammo", "class Ghost"}), services.assignments);
}

TEST_F(AddScriptComponentTest, InvalidScriptsAreRefusedByTheirValidityCode)
{
    struct Case
    {
        int32_t code;
        const char* expected;
    };
    const Case cases[] = {
        {-1, "Script Ammo has not finished compilation yet. Please wait until compilation of the script has finished and try again."},
        {-3, "Can't add script behaviour Ammo. The scripts file name does not match the name of the class defined in the script!"},
        {-4, "Can't add script behaviour Ammo. The script class can't be abstract!"},
        {-5, "Can't add script behaviour Ammo. The script can't be an interface!"},
        {-6, "Can't add script behaviour Ammo. Generic MonoBehaviours are not supported!"},
        {-2, "Can't add script behaviour Ammo. The script needs to derive from MonoBehaviour!"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.code);
        FakeScriptServices services;
        // Each case creates its own services and registers the same script with another validity
        // code, so no code carries over from the previous case.
        services.AddScript(&m_Ammo, test.code);
        GameObject& gameObject = NewGameObject("G");
        core::string error;
        EXPECT_EQ(nullptr, ::AddComponent(gameObject, Host(), m_Ammo.Ptr(), &error));
        EXPECT_STREQ(test.expected, error.c_str());
        EXPECT_EQ(1, gameObject.GetComponentCount());
        // The refusal comes before any component is given its script, so the assignment log is
        // empty as well.
        EXPECT_TRUE(services.assignments.empty());
    }
    core::string error;
    EXPECT_FALSE(CheckScriptValidForAdding(nullptr, &error));
    EXPECT_STREQ("Can't add script behaviour because the script couldn't be found.", error.c_str());
}

TEST_F(AddScriptComponentTest, DisallowMultipleUsesTheShortFormForItsOwnClassAndTheLongFormForASubclass)
{
    FakeScriptServices services;
    services.AddScript(&m_Unique);
    services.AddScript(&m_Special);

    GameObject& plain = NewGameObject("Plain");
    ASSERT_NE(nullptr, ::AddComponent(plain, Host(), m_Unique.Ptr()));
    core::string error;
    EXPECT_EQ(nullptr, ::AddComponent(plain, Host(), m_Special.Ptr(), &error));
    // Unique is present and its subclass Special is refused, with the short text. In the opposite
    // order below, the present component is the subclass, and a second line names the class that
    // may exist only once.
    EXPECT_STREQ("Can't add 'Special' to Plain because a 'Unique' is already added to the game object!", error.c_str());
    EXPECT_EQ(2, plain.GetComponentCount());

    GameObject& derived = NewGameObject("Derived");
    ASSERT_NE(nullptr, ::AddComponent(derived, Host(), m_Special.Ptr()));
    EXPECT_EQ(nullptr, ::AddComponent(derived, Host(), m_Unique.Ptr(), &error));
    EXPECT_STREQ("Can't add 'Unique' to Derived because a 'Special' is already added to the game object!\nA GameObject can only contain one "
                 "'Unique' component.",
                 error.c_str());
    EXPECT_EQ(2, derived.GetComponentCount());

    // Scripts without the attribute repeat.
    services.AddScript(&m_Ammo);
    ASSERT_NE(nullptr, ::AddComponent(derived, Host(), m_Ammo.Ptr()));
    ASSERT_NE(nullptr, ::AddComponent(derived, Host(), m_Ammo.Ptr()));
    // Special and the transform make 2, and Ammo, which neither has the flag nor inherits it, is
    // added twice.
    EXPECT_EQ(4, derived.GetComponentCount());
}

TEST_F(AddScriptComponentTest, RequiredClassesOfAScriptAreAddedNativelyOrAsScripts)
{
    FakeScriptServices services;
    services.AddScript(&m_Turret);
    services.AddScript(&m_Ammo);
    services.SetNativeCounterpart(TypeOf<TestAddPartA>(), m_ManagedPartA);

    // The engine class natively, the script with an asset as a script; the one without is ignored.
    GameObject& gameObject = NewGameObject("G");
    core::string error;
    Vuzad::Component* added = ::AddComponent(gameObject, Host(), m_Turret.Ptr(), &error);
    ASSERT_NE(nullptr, added) << error.c_str();
    // Requirements are attached in the order Turret lists them, and Turret itself comes last.
    // Ghost leaves no component and does not make the addition fail.
    EXPECT_EQ((std::vector<std::string>{"Transform", "TestAddPartA", "TestScriptComponent", "TestScriptComponent"}), ClassesOf(gameObject));
    EXPECT_EQ(m_Ammo.Ptr(), ScriptClassAt(gameObject, 2));
    EXPECT_EQ(m_Turret.Ptr(), ScriptClassAt(gameObject, 3));
    EXPECT_EQ(added, &gameObject.GetComponentAtIndex(3));

    // Components already there satisfy them: natively through the managed counterpart.
    ASSERT_NE(nullptr, ::AddComponent(gameObject, Host(), m_Turret.Ptr(), &error)) << error.c_str();
    // Only the second Turret is new, so 4 becomes 5. Had the existing Ammo not been recognised, a
    // further one would have been added, since Ammo may repeat, and the count would be 6.
    EXPECT_EQ(5, gameObject.GetComponentCount());
}

TEST_F(AddScriptComponentTest, AScriptThatDestroysItselfYieldsNullAndKeepsWhatCameBefore)
{
    FakeScriptServices services;
    services.AddScript(&m_Turret);
    services.AddScript(&m_Ammo);
    // Checks the script class so that only Turret destroys itself. Ammo, added before it as a
    // requirement, is reset without harm and stays.
    TestScriptComponent::onScriptReset = [this](TestScriptComponent& component) {
        if (component.scriptClass == m_Turret.Ptr())
            DestroyComponentForTest(component);
    };
    GameObject& gameObject = NewGameObject("G");
    EXPECT_EQ(nullptr, ::AddComponent(gameObject, Host(), m_Turret.Ptr()));
    // Nothing is rolled back: the requirements were complete components before Turret was
    // attached, so they remain although the call returned null.
    EXPECT_EQ((std::vector<std::string>{"Transform", "TestAddPartA", "TestScriptComponent"}), ClassesOf(gameObject));

    // Destroyed while given its script.
    TestScriptComponent::onScriptReset = nullptr;
    services.destroyOnSetScript = true;
    // Ammo may repeat, so this addition is not refused by a rule. The null result comes from the
    // component being destroyed during script assignment, and the count stays at 3.
    EXPECT_EQ(nullptr, ::AddComponent(gameObject, Host(), m_Ammo.Ptr()));
    EXPECT_EQ(3, gameObject.GetComponentCount());
}
}
