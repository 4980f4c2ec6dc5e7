// Managed wrappers of native objects and the object services built on them.
#include <algorithm>
#include <atomic>
#include <thread>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// Checks the link between native objects and their managed wrappers: how a wrapper is made, shared
// between threads and replaced after collection, which native class a managed class stands for,
// and which objects a search by managed type returns. The class map is rebuilt once, ahead of the
// first test, because wrapping and class lookup both draw on it. Tests get their game objects from
// NewGameObject, which notes instance IDs in m_Created, and TearDown destroys whatever those IDs
// still lead to.
class ScriptingObjectServices : public testing::Test
{
protected:
    static void SetUpTestSuite() { GetMonoManager().RebuildClassIDToScriptingClass(); }
    void TearDown() override
    {
        // IDs are kept instead of pointers, so an object that is already gone is looked up as null
        // and skipped, where a stored pointer would dangle.
        for (InstanceID id : m_Created)
            if (Object* object = FindRegisteredObject(id))
            {
                // The filter test leaves one object marked persistent; the mark is dropped before
                // the object is destroyed.
                object->SetIsPersistent(false);
                DestroyObjectNow(object);
            }
    }

    // The transform is attached before activation. With `active` false the Activate call is left
    // out, which gives the search test its inactive object.
    GameObject& NewGameObject(bool active = true)
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        if (active)
            gameObject.Activate();
        m_Created.push_back(gameObject.GetInstanceID());
        return gameObject;
    }

    dynamic_array<InstanceID> m_Created{kMemTempAlloc};
};

TEST_F(ScriptingObjectServices, WrapperIsMadeOnDemandOnceAndFoundByInstanceID)
{
    GameObject& gameObject = NewGameObject();
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&gameObject);
    ASSERT_NE(nullptr, wrapper);
    EXPECT_EQ(EngineClass("GameObject"), ScriptingObjectGetClass(wrapper));
    EXPECT_EQ(&gameObject, ScriptingObjectGetCachedPtr<Object>(wrapper));
    // Pointers are compared, so asking again by object or by ID must give the very same wrapper,
    // not an equal second one.
    EXPECT_EQ(wrapper, ScriptingWrapperFor(&gameObject));
    EXPECT_EQ(wrapper, ScriptingWrapperForInstanceID(gameObject.GetInstanceID()));
    EXPECT_EQ(gameObject.GetInstanceID(), ScriptingObjectGetInstanceID(wrapper));

    EXPECT_EQ(nullptr, ScriptingWrapperFor(nullptr));
    EXPECT_EQ(nullptr, ScriptingWrapperForInstanceID(kInstanceIDNone));
    EXPECT_EQ(nullptr, ScriptingWrapperForInstanceID(-2000000000));

    // A script component's wrapper is its script instance: none is made for it.
    TestScriptComponent& script = ProduceObject<TestScriptComponent>();
    gameObject.AddComponentInternal(script);
    EXPECT_EQ(nullptr, ScriptingWrapperFor(&script));
    // A native class without managed class of its own gets its nearest base's.
    TestScriptAsset& asset = ProduceObject<TestScriptAsset>();
    // The asset hangs on no game object, so its ID is noted by hand for TearDown; the script above
    // was attached to one and is not noted.
    m_Created.push_back(asset.GetInstanceID());
    ScriptingObjectPtr assetWrapper = ScriptingWrapperFor(&asset);
    ASSERT_NE(nullptr, assetWrapper);
    EXPECT_EQ(EngineClass("Object"), ScriptingObjectGetClass(assetWrapper));
}

