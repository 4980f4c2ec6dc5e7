// Component queries by System.Type over a small hierarchy of engine and script components.
#include <map>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
std::string ExceptionText(ScriptingExceptionPtr exception)
{
    ScriptingExceptionInfo info;
    ScriptingExceptionExtractInfo(exception, info);
    return info.message.c_str();
}

// root [T, QueriedScript]
//   a [T, DerivedQueriedScript]
//     a1 [T]
//   b, inactive [T, OtherScript]
//     b1 [T, QueriedScript]
class ComponentQueries : public testing::Test
{
protected:
    static void SetUpTestSuite() { GetMonoManager().RebuildClassIDToScriptingClass(); }

    void SetUp() override
    {
        m_Root = &NewGameObject("root", nullptr, true);
        AddScript("root", *m_Root, "QueriedScript");
        GameObject& a = NewGameObject("a", m_Root, true);
        AddScript("a", a, "DerivedQueriedScript");
        NewGameObject("a1", &a, true);
        GameObject& b = NewGameObject("b", m_Root, false);
        AddScript("b", b, "OtherScript");
        GameObject& b1 = NewGameObject("b1", &b, true);
        AddScript("b1", b1, "QueriedScript");
    }

    void TearDown() override { DestroyObjectNow(m_Root); }

    GameObject& NewGameObject(const char* name, GameObject* parent, bool active)
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.SetName(name);
        Transform& transform = ProduceObject<Transform>();
        gameObject.AddComponentInternal(transform);
        if (parent != nullptr)
        {
            EXPECT_TRUE(transform.SetParent(parent->QueryTransform()));
        }
        if (active)
            gameObject.Activate();
        m_Objects[name] = &gameObject;
        m_Labels[&transform] = std::string(name) + ".T";
        return gameObject;
    }

    void AddScript(const char* name, GameObject& gameObject, const char* className)
    {
        TestScriptComponent& script = ProduceObject<TestScriptComponent>();
        script.scriptClass = TestClass(className);
        gameObject.AddComponentInternal(script);
        AttachScriptingWrapper(&script, ScriptingObjectNew(script.scriptClass));
        m_Labels[&script] = std::string(name) + ".S";
    }

    std::string Label(ScriptingObjectPtr wrapper) const
    {
        auto found = m_Labels.find(ScriptingObjectGetCachedPtr<Object>(wrapper));
        return found != m_Labels.end() ? found->second : "?";
    }

    std::vector<std::string> Labels(ScriptingObjectPtr result) const
    {
        std::vector<std::string> labels;
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(result);
        for (int32_t i = 0; i < ScriptingArrayGetLength(array); ++i)
            labels.push_back(Label(*ScriptingArrayObjectSlot(array, i)));
        return labels;
    }

    FakeScriptServices m_Services;
    GameObject* m_Root = nullptr;
    std::map<std::string, GameObject*> m_Objects;
    std::map<const Object*, std::string> m_Labels;
};

