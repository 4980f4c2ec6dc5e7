// The script-callable resource loads: by path through the resource manager's container, and the
// built-in resources by type and name; and the script objects an asset needs loading first.
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Export/Resources/ResourcesBindings.h"
#include "Runtime/Misc/BuiltinResourceManager.h"
#include "Runtime/Misc/ResourceTestSupport.h"
#include "Runtime/Misc/DestroyObjects.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"
#include "Runtime/Serialize/PersistentManagerTestSupport.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A null class gives a null type object instead of failing here. The tests that pass a null type
// on purpose rely on this, and a class lookup that found nothing would reach the managed call in
// the same way.
ScriptingObjectPtr SystemTypeOf(ScriptingClassPtr klass)
{
    return klass != nullptr ? ScriptingClassGetSystemTypeObject(klass) : nullptr;
}

// The class comes from the test assembly, though its namespace is the engine's. The result is not
// checked here, so a test that needs the class to exist has to assert it, as the Texture2D test
// does.
ScriptingClassPtr StandInClass(const char* name)
{
    return GetScriptingClassByName(kTestAssembly, "VuzadEngine", name);
}

// The exception a managed resource call raises, described by the test assembly; "none" when it
// returns.
std::string Failure(const char* method, const char* path, ScriptingClassPtr type)
{
    ScriptingInvocation failure(TestMethod("ResourceCalls", method));
    // Arguments are added by position, and the managed methods take them in opposite orders:
    // LoadFailure wants the path first, the built-in call wants the type first. A new method that
    // goes through this helper gets type then path unless it is named here.
    if (std::string(method) == "LoadFailure")
    {
        failure.AddString(path);
        failure.AddObject(SystemTypeOf(type));
    }
    else
    {
        failure.AddObject(SystemTypeOf(type));
        failure.AddString(path);
    }
    // The managed method is expected to catch the resource call's exception itself and answer with
    // its text. One that reaches this variable has escaped that handling and counts as a test
    // failure.
    ScriptingExceptionPtr exception = nullptr;
    ScriptingStringPtr text = failure.InvokeString(&exception);
    EXPECT_EQ(nullptr, exception) << method;
    return text != nullptr ? ScriptingStringToCoreString(text).c_str() : "<null>";
}

// Each test runs against a fresh resource manager placed in the engine's manager table, so the
// managed loads see just the entries the test added. The previous manager is kept aside and put
// back afterwards.
class ResourcesLoadScripting : public testing::Test
{
protected:
    void SetUp() override
    {
        m_Previous = GetManagerFromTable(kResourceManagerSlot);
        m_Manager = &ProduceObject<ResourceManager>();
        SetManagerPtrInTable(kResourceManagerSlot, m_Manager);
    }
    void TearDown() override
    {
        // The table gets its old pointer back before the test's manager is destroyed; in the other
        // order the slot would point at a dead object in between.
        SetManagerPtrInTable(kResourceManagerSlot, m_Previous);
        DestroySingleObject(m_Manager);
        // Objects are remembered by instance ID and looked up again here, so one that a test has
        // already destroyed is skipped instead of being destroyed twice through a stale pointer.
        for (InstanceID id : m_Owned)
            if (Object* object = FindRegisteredObject(id))
                DestroyObjectNow(object);
    }

    // The Transform gives the loads by component type something to answer with. Only the game
    // object's own ID is recorded for cleanup.
    GameObject& NewGameObject()
    {
        GameObject& gameObject = ProduceObject<GameObject>();
        gameObject.AddComponentInternal(ProduceObject<Transform>());
        m_Owned.push_back(gameObject.GetInstanceID());
        return gameObject;
    }
    Object& NewTexture()
    {
        Object& texture = ProduceObject<StandInTexture2D>();
        m_Owned.push_back(texture.GetInstanceID());
        return texture;
    }
    // The path is stored exactly as given. Lookups fold case and turn backslashes into slashes, so
    // entries are added in lower case with forward slashes. Adding a path again keeps the earlier
    // entry and puts another one beside it.
    void Add(const char* path, const Object& object)
    {
        m_Manager->GetContainer().insert(std::make_pair(core::string(path), PPtr<Object>(object.GetInstanceID())));
    }
    // The answer is reduced to the native object behind the wrapper, which suits comparing with
    // objects the test made. It cannot show whether two loads gave the same wrapper; LoadWrapper
    // is for that.
    static Object* Load(const char* path, ScriptingClassPtr type)
    {
        ScriptingInvocation load(TestMethod("ResourceCalls", "Load"));
        load.AddString(path);
        load.AddObject(SystemTypeOf(type));
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = load.InvokeObject(&exception);
        EXPECT_EQ(nullptr, exception);
        return ScriptingObjectGetCachedPtr<Object>(result);
    }

