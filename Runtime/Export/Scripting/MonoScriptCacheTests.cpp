// The script cache: the kind of a class, its engine-called and message methods with their
// checks and script errors, the default execution order, the hooks, and the registry's counts.
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/ScriptComponentServicesTestSupport.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/ScriptingBackend/ScriptingTestSupport.h"

namespace
{
// Messages of the cases below, numbered with the others by the test environment.
MessageIdentifier kTestFloat("OnTestFloat", MessageIdentifier::kSendToScripts, "float");
// With no parameter type given, a script method that takes a parameter for this message is
// refused. NoParameterMessageWithParameter below relies on that.
MessageIdentifier kTestNoParameter("OnTestNoParameter", MessageIdentifier::kSendToScripts);
MessageIdentifier kTestGameObject("OnTestGameObject", MessageIdentifier::kSendToScripts, &GameObject::GetClassTypeStatic());
// The player's own message of that name.
MessageIdentifier& kTestLevelWasLoaded = kLevelWasLoaded;
// A refused method is told only about "int", the first of the two names given here, as the
// UnnamedParameterScript case shows.
MessageIdentifier kTestNamedParameter("OnTestNamedParameter", MessageIdentifier::kSendToScripts, "int", "Transform");
MessageIdentifier kTestAnyObject("OnTestAnyObject", MessageIdentifier::kSendToScripts, "MonoObject");
// Scripts are not receivers of this message, so a script's method of that name leaves its slot
// empty and logs nothing.
MessageIdentifier kTestNativeOnly("OnTestNativeOnly", MessageIdentifier::kNativeReceiversOnly);

// Errors() demands exactly this mode of each captured entry, so a test that expects a warning has
// to read the log itself.
constexpr int32_t kModeScriptError = 2052;

// A cache is reference counted and may be shared, so a handle gives back one reference where the
// default deleter would destroy the object under its other holders.
struct ReleaseCache
{
    void operator()(MonoScriptCache* cache) const { cache->Release(); }
};
// One handle stands for one reference, not for the whole cache. Several handles may therefore hold
// the same pointer, provided each was given a reference of its own.
typedef std::unique_ptr<MonoScriptCache, ReleaseCache> CacheHandle;

class ScriptCacheTest : public testing::Test
{
protected:
    // The context object is what logged script errors must point to: Errors() compares its
    // instance ID with that of each entry. Handles are locals of the test bodies, so they are
    // released before TearDown destroys it.
    void SetUp() override { m_Context = &ProduceObject<TestScriptAsset>(); }
    void TearDown() override { DestroySingleObject(m_Context); }

    // A new cache of the class, held only by the handle.
    CacheHandle Build(ScriptingClassPtr klass, int32_t executionOrder = 0) { return CacheHandle(BuildScriptCache(klass, m_Context, executionOrder)); }
    CacheHandle Build(const char* className, int32_t executionOrder = 0)
    {
        ScriptingClassPtr klass = TestClass(className);
        // ASSERT_NE can't be used in a function that returns a value. A misspelt class name is
        // thus reported here, and the build still goes on with a null class.
        EXPECT_NE(nullptr, klass) << className;
        return Build(klass, executionOrder);
    }

    // The script errors logged, each checked for its mode and context.
    std::vector<std::string> Errors(const ScopedLogCapture& log) const
    {
        std::vector<std::string> errors;
        // Nothing is filtered out: an unrelated log entry fails the mode check and also lengthens
        // the list that the caller compares.
        for (const CapturedLogEntry& entry : log.GetEntries())
        {
            EXPECT_EQ(kModeScriptError, entry.mode) << entry.message;
            EXPECT_EQ(m_Context->GetInstanceID(), entry.instanceID) << entry.message;
            errors.push_back(entry.message);
        }
        return errors;
    }

    // Empty text gives an empty list, so a case can state that nothing was logged. Other text
    // gives a list of one, so a second, unexpected error fails the comparison too.
    static std::vector<std::string> Only(const char* text) { return text[0] == '\0' ? std::vector<std::string>() : std::vector<std::string>{text}; }