TEST_F(ScriptingObjectServices, TwoThreadsAskingAtOnceGetOneWrapper)
{
    // A race may not show on a single try, hence the rounds. Each needs a fresh game object, since
    // once an object has its wrapper there is no creation left to race for.
    for (int round = 0; round < 50; ++round)
    {
        GameObject& gameObject = NewGameObject();
        std::atomic<int> ready{0};
        ScriptingObjectPtr seen[2] = {};
        auto ask = [&](int index) {
            // Entered before the counter goes up, so that its cost falls ahead of the common start
            // and not between the start and the request.
            ManagedThreadScope scope;
            ready.fetch_add(1);
            // Both threads spin until the count reaches 2. Spinning without a sleep keeps their
            // requests as close together as possible.
            while (ready.load() < 2)
            {
            }
            // Each thread writes its own slot and the slots are read only after both joins, so no
            // lock is needed.
            seen[index] = ScriptingWrapperFor(&gameObject);
        };
        std::thread first(ask, 0);
        std::thread second(ask, 1);
        first.join();
        second.join();
        ASSERT_NE(nullptr, seen[0]);
        ASSERT_EQ(seen[0], seen[1]) << "round " << round;
        // Two equal answers must also be the wrapper that the object's own record holds.
        ASSERT_EQ(seen[0], gameObject.GetManagedWrapper().Resolve());
        ASSERT_EQ(&gameObject, ScriptingObjectGetCachedPtr<Object>(seen[1]));
    }
}

TEST_F(ScriptingObjectServices, CollectedWeakWrapperIsReplaced)
{
    GameObject& gameObject = NewGameObject();
    // The record is given a weak wrapper directly, made on a thread that ends, so that no native
    // stack or register still holds it.
    std::thread([&gameObject] {
        ManagedThreadScope scope;
        ScriptingObjectPtr weak = ScriptingObjectNew(EngineClass("GameObject"));
        // The getter gives a const reference, so the cast lets the test fill the record in place.
        // A weak handle does not keep its target alive.
        const_cast<ManagedGCHandle&>(gameObject.GetManagedWrapper()).Acquire(weak, kGCHandleWeak);
    }).join();
    ScriptingGCCollect();
    // Fatal on failure: if the weak wrapper survived the collection, the request below would find
    // it and replace nothing.
    ASSERT_EQ(nullptr, gameObject.GetManagedWrapper().Resolve());

    ScriptingObjectPtr replaced = ScriptingWrapperFor(&gameObject);
    ASSERT_NE(nullptr, replaced);
    // The new wrapper is held strongly, although the record held a weak one before.
    EXPECT_EQ(kGCHandleStrong, gameObject.GetManagedWrapper().m_Kind);
    EXPECT_EQ(replaced, gameObject.GetManagedWrapper().Resolve());
    EXPECT_EQ(&gameObject, ScriptingObjectGetCachedPtr<Object>(replaced));
}

TEST_F(ScriptingObjectServices, ManagedClassesStandForTheirNativeClasses)
{
    struct Case
    {
        ScriptingClassPtr klass;
        // Null means that no native class stands for the managed one.
        const ClassType* expected;
    };
    const Case cases[] = {
        {EngineClass("Transform"), &Transform::GetClassTypeStatic()},
        {EngineClass("Component"), &Vuzad::Component::GetClassTypeStatic()},
        {EngineClass("Object"), &Object::GetClassTypeStatic()},
        // No native namesake: the nearest base's.
        {TestClass("EngineObjectSubclass"), &Object::GetClassTypeStatic()},
        // A script class takes only a script-hosting native class, so not the engine class it is
        // named after but MonoBehaviour.
        {LookupScriptingClass(kTestAssembly, "ScriptingTests.Named", "Transform"), &MonoBehaviour::GetClassTypeStatic()},
        {TestClass("QueriedScript"), &MonoBehaviour::GetClassTypeStatic()},
        {ScriptingGetCorlibClass("System", "String"), nullptr},
    };
    for (const Case& c : cases)
    {
        // Guards the String row above all: its expected answer is null, so a class that failed to
        // load might pass unnoticed.
        ASSERT_NE(nullptr, c.klass);
        EXPECT_EQ(c.expected, ScriptingClassToClassType(c.klass)) << ScriptingClassGetName(c.klass);
    }
}