    // Returns the managed object itself, because two different wrappers of one native object would
    // look equal through Load. No exception is collected, so callers use it for loads that are
    // known to succeed.
    static ScriptingObjectPtr LoadWrapper(const char* path, ScriptingClassPtr type)
    {
        ScriptingInvocation load(TestMethod("ResourceCalls", "Load"));
        load.AddString(path);
        load.AddObject(SystemTypeOf(type));
        return load.InvokeObject(nullptr);
    }

    ResourceManager* m_Manager = nullptr;
    Object* m_Previous = nullptr;
    std::vector<InstanceID> m_Owned;
};
}

// Both paths hold two entries, and the order of the Add calls decides which is tried first. For
// "shared/texture" the texture is tried before the second game object: asked for as Object it
// answers at once, asked for as GameObject it is passed over and the second entry answers.
TEST_F(ResourcesLoadScripting, TheFirstEntryOfThePathThatFitsTheTypeAnswers)
{
    GameObject& first = NewGameObject();
    GameObject& second = NewGameObject();
    Object& texture = NewTexture();
    Add("shared/item", first);
    Add("shared/item", second);
    Add("shared/texture", texture);
    Add("shared/texture", second);

    struct Case
    {
        const char* path;
        const char* type;
        const Object* expected;
    };
    const Case cases[] = {
        {"shared/item", "GameObject", &first},
        // A game object answers with its component of the type.
        {"shared/item", "Transform", first.QueryTransform()},
        {"shared/item", "Component", first.QueryTransform()},
        // The texture's wrapper is no game object: the second entry fits.
        {"shared/texture", "GameObject", &second},
        {"shared/texture", "Object", &texture},
        // Case folds, backslashes become slashes.
        {"Shared\\ITEM", "GameObject", &first},
        {"shared\\texture", "Transform", second.QueryTransform()},
        {"shared/items", "GameObject", nullptr},
        {"shared", "GameObject", nullptr},
        {"shared/item", "MonoBehaviour", nullptr},
        // A texture asked for as a text asset.
        {"shared/texture", "TextAsset", nullptr},
    };
    {
        // A path that names nothing of the type answers null without a word.
        ScopedLogCapture quiet;
        for (const Case& c : cases)
        {
            // The rows share one assertion, so the trace adds the path and type that tell which
            // row failed.
            SCOPED_TRACE(std::string(c.path) + " as " + c.type);
            EXPECT_EQ(c.expected, Load(c.path, EngineClass(c.type)));
        }
        EXPECT_TRUE(quiet.GetEntries().empty());
    }
    // The load by path alone asks for any engine object.
    ScriptingInvocation any(TestMethod("ResourceCalls", "LoadAny"));
    // With no type to narrow the search, the texture answers, since it was added under this path
    // before the second game object.
    any.AddString("shared/texture");
    EXPECT_EQ(&texture, ScriptingObjectGetCachedPtr<Object>(any.InvokeObject(nullptr)));
    EXPECT_EQ("System.ArgumentNullException: systemTypeInstance", Failure("LoadFailure", "shared/item", nullptr));
    // A null path is the empty path.
    EXPECT_EQ("none", Failure("LoadFailure", nullptr, EngineClass("GameObject")));
    // Every load of an object answers its one wrapper.
    ScriptingObjectPtr wrapper = ScriptingWrapperFor(&first);
    // Stops the test on a null wrapper, because otherwise two loads that also answered null would
    // compare equal and pass.
    ASSERT_NE(nullptr, wrapper);
    for (int load = 0; load < 2; ++load)
        EXPECT_EQ(wrapper, LoadWrapper("shared/item", EngineClass("GameObject")));
}

// The typed load answers the object as its type, and null for a path that names nothing.
TEST_F(ResourcesLoadScripting, TheTypedLoadAnswersTheTypeOrNull)
{
    GameObject& item = NewGameObject();
    Add("typed/item", item);
    for (const char* path : {"typed/item", "typed/missing"})
    {
        ScriptingInvocation load(TestMethod("ObjectGenerics", "LoadGameObject"));
        load.AddString(path);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = load.InvokeObject(&exception);
        EXPECT_EQ(nullptr, exception) << path;
        // The path is compared as a std::string, since comparing two character pointers would test
        // addresses and not text.
        EXPECT_EQ(std::string(path) == "typed/item" ? &item : nullptr, ScriptingObjectGetCachedPtr<GameObject>(result)) << path;
    }
}

// Two unusable entries stand ahead of the good one: one holds the empty ID, the other an ID that
// resolves to no object. The load has to move past both kinds. They go straight into the container
// because Add needs a real object to take an ID from.
TEST_F(ResourcesLoadScripting, AnEntryThatCannotBeResolvedIsSkipped)
{
    GameObject& found = NewGameObject();
    m_Manager->GetContainer().insert(std::make_pair(core::string("mixed"), PPtr<Object>(kInstanceIDNone)));
    m_Manager->GetContainer().insert(std::make_pair(core::string("mixed"), PPtr<Object>(-999999)));
    Add("mixed", found);
    EXPECT_EQ(&found, Load("mixed", EngineClass("GameObject")));
}