TEST_F(ComponentQueries, SearchShapesAndMatchingByKind)
{
    struct Case
    {
        const char* start;
        ScriptingClassPtr klass;
        bool recursive;
        int32_t direction;
        bool includeInactive;
        bool single;
        std::vector<std::string> expected;
    };
    ScriptingClassPtr transform = EngineClass("Transform");
    ScriptingClassPtr queried = TestClass("QueriedScript");
    const Case cases[] = {
        // Native class: its components and those of derived classes.
        {"root", transform, true, kSearchChildren, false, false, {"root.T", "a.T", "a1.T"}},
        {"root", transform, true, kSearchChildren, true, false, {"root.T", "a.T", "a1.T", "b.T", "b1.T"}},
        {"root", EngineClass("Component"), false, kSearchChildren, false, false, {"root.T", "root.S"}},
        // Script class: hosts whose script is the class or derives from it.
        {"root", queried, true, kSearchChildren, false, false, {"root.S", "a.S"}},
        {"root", queried, true, kSearchChildren, true, false, {"root.S", "a.S", "b1.S"}},
        // The engine class of script components is the native MonoBehaviour, which these test hosts are not.
        {"root", EngineClass("MonoBehaviour"), false, kSearchChildren, false, false, {}},
        {"root", TestClass("OtherScript"), true, kSearchChildren, false, false, {}},
        // Interface: scripts and engine components whose managed class implements it.
        {"root", TestClass("IQueried"), true, kSearchChildren, false, false, {"root.S", "a.S"}},
        {"root", ScriptingGetCorlibClass("System.Collections", "IEnumerable"), false, kSearchChildren, false, false, {"root.T"}},
        // The start object is searched whatever its active state.
        {"b", TestClass("OtherScript"), true, kSearchChildren, false, false, {"b.S"}},
        // Parents: only objects active in the hierarchy unless inactive ones are included.
        {"b1", transform, true, kSearchParents, false, false, {"root.T"}},
        {"b1", transform, true, kSearchParents, true, false, {"b1.T", "b.T", "root.T"}},
        {"a1", queried, true, kSearchParents, false, false, {"a.S", "root.S"}},
        {"a1", queried, false, kSearchParents, false, false, {}},
        // A single result is the first match.
        {"root", queried, true, kSearchChildren, true, true, {"root.S"}},
        {"a1", queried, true, kSearchParents, false, true, {"a.S"}},
        {"a1", queried, false, kSearchChildren, false, true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "from " << c.start << " for " << ScriptingClassGetName(c.klass) << (c.recursive ? " recursive" : "")
                                        << (c.direction == kSearchParents ? " parents" : "") << (c.includeInactive ? " inactive" : "")
                                        << (c.single ? " single" : ""));
        GetComponentsArgs args;
        args.gameObject = m_Objects.at(c.start);
        args.systemType = TypeOf(c.klass);
        args.recursive = c.recursive;
        args.searchParents = c.direction;
        args.includeInactive = c.includeInactive;
        args.singleResult = c.single;
        ScriptingExceptionPtr exception = reinterpret_cast<ScriptingExceptionPtr>(m_Root);
        ScriptingObjectPtr result = GetComponentsImplementation(args, &exception);
        EXPECT_EQ(nullptr, exception);
        if (c.single)
        {
            if (c.expected.empty())
                EXPECT_EQ(nullptr, result);
            else
                EXPECT_EQ(c.expected[0], Label(result));
            continue;
        }
        ASSERT_NE(nullptr, result);
        EXPECT_EQ(ScriptingArrayClassGet(EngineClass("Component"), 1), ScriptingObjectGetClass(result));
        EXPECT_EQ(c.expected, Labels(result));
    }
}

TEST_F(ComponentQueries, ArrayOfTheRequestedClassAndTheFastPath)
{
    GetComponentsArgs args;
    args.gameObject = m_Root;
    args.systemType = TypeOf(EngineClass("Transform"));
    args.recursive = true;
    args.typeIsArrayType = true;
    ScriptingObjectPtr result = GetComponentsImplementation(args, nullptr);
    ASSERT_NE(nullptr, result);
    EXPECT_EQ(ScriptingArrayClassGet(EngineClass("Transform"), 1), ScriptingObjectGetClass(result));
    EXPECT_EQ((std::vector<std::string>{"root.T", "a.T", "a1.T"}), Labels(result));

    ScriptingObjectPtr first = GetComponentByManagedTypeFastPath(*m_Root, TypeOf(EngineClass("Transform")));
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(first, GetComponentByManagedTypeFastPath(*m_Root, TypeOf(EngineClass("Transform"))));
    EXPECT_EQ(first, ScriptingWrapperFor(m_Root->QueryTransform()));
    EXPECT_EQ("root.S", Label(GetComponentByManagedTypeFastPath(*m_Root, TypeOf(TestClass("IQueried")))));
    EXPECT_EQ(nullptr, GetComponentByManagedTypeFastPath(*m_Objects.at("a1"), TypeOf(TestClass("QueriedScript"))));
}