    Object* m_Context = nullptr;
};

TEST_F(ScriptCacheTest, TheKindDecidesWhetherMethodsAreLookedUp)
{
    // The closed generic class is obtained by running a script method and converting the system
    // type it returns. It is expected to get the same kind as the open GenericScript`1.
    ScriptingInvocation closedGeneric(TestMethod("ScriptCacheClasses", "ClosedGeneric"));
    struct Case
    {
        ScriptingClassPtr klass;
        int32_t kind;
    };
    const Case cases[] = {
        {nullptr, kScriptKindNoClass},
        {TestClass("AbstractScript"), kScriptKindAbstract},
        {TestClass("GenericScript`1"), kScriptKindGeneric},
        {ScriptingClassFromSystemType(closedGeneric.Invoke(nullptr)), kScriptKindGeneric},
        {TestClass("NotAScript"), kScriptKindNotDerived},
        {TestClass("PlainStart"), kScriptKindBehaviour},
        {TestClass("ScriptAsset"), kScriptKindScriptableObject},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kind);
        // Null is the intended input of the first case only. Without this check, a test class that
        // can't be found would be built as a null class and fail with a misleading kind.
        ASSERT_TRUE(c.klass != nullptr || c.kind == kScriptKindNoClass);
        CacheHandle cache = Build(c.klass);
        EXPECT_EQ(c.kind, cache->scriptKind);
        EXPECT_EQ(c.klass, cache->klass);
        EXPECT_EQ(ScriptCacheRegistryKey(c.klass), cache->registryKey);
        // This depends on the order of the kind values: those with methods must come from
        // kScriptKindBehaviour upwards, the others below it. A new kind has to be placed
        // accordingly.
        const bool runnable = c.kind >= kScriptKindBehaviour;
        // The table has the engine methods first and then one slot per registered message. Kinds
        // that can't run get an empty table, not one filled with nulls.
        EXPECT_EQ(runnable ? kEngineMethodCount + GetRegisteredMessages().size() : 0u, cache->methods.size());
    }
    // The temporary handle lives until the end of the full expression, so the cache still exists
    // while GetMethod reads it.
    EXPECT_NE(nullptr, Build("ScriptAsset")->GetMethod(kEngineMethodOnEnable));
}

TEST_F(ScriptCacheTest, EngineMethodsAreCheckedByTheirForm)
{
    struct Case
    {
        const char* className;
        int32_t index;
        bool kept;
        const char* error;
    };
    // A Start that is a coroutine fills only the coroutine slot, while a plain Start fills both.
    // StaticUpdate is dropped without an error, unlike a method with wrong parameters. Error texts
    // are compared to the character, including the space before the bracket, which the parameter
    // type errors don't have.
    const Case cases[] = {
        {"CoroutineStart", kEngineMethodStart, false, ""},
        {"CoroutineStart", kEngineMethodCoroutineStart, true, ""},
        {"PlainStart", kEngineMethodStart, true, ""},
        {"PlainStart", kEngineMethodCoroutineStart, true, ""},
        {"CoroutineUpdate", kEngineMethodUpdate, false, "Script error (CoroutineUpdate): Update() can not be a coroutine."},
        {"AwakeWithParameter", kEngineMethodAwake, false, "Script error (AwakeWithParameter): Awake() can not take parameters."},
        {"AwakeOverloads", kEngineMethodAwake, false, "Script error (AwakeOverloads): Awake() can not take parameters."},
        {"StaticUpdate", kEngineMethodUpdate, false, ""},
        {"OneParameterRenderImage",
         kEngineMethodOnRenderImage,
         false,
         "Script error (OneParameterRenderImage): OnRenderImage.\nThe function must have exactly 2 parameters.\nThe function will be ignored."},
        {"RenderTextureRenderImage", kEngineMethodOnRenderImage, true, ""},
        {"TextureRenderImage",
         kEngineMethodOnRenderImage,
         false,
         "Script error(TextureRenderImage): OnRenderImage.\nThe function parameters have to be of type: VuzadEngine.RenderTexture and "
         "VuzadEngine.RenderTexture.\nThe function will be ignored."},
        {"AudioFilter", kEngineMethodOnAudioFilterRead, true, ""},
        {"ObjectAudioFilter", kEngineMethodOnAudioFilterRead, true, ""},
        {"WrongAudioFilter",
         kEngineMethodOnAudioFilterRead,
         false,
         "Script error(WrongAudioFilter): OnAudioFilterRead.\nThe function parameters have to be of type: System.Single[] and System.Int32.\nThe "
         "function will be ignored."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(c.index));
        // The checks log while the cache is being built, so the capture has to start before Build.
        // The whole log is compared, so a test class may not contain a second faulty method.
        ScopedLogCapture log;
        CacheHandle cache = Build(c.className);
        ScriptingMethodPtr method = cache->GetMethod(c.index);
        EXPECT_EQ(c.kept, method != nullptr);
        if (method != nullptr)
        {
            EXPECT_EQ(TestClass(c.className), ScriptingMethodGetDeclaringClass(method));
        }
        EXPECT_EQ(Only(c.error), Errors(log));
    }
}