namespace
{
class ResourcesPreloadScripting : public persistent_manager_test::PersistentManagerTest
{
protected:
    // "assets": a script (1) and two text assets (2, 3).
    void WriteAssets()
    {
        ASSERT_TRUE(WriteObjectsOfOwnManager(PathOf("assets"), [&](PersistentManager& writing) {
            // Each object gets the instance ID that the writing manager assigns to this file and
            // path ID, so the ID and the path ID it is stored under belong together.
            const auto produce = [&](const ClassType& type, int64_t pathID) {
                return std::make_pair(
                    pathID,
                    Object::Produce(&type, &type, writing.GetInstanceIDFromPathAndFileID(PathOf("assets"), pathID), kMemBaseObject, kCreateDefault));
            };
            const auto script = produce(MonoScript::GetClassTypeStatic(), 1);
            // The class name is set before the objects are written, so it is part of the stored
            // script and can be read back when the script loads.
            static_cast<MonoScript*>(script.second)->SetClass("AssetHolder", "ScriptingTests", kTestAssembly);
            return std::vector<std::pair<int64_t, Object*>>{
                script, produce(TextAsset::GetClassTypeStatic(), 2), produce(TextAsset::GetClassTypeStatic(), 3)};
        }));
    }
};
}

TEST_F(ResourcesPreloadScripting, ScriptsTheAssetNeedsLoadInTheFirstPassTheRestInTheSecond)
{
    WriteAssets();
    ResourceManager& manager = ProduceObject<ResourceManager>();
    const InstanceID script = IDOf("assets", 1);
    const InstanceID text = IDOf("assets", 2);
    const InstanceID asset = IDOf("assets", 3);
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(asset);
    // The text stands before the script in the record. A first pass that took dependencies by
    // position instead of by type would load the text and fail the check on it below.
    record.m_Dependencies.push_back(PPtr<Object>(text));
    record.m_Dependencies.push_back(PPtr<Object>(script));
    manager.GetDependentAssets().push_back(record);

    ScopedLogCapture log;
    // With true the pass takes the scripts alone; the text asset must still be absent afterwards.
    manager.PreloadDependenciesPass(asset, true);
    // The script's class came from its file: it was not loaded before.
    Object* loadedScript = FindRegisteredObject(script);
    ASSERT_NE(nullptr, loadedScript);
    EXPECT_TRUE(loadedScript->Is<MonoScript>());
    EXPECT_EQ(nullptr, FindRegisteredObject(text));

    // The full preload brings in what the first pass left, but not the asset itself: its
    // dependencies are made ready and its own load is left to whoever asks for it.
    manager.PreloadDependencies(asset);
    EXPECT_NE(nullptr, FindRegisteredObject(text));
    EXPECT_EQ(nullptr, FindRegisteredObject(asset));
    for (const CapturedLogEntry& entry : log.GetEntries())
        ADD_FAILURE() << entry.message;
    DestroySingleObject(&manager);
}

namespace
{
// Built-in lookups are served from a small file written for each test. The file and its path remap
// are in place before the built-in resources are initialized, so a lookup from then on finds this
// file under the engine's usual library path.
class BuiltinResourceScripting : public persistent_manager_test::PersistentManagerTest
{
protected:
    void SetUp() override
    {
        PersistentManagerTest::SetUp();
        ASSERT_TRUE(WriteFieldlessObjects(PathOf("vuzad default resources"), {{10100, 21}, {10102, 128}, {10103, 28}}));
        Manager().SetPathRemap("library/vuzad default resources", PathOf("vuzad default resources"));
        InitializeBuiltinResources();
    }
    void TearDown() override
    {
        // The loaded resources go first, while the persistent manager set up by the base fixture
        // is still there.
        GetBuiltinResourceManager().DestroyAllResources();
        PersistentManagerTest::TearDown();
    }

    // The managed object is returned as it is, because the tests compare wrappers and not native
    // objects. The type goes before the path here, the reverse of the load by path.
    static ScriptingObjectPtr GetBuiltin(ScriptingClassPtr type, const char* path)
    {
        ScriptingInvocation get(TestMethod("ResourceCalls", "GetBuiltin"));
        get.AddObject(SystemTypeOf(type));
        get.AddString(path);
        ScriptingExceptionPtr exception = nullptr;
        ScriptingObjectPtr result = get.InvokeObject(&exception);
        EXPECT_EQ(nullptr, exception);
        return result;
    }
};
}