TEST_F(ScriptingObjectServices, FindAllObjectsOfTypeRejectsTypesWithoutEngineClass)
{
    ScopedLogCapture capture;
    EXPECT_EQ(nullptr, FindAllObjectsOfType(nullptr, kFindObjectsSkipHidden));
    EXPECT_EQ(nullptr, FindAllObjectsOfType(ScriptingClassGetSystemTypeObject(ScriptingGetCorlibClass("System", "String")), kFindObjectsSkipHidden));
    // Fatal on failure, because entries 0 and 1 are read next. Both rejected calls log one entry
    // each, in call order.
    ASSERT_EQ(2u, capture.GetEntries().size());
    EXPECT_EQ("FindAllObjectsOfType: Invalid Type", capture.GetEntries()[0].message);
    EXPECT_EQ("FindAllObjectsOfType: The type has to be derived from VuzadEngine.Object. Type is String.", capture.GetEntries()[1].message);
    EXPECT_EQ(kModeError, capture.GetEntries()[1].mode);
}

// Three of the four objects differ from the first in one property each. Only membership and order
// are checked, not the number of results, so other live objects do not disturb the test.
TEST_F(ScriptingObjectServices, FindAllObjectsOfTypeFiltersByMode)
{
    GameObject& active = NewGameObject();
    GameObject& inactive = NewGameObject(false);
    GameObject& persistent = NewGameObject();
    persistent.SetIsPersistent(true);
    GameObject& hidden = NewGameObject();
    hidden.SetHideFlags(Object::kHideFlagsDontUnloadWithScene);
    Object* const objects[] = {&active, &inactive, &persistent, &hidden};

    struct Case
    {
        ScriptingClassPtr klass;
        int32_t mode;
        bool found[4]; // active, inactive, persistent, hidden: the game object or its transform
    };
    // In the active mode the persistent game object drops out while its transform is still found,
    // yet the hide flag set on a game object keeps out its transform too. The Component row finds
    // transforms, so a search covers derived classes.
    const Case cases[] = {
        {EngineClass("GameObject"), kFindObjectsSkipHidden, {true, true, true, false}},
        {EngineClass("GameObject"), kFindObjectsActiveInScene, {true, false, false, false}},
        {EngineClass("GameObject"), kFindObjectsIncludeHidden, {true, true, true, true}},
        {EngineClass("Transform"), kFindObjectsActiveInScene, {true, false, true, false}},
        {EngineClass("Component"), kFindObjectsSkipHidden, {true, true, true, false}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << ScriptingClassGetName(c.klass) << " mode " << c.mode);
        ScriptingArrayPtr found = FindAllObjectsOfType(ScriptingClassGetSystemTypeObject(c.klass), c.mode);
        ASSERT_NE(nullptr, found);
        // The array's element class is the class asked for, so the Component row gets a Component
        // array even for the transforms in it.
        EXPECT_EQ(ScriptingArrayClassGet(c.klass, 1), ScriptingObjectGetClass(reinterpret_cast<ScriptingObjectPtr>(found)));
        dynamic_array<Object*> natives(kMemTempAlloc);
        for (int32_t i = 0; i < ScriptingArrayGetLength(found); ++i)
            natives.push_back(ScriptingObjectGetCachedPtr<Object>(*ScriptingArrayObjectSlot(found, i)));
        // Results must come in ascending instance ID order. The comparison dereferences the
        // natives, so it relies on every wrapper having its cached pointer.
        EXPECT_TRUE(std::is_sorted(natives.begin(), natives.end(), [](Object* a, Object* b) { return a->GetInstanceID() < b->GetInstanceID(); }));
        for (int i = 0; i < 4; ++i)
        {
            Object* expected = objects[i];
            // Component searches return components, so the object looked for becomes the game
            // object's transform. The downcast holds because `objects` contains only game objects.
            if (c.klass != EngineClass("GameObject"))
                expected = static_cast<GameObject*>(objects[i])->QueryTransform();
            EXPECT_EQ(c.found[i], std::find(natives.begin(), natives.end(), expected) != natives.end()) << "object " << i;
        }
    }
}
}