TEST_F(ScriptCacheTest, ADerivedMethodHidesTheBasesAndStaticsAreNeverUsed)
{
    // Lookup goes from the class towards its bases, slot by slot: Update comes from HidingUpdate
    // itself, while LateUpdate, found only further up, comes from UpdatingBase.
    CacheHandle hiding = Build("HidingUpdate");
    ASSERT_NE(nullptr, hiding->GetMethod(kEngineMethodUpdate));
    EXPECT_EQ(TestClass("HidingUpdate"), ScriptingMethodGetDeclaringClass(hiding->GetMethod(kEngineMethodUpdate)));
    ASSERT_NE(nullptr, hiding->GetMethod(kEngineMethodLateUpdate));
    EXPECT_EQ(TestClass("UpdatingBase"), ScriptingMethodGetDeclaringClass(hiding->GetMethod(kEngineMethodLateUpdate)));
    EXPECT_EQ(nullptr, Build("StaticUpdate")->GetMethod(kEngineMethodUpdate));
}

TEST_F(ScriptCacheTest, MessageMethodsAreCheckedByTheMessagesParameter)
{
    const char* const ignored = "The message will be ignored.";
    struct Case
    {
        const char* className;
        const MessageIdentifier& message;
        bool kept;
        std::string error;
    };
    // The problem text brings its own line break. For "OnTestFloat" and "The message must have 0
    // or 1 parameters.\n" the result has three lines: "Script error: OnTestFloat", the problem,
    // and the closing sentence.
    const auto error = [&](const char* message, const char* problem) { return std::string("Script error: ") + message + "\n" + problem + ignored; };
    // A type mismatch is reported with the message's own name for the type, such as float, whereas
    // the ref and out errors use the script type's full name, System.Single.
    const Case cases[] = {
        {"FloatMessage", kTestFloat, true, ""},
        {"ObjectMessage", kTestFloat, true, ""},
        {"IntMessage", kTestFloat, false, error("OnTestFloat", "This message parameter has to be of type: float\n")},
        {"RefMessage", kTestFloat, false, error("OnTestFloat", "ref keyword is not allowed in System.Single parameter.\n")},
        {"OutMessage", kTestFloat, false, error("OnTestFloat", "out keyword is not allowed in System.Single parameter.\n")},
        {"TwoParameterMessage", kTestFloat, false, error("OnTestFloat", "The message must have 0 or 1 parameters.\n")},
        {"NoParameterMessageWithParameter", kTestNoParameter, false, error("OnTestNoParameter", "The message may not have any parameters.\n")},
        {"GameObjectMessage", kTestGameObject, true, ""},
        {"EngineObjectMessage", kTestGameObject, true, ""},
        {"ComponentMessage", kTestGameObject, false, error("OnTestGameObject", "This message parameter has to be of type: GameObject\n")},
        {"NamedParameterScript", kTestNamedParameter, true, ""},
        {"UnnamedParameterScript", kTestNamedParameter, false, error("OnTestNamedParameter", "This message parameter has to be of type: int\n")},
        {"AnyObjectScript", kTestAnyObject, true, ""},
        {"NativeOnlyMessageScript", kTestNativeOnly, false, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        ScopedLogCapture log;
        CacheHandle cache = Build(c.className);
        // Message slots follow the engine slots, so a message with index 3 is found at
        // kEngineMethodCount + 3. Using messageIndex alone would read an engine method.
        EXPECT_EQ(c.kept, cache->GetMethod(kEngineMethodCount + c.message.messageIndex) != nullptr);
        EXPECT_EQ(Only(c.error.c_str()), Errors(log));
    }
}

TEST_F(ScriptCacheTest, OnLevelWasLoadedWarnsAndIsKept)
{
    ScopedLogCapture log;
    CacheHandle cache = Build("LevelLoadedScript");
    EXPECT_NE(nullptr, cache->GetMethod(kEngineMethodCount + kTestLevelWasLoaded.messageIndex));
    // The size is asserted because the next lines index the first entry. Errors() is of no use
    // here, since it would reject the warning's mode.
    ASSERT_EQ(1u, log.GetEntries().size());
    EXPECT_EQ(kModeWarning, log.GetEntries()[0].mode);
    EXPECT_EQ("OnLevelWasLoaded was found on LevelLoadedScript\nThis message has been deprecated and will be removed in a later version of "
              "Vuzad.\nAdd a delegate to SceneManager.sceneLoaded instead to get notifications after scene loading has completed",
              log.GetEntries()[0].message);
}

TEST_F(ScriptCacheTest, AnUnsetOrderIsTheClassDefaultAndEveryRunnableCacheIsAnnounced)
{
    // Static storage lets the hook below reach the list without a capture. It outlives the test
    // body, hence the clear before use.
    static std::vector<MonoScriptCache*> s_Announced;
    s_Announced.clear();
    const auto announce = [](MonoScriptCache* cache) { s_Announced.push_back(cache); };
    GlobalCallbacks::Get().scriptCacheCreated.Register(announce);
    CacheHandle byDefault = Build("Ordered");
    CacheHandle given = Build("Ordered", 7);
    CacheHandle unordered = Build("Unordered");
    CacheHandle abstractScript = Build("AbstractScript");
    // The hook sits in a global object, so leaving it registered would make later tests add their
    // caches to this list.
    GlobalCallbacks::Get().scriptCacheCreated.Unregister(announce);

    // An order of 0 counts as unset and yields to the class's own -50, so 0 can't be used to
    // override a class default. A nonzero order such as 7 wins, and a class without a default
    // stays at 0.
    EXPECT_EQ(-50, byDefault->executionOrder);
    EXPECT_EQ(7, given->executionOrder);
    EXPECT_EQ(0, unordered->executionOrder);
    // Build makes a separate cache each time, so Ordered is announced twice. The abstract class
    // has no methods to run and is missing from the list.
    EXPECT_EQ((std::vector<MonoScriptCache*>{byDefault.get(), given.get(), unordered.get()}), s_Announced);
}

TEST_F(ScriptCacheTest, ModulesClaimMethodIndicesWithTheirChecks)
{
    static std::vector<std::string> s_Checked;
    s_Checked.clear();
    // The check's return value is what goes into the slot; returning the method unchanged keeps
    // it.
    const EngineMethodCheck check = [](ScriptingMethodPtr method, ScriptingClassPtr klass, Object*) {
        s_Checked.push_back(std::string(ScriptingClassGetName(klass)) + "." + ScriptingMethodGetName(method));
        return method;
    };
    RegisterEngineMethod(kEngineMethodFirstModuleMethod, check, "OnTestModuleMethod");
    CacheHandle claimed = Build("ModuleMethodScript");
    // Claims are read when a cache is built. Replacing this one leaves the slot empty in later
    // caches, while the cache built before keeps its method. It also returns the global table to
    // an unclaimed slot for other tests.
    RegisterEngineMethod(kEngineMethodFirstModuleMethod, nullptr, "");
    CacheHandle unclaimed = Build("ModuleMethodScript");

    EXPECT_NE(nullptr, claimed->GetMethod(kEngineMethodFirstModuleMethod));
    EXPECT_EQ(nullptr, unclaimed->GetMethod(kEngineMethodFirstModuleMethod));
    // A single entry shows that the check ran for the first build and not for the second.
    EXPECT_EQ((std::vector<std::string>{"ModuleMethodScript.OnTestModuleMethod"}), s_Checked);
}

TEST_F(ScriptCacheTest, TheRegistryLetsACacheGoWhenOnlyItsReferenceIsLeft)
{
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr klass = TestClass("PlainStart");
    // The counts below start from an unregistered class, so a cache of PlainStart still held
    // elsewhere would spoil them.
    ASSERT_EQ(nullptr, manager.FindScriptCache(klass));

    MonoScriptCache* cache = GetOrCreateScriptCache(klass, m_Context, 0);
    EXPECT_EQ(1, cache->refCount.load());
    EXPECT_EQ(nullptr, manager.FindScriptCache(klass)) << "registered only once retained";
    // The first Retain enters the cache in the registry, and the initial reference then counts as
    // the registry's own. With the two holders added here the count is 3.
    cache->Retain();
    cache->Retain();
    EXPECT_EQ(cache, manager.FindScriptCache(klass));
    // A lookup adds no reference: after both calls and one Release the count is 2, not 4. It can
    // change the order for all who share the cache, as the nonzero 5 does here.
    EXPECT_EQ(cache, GetOrCreateScriptCache(klass, m_Context, 5));
    EXPECT_EQ(cache, GetOrCreateScriptCache(klass, m_Context, 0));
    EXPECT_EQ(5, cache->executionOrder) << "a later order of 0 keeps the shared one";

    cache->Release();
    EXPECT_EQ(cache, manager.FindScriptCache(klass));
    EXPECT_EQ(2, cache->refCount.load());
    // This takes the count from 2 to 1, leaving just the registry's reference, and the entry is
    // dropped. The raw pointer must not be used from here on.
    cache->Release();
    EXPECT_EQ(nullptr, manager.FindScriptCache(klass));
    // A new lookup builds a new cache.
    CacheHandle rebuilt(GetOrCreateScriptCache(klass, m_Context, 0));
    // A cache from GetOrCreateScriptCache that was not retained has this one reference, which the
    // handle gives back.
    EXPECT_EQ(1, rebuilt->refCount.load());
}

TEST_F(ScriptCacheTest, AcquiringFindsAndRetainsInOneStepAndAcquiredCachesAreShared)
{
    MonoManager& manager = GetMonoManager();
    ScriptingClassPtr klass = TestClass("PlainStart");
    ASSERT_EQ(nullptr, manager.FindScriptCache(klass));
    EXPECT_EQ(nullptr, manager.RetainScriptCache(klass, 0, nullptr)) << "nothing to find, nothing given";
    // The failed call must not leave an empty entry behind.
    EXPECT_EQ(nullptr, manager.FindScriptCache(klass));

    // Built and entered retained: the registry's reference and the caller's.
    CacheHandle first(AcquireScriptCache(klass, m_Context, 0));
    EXPECT_EQ(first.get(), manager.FindScriptCache(klass));
    EXPECT_EQ(2, first->refCount.load());
    CacheHandle second(AcquireScriptCache(klass, m_Context, 6));
    EXPECT_EQ(first.get(), second.get());
    EXPECT_EQ(3, first->refCount.load());
    // As with a lookup, a nonzero order given while acquiring replaces that of the shared cache,
    // so the first holder sees 6 as well.
    EXPECT_EQ(6, first->executionOrder);

    // A cache built meanwhile for a class that has one gives way to the registered one.
    MonoScriptCache* late = BuildScriptCache(klass, m_Context, 0);
    // The registered cache is returned with one more reference, making 4: the registry's and three
    // handles'. The late one is neither entered nor released by the call, so its reference stays
    // with the caller and is given back below.
    CacheHandle third(manager.RetainScriptCache(klass, 0, late));
    EXPECT_EQ(first.get(), third.get());
    EXPECT_EQ(4, first->refCount.load());
    late->Release();

    // The handles are emptied by hand because the registry has to be checked before the scope
    // ends. The count falls from 4 to 3, 2 and then 1, at which point the registry gives up its
    // own reference.
    third.reset();
    second.reset();
    first.reset();
    EXPECT_EQ(nullptr, manager.FindScriptCache(klass)) << "freed with its last holder";
}
}