TEST_F(BuiltinResourceScripting, AnEmptyPathRaisesInvalidPathAndANullTypeNamesTheType)
{
    EXPECT_EQ("System.ArgumentException: Invalid path", Failure("GetBuiltinFailure", "", StandInClass("Texture2D")));
    EXPECT_EQ("System.ArgumentException: Invalid path", Failure("GetBuiltinFailure", nullptr, StandInClass("Texture2D")));
    EXPECT_EQ("System.ArgumentNullException: type", Failure("GetBuiltinFailure", "Arial.ttf", nullptr));
}

TEST_F(BuiltinResourceScripting, TheResourceAnswersWhenItsWrapperIsOfTheRequestedClass)
{
    ScriptingClassPtr texture2D = StandInClass("Texture2D");
    ASSERT_NE(nullptr, texture2D);
    Object* texture = GetBuiltinResourceManager().GetResource(GetTypeManager().FindByName("Texture2D"), "Arial.ttf");
    ASSERT_NE(nullptr, texture);
    ScriptingObjectPtr wrapper = AttachScriptingWrapper(texture, ScriptingObjectNew(texture2D));

    ScopedLogCapture log;
    EXPECT_EQ(wrapper, GetBuiltin(texture2D, "Arial.ttf"));
    // A type more specific than the wrapper's class: null without a message.
    EXPECT_EQ(nullptr, GetBuiltin(TestClass("SpecialTexture"), "Arial.ttf"));

    // Loaded again, the texture's wrapper is made of its native class's managed class, the
    // engine's Object: no Texture2D.
    GetBuiltinResourceManager().UnloadResource(GetTypeManager().FindByName("Texture2D"), "Arial.ttf");
    EXPECT_EQ(nullptr, GetBuiltin(texture2D, "Arial.ttf"));
    // The resource is in memory again although the call answered null, so the null came from the
    // check of the wrapper's class and not from a failed load.
    EXPECT_NE(nullptr,
              FindRegisteredObject(GetBuiltinResourceManager().GetResourceInstanceID(GetTypeManager().FindByName("Texture2D"), "Arial.ttf")));
    EXPECT_TRUE(log.GetEntries().empty());
}

// Unlike a wrapper of the wrong class, which gives a silent null, a type under which no such
// resource is registered also logs one message naming the resource.
TEST_F(BuiltinResourceScripting, ATypeWithoutTheRegisteredClassReportsTheResource)
{
    struct Case
    {
        ScriptingClassPtr type;
        const char* path;
    };
    const Case cases[] = {
        {StandInClass("Texture"), "Arial.ttf"},
        {EngineClass("GameObject"), "Arial.ttf"},
        // No native counterpart at all.
        {ScriptingGetCorlibClass("System", "String"), "Arial.ttf"},
    };
    for (const Case& c : cases)
    {
        // A capture for each row makes the count of one apply to that row alone.
        ScopedLogCapture log;
        EXPECT_EQ(nullptr, GetBuiltin(c.type, c.path));
        ASSERT_EQ(1u, log.GetEntries().size());
        EXPECT_EQ("The resource Arial.ttf could not be loaded from the resource file!", log.GetEntries()[0].message);
    }
}

// A load brings in an entry's dependencies before it resolves the entry, so they are there even
// when the entry itself does not load.
TEST_F(ResourcesPreloadScripting, ALoadBringsInTheEntrysDependenciesBeforeResolvingIt)
{
    WriteAssets();
    // This fixture does not swap the resource manager, so the test does it by hand and restores
    // the old one before destroying its own.
    Object* previous = GetManagerFromTable(kResourceManagerSlot);
    ResourceManager& manager = ProduceObject<ResourceManager>();
    SetManagerPtrInTable(kResourceManagerSlot, &manager);
    const InstanceID text = IDOf("assets", 2);
    // The file holds path IDs 1 to 3, so 99 yields a valid-looking ID whose object cannot be
    // loaded.
    const InstanceID missing = IDOf("assets", 99);
    ResourceManager_Dependency record;
    record.m_Object = PPtr<Object>(missing);
    record.m_Dependencies.push_back(PPtr<Object>(text));
    manager.GetDependentAssets().push_back(record);
    manager.GetContainer().insert(std::make_pair(core::string("page"), PPtr<Object>(missing)));

    ScopedLogCapture log;
    ScriptingExceptionPtr exception = nullptr;
    // The binding is called directly from native code, so null and the exception are seen as the
    // binding itself reports them.
    EXPECT_EQ(nullptr, Resources_Bindings::Load("page", SystemTypeOf(EngineClass("Object")), &exception));
    EXPECT_EQ(nullptr, exception);
    EXPECT_NE(nullptr, FindRegisteredObject(text));
    SetManagerPtrInTable(kResourceManagerSlot, previous);
    DestroySingleObject(&manager);
}