TEST_F(ComponentQueries, NullTypeAndLoadingHierarchyAreHandedOutAsExceptions)
{
    GetComponentsArgs args;
    args.gameObject = m_Root;
    ScriptingExceptionPtr exception = nullptr;
    EXPECT_EQ(nullptr, GetComponentsImplementation(args, &exception));
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("ArgumentException: Type cannot be null.", ExceptionText(exception));

    // A child transform without game object: the scene is still loading.
    Transform& loading = ProduceObject<Transform>();
    Transform& parent = *m_Objects.at("a")->QueryTransform();
    parent.GetChildrenInternal().push_back(&loading);
    args.systemType = TypeOf(TestClass("OtherScript"));
    args.recursive = true;
    args.includeInactive = true;
    exception = nullptr;
    EXPECT_EQ(nullptr, GetComponentsImplementation(args, &exception));
    parent.GetChildrenInternal().pop_back();
    DestroySingleObject(&loading);
    ASSERT_NE(nullptr, exception);
    EXPECT_EQ("InvalidOperationException: Accessing game object transform hiearchy before loading of scene has completed. This is not allowed.",
              ExceptionText(exception));
}

TEST_F(ComponentQueries, ListIsRefilledInPlaceOrGivenANewBackingArray)
{
    const ManagedListLayout& layout = GetManagedListLayout();
    ASSERT_TRUE(layout.IsValid());
    auto items = [&](ScriptingObjectPtr list) { return *reinterpret_cast<ScriptingArrayPtr*>(reinterpret_cast<char*>(list) + layout.itemsOffset); };
    auto version = [&](ScriptingObjectPtr list) { return *reinterpret_cast<int32_t*>(reinterpret_cast<char*>(list) + layout.versionOffset); };

    struct Case
    {
        int32_t held;
        int32_t expectedLength; // of the backing array afterwards
    };
    for (const Case& c : {Case{8, 8}, Case{0, 3}})
    {
        SCOPED_TRACE(c.held);
        ScriptingInvocation make(TestMethod("ComponentLists", "Filled"));
        make.AddInt(c.held);
        ScriptingObjectPtr list = make.Invoke(nullptr);
        ASSERT_NE(nullptr, list);
        ScriptingInvocation enumerate(TestMethod("ComponentLists", "Enumerate"));
        enumerate.AddObject(list);
        ScriptingObjectPtr enumerator = enumerate.Invoke(nullptr);
        const int32_t before = version(list);

        GetComponentsArgs args;
        args.gameObject = m_Root;
        args.systemType = TypeOf(EngineClass("Transform"));
        args.recursive = true;
        args.resultList = list;
        EXPECT_EQ(nullptr, GetComponentsImplementation(args, nullptr));

        ScriptingInvocation count(TestMethod("ComponentLists", "Count"));
        count.AddObject(list);
        EXPECT_EQ(3, count.InvokeInt(nullptr));
        EXPECT_EQ(before + 1, version(list));
        ScriptingInvocation step(TestMethod("ComponentLists", "Step"));
        step.AddObject(enumerator);
        EXPECT_STREQ("modified", ScriptingStringToCoreString(step.InvokeString(nullptr)).c_str());
        ScriptingArrayPtr array = items(list);
        ASSERT_EQ(c.expectedLength, ScriptingArrayGetLength(array));
        EXPECT_EQ(ScriptingArrayClassGet(EngineClass("Component"), 1), ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(array)));
        const char* const expected[] = {"root.T", "a.T", "a1.T"};
        for (int32_t i = 0; i < c.expectedLength; ++i)
        {
            ScriptingInvocation at(TestMethod("ComponentLists", "At"));
            at.AddObject(list);
            at.AddInt(i);
            if (i < 3)
                EXPECT_EQ(expected[i], Label(at.Invoke(nullptr))) << i;
            else
                EXPECT_EQ(nullptr, *ScriptingArrayObjectSlot(array, i)) << i;
        }
    }
}

TEST(ManagedListLayout, ListClassWithoutTheFieldsIsReported)
{
    ManagedListLayout layout;
    ScopedLogCapture capture;
    EXPECT_FALSE(LookUpManagedListLayout(TestClass("Marked"), layout));
    EXPECT_FALSE(layout.IsValid());
    ASSERT_EQ(3u, capture.GetEntries().size());
    EXPECT_EQ("The list class Marked has no field _items: component lists cannot be filled.", capture.GetEntries()[0].message);
    EXPECT_EQ(kModeError, capture.GetEntries()[0].mode);
}
}
