/*
 * Builds and shares the record the engine keeps of a script class: its kind and the methods it is
 * called through by index. BuildScriptCache decides the kind and, for behaviours and scriptable
 * objects, gathers the methods by name and sends each match through a check that returns the
 * method or null. Engine-called methods fill the front of the table and message methods follow.
 * The name table is shared by the whole process and read during a build, so a name claimed later
 * does not reach caches already built. GetOrCreateScriptCache and AcquireScriptCache ask the
 * manager's registry before building, while Retain and Release keep the registry in step with the
 * count.
 */
#include "Runtime/Mono/MonoScriptCache.h"

#include <cstring>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Containers/StringRef.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Profiler/ProfilerCategory.h"
#include "Runtime/Profiler/ProfilerMarker.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Script errors: an error kind that names the script's context object.
constexpr int32_t kModeScriptError = 2052;

const char kFunctionIgnored[] = "The function will be ignored.";
const char kMessageIgnored[] = "The message will be ignored.";
const char kLevelWasLoadedMessage[] = "OnLevelWasLoaded";
const char kLevelWasLoadedDeprecation[] =
    "This message has been deprecated and will be removed in a later version of Vuzad.\nAdd a delegate to SceneManager.sceneLoaded instead to get "
    "notifications after scene loading has completed";

ProfilerMarker s_PopulateMethodsMarker(kProfilerCategoryScripts, "MonoScript.PopulateMethods");

// One slot of the name table. Length 0 marks an unclaimed slot, which PopulateMethods skips; a
// null check leaves the method to the general rules in CheckEngineMethod.
struct EngineMethodEntry
{
    const char* name;
    size_t length;
    EngineMethodCheck check;
};

// Counted in a loop because the constinit table below needs its lengths at compile time, which the
// standard strlen does not promise. "Awake" gives 5 and "" gives 0.
constexpr size_t NameLength(const char* name)
{
    size_t length = 0;
    while (name[length] != '\0')
        ++length;
    return length;
}

constexpr EngineMethodEntry Named(const char* name, EngineMethodCheck check = nullptr)
{
    return EngineMethodEntry{name, NameLength(name), check};
}

// Indices 0 to 20 are the engine's own; 21 to 27 are claimed by modules.
constinit EngineMethodEntry s_EngineMethods[kEngineMethodCount] = {
    Named("Update"),
    Named("LateUpdate"),
    Named("FixedUpdate"),
    Named("Awake"),
    Named("__internalAwake"),
    Named("Start"),
    Named("Main"),
    Named("OnRenderObject"),
    Named("OnEnable"),
    Named("OnEnableINTERNAL"),
    Named("OnDisable"),
    Named("OnDisableINTERNAL"),
    Named("Start"),
    Named("Main"),
    Named("OnRenderImage", &CheckOnRenderImage),
    Named("OnDrawGizmos"),
    Named("OnGUI"),
    Named("OnValidate"),
    Named("OnDestroy"),
    Named("OnAudioFilterRead", &CheckOnAudioFilterRead),
    Named("OnDidApplyAnimationProperties"),
    Named(""),
    Named(""),
    Named(""),
    Named(""),
    Named(""),
    Named(""),
    Named(""),
};

// The file and line logged are those of this function, so the message text and the context's
// instance ID are what lead back to the script. Without a context the ID is 0.
void LogScriptMessage(int32_t mode, const core::string& message, Object* context, int32_t identifier)
{
    LogEntryData data;
    data.message = message.c_str();
    data.file = VZ_REPORT_UNIT;
    data.line = __LINE__;
    data.mode = mode;
    data.instanceID = context != nullptr ? context->GetInstanceID() : 0;
    data.identifier = identifier;
    LogEntry(data);
}

// Script errors carry the scripting manager's instance ID as their identifier.
void LogScriptError(const core::string& message, Object* context)
{
    const MonoManager* manager = GetMonoManagerPtr();
    LogScriptMessage(kModeScriptError, message, context, manager != nullptr ? manager->GetInstanceID() : 0);
}

// The full name of a class's type ("System.Single[]"); "null" for a missing class.
core::string ClassTypeName(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return core::string("null");
    char* name = ScriptingTypeGetName(ScriptingClassGetType(klass));
    // The name is copied before the runtime's buffer is freed, because the result outlives that
    // buffer.
    core::string result(name != nullptr ? name : "", kMemString);
    ScriptingFree(name);
    return result;
}

// The order of the tests decides the result: an abstract class that derives from MonoBehaviour is
// reported as abstract, and a generic one as generic. The two kinds that can run are therefore
// reached by concrete, non-generic classes alone.
int32_t DecideKind(ScriptingClassPtr klass)
{
    if (klass == nullptr)
        return kScriptKindNoClass;
    if (ScriptingClassIsAbstract(klass))
        return kScriptKindAbstract;
    if (ScriptingClassIsGeneric(klass) || ScriptingClassIsInflated(klass))
        return kScriptKindGeneric;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // The null tests cover a core class that is not available; the script then falls through to
    // the next test and at worst counts as not derived.
    if (core.Class(kCore_MonoBehaviour) != nullptr && ScriptingClassIsSubclassOfNoInterfaces(klass, core.Class(kCore_MonoBehaviour)))
        return kScriptKindBehaviour;
    if (core.Class(kCore_ScriptableObject) != nullptr && ScriptingClassIsSubclassOfNoInterfaces(klass, core.Class(kCore_ScriptableObject)))
        return kScriptKindScriptableObject;
    return kScriptKindNotDerived;
}

// The keys point into the names the runtime returned and copy nothing, so the map is meant to live
// no longer than one build.
typedef hash_map<core::string_ref, ScriptingMethodPtr> MethodsByName;

// The instance methods of the class and its bases up to VuzadEngine.Object by name: a derived
// class's method hides a base's, and within one class the first in the runtime's order wins.
void GatherMethodsByName(ScriptingClassPtr klass, MethodsByName& byName)
{
    dynamic_array<ScriptingMethodPtr> gathered(kMemTempAlloc);
    ScriptingClassPtr engineObject = GetCoreScriptingClasses().Class(kCore_Object);
    // Goes from the class towards its bases, so the methods of derived classes come first in the
    // list. The engine's base class is still gathered before the loop stops; what lies above it is
    // left out.
    for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
    {
        ScriptingClassGetMethods(current, gathered);
        if (current == engineObject)
            break;
    }
    // Runs backwards so that the last write for a name is the method gathered first. If Update
    // sits at 0 (derived) and at 5 (base), entry 5 is stored first and then replaced by entry 0.
    // Counting down with i-- > 0 also copes with an empty list, where the unsigned index must not
    // wrap.
    for (size_t i = gathered.size(); i-- > 0;)
    {
        ScriptingMethodPtr method = gathered[i];
        // Static methods are dropped before they reach the map, so a static Update in a derived
        // class does not hide an instance Update of its base.
        if (!ScriptingMethodIsInstance(method))
            continue;
        const char* name = ScriptingMethodGetName(method);
        byName[core::string_ref(name, strlen(name))] = method;
    }
}

// Returns the method to store in the slot, or null to leave the slot empty. The caller stores the
// result unseen, so a rejection needs no further handling there.
ScriptingMethodPtr CheckEngineMethod(int32_t index, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const EngineMethodEntry& entry = s_EngineMethods[index];
    // A slot's own check replaces the general rules altogether: neither the parameter test nor the
    // coroutine test below is applied to it.
    if (entry.check != nullptr)
        return entry.check(method, klass, context);
    const core::string prefix = FormatToString("Script error (%s): %s() ", ScriptingClassGetName(klass), entry.name);
    if (ScriptingMethodGetParamCount(method) > 0)
    {
        LogScriptError(prefix + "can not take parameters.", context);
        return nullptr;
    }
    if (!IsCoroutineMethod(method))
        return method;
    // Start and Main each own two slots, so one method is checked twice. A void Start() returned
    // before this point and fills both 5 and 12. An IEnumerator Start() gets null for slot 5,
    // without an error since it is legal, and is stored in slot 12. For other names a coroutine is
    // an error.
    switch (index)
    {
        case kEngineMethodStart:
        case kEngineMethodMain: return nullptr;
        case kEngineMethodCoroutineStart:
        case kEngineMethodCoroutineMain: return method;
        default: LogScriptError(prefix + "can not be a coroutine.", context); return nullptr;
    }
}

// A one-parameter message method whose parameter the message's own rules accept.
bool AcceptsMessageParameter(const MessageIdentifier& message, ScriptingClassPtr parameter)
{
    // The message must have a parameter type: CheckMessageMethod handles a null one before it
    // calls this.
    const ClassType& type = *message.parameterType;
    // A type of size 0 is matched through the manager's mapping from classes to native types. When
    // that gives no match, the message accepts the method whatever its parameter, provided its
    // type is MonoObject.
    if (type.size == 0)
    {
        const MonoManager* manager = GetMonoManagerPtr();
        if (manager != nullptr && manager->FindNativeTypeForClass(parameter) == &type)
            return true;
        return &type == GetTypeManager().FindByName("MonoObject");
    }
    const ClassType* native = ScriptingClassToClassType(parameter);
    // The test runs from the message's type to the parameter's: if a message sends B, which
    // derives from A, a method that takes A is accepted, while one that takes a class derived from
    // B is not.
    return native != nullptr && type.IsDerivedFrom(*native);
}

ScriptingMethodPtr CheckMessageMethod(const MessageIdentifier& message, ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    // The deprecation is just a warning: the method goes on through the checks below and can still
    // be accepted.
    if (strcmp(message.messageName, kLevelWasLoadedMessage) == 0)
        LogScriptMessage(kModeWarning,
                         FormatToString("%s was found on %s\n%s", message.messageName, ScriptingClassGetName(klass), kLevelWasLoadedDeprecation),
                         context,
                         0);
    const int32_t count = ScriptingMethodGetParamCount(method);
    if (count == 0)
        return method;

    // Stays empty as long as the method may be accepted; the branches that reject it fill in the
    // reason, which the single error at the end reports.
    core::string problem(kMemTempAlloc);
    if (count > 1)
        problem = "The message must have 0 or 1 parameters.\n";
    else if (message.parameterType == nullptr)
        problem = "The message may not have any parameters.\n";
    else
    {
        ScriptingTypePtr type = ScriptingMethodGetParamType(method, 0);
        ScriptingClassPtr parameter = ScriptingClassFromType(type);
        // Some messages name their script class directly. That name and System.Object are tried
        // before the native types are compared.
        const bool namedClass = message.scriptParameterName != nullptr &&
                                parameter == GetScriptingClassByName("VuzadEngine.dll", "VuzadEngine", message.scriptParameterName);
        if (namedClass || parameter == GetCommonScriptingClasses().systemObject)
            return method;
        if (ScriptingTypeIsByRef(type))
            problem = core::string(ScriptingTypeIsOutParameter(method, 0) ? "out" : "ref") + " keyword is not allowed in " +
                      ClassTypeName(parameter) + " parameter.\n";
        else if (AcceptsMessageParameter(message, parameter))
            return method;
        else
            problem = FormatToString("This message parameter has to be of type: %s\n", message.parameterType->className);
    }
    LogScriptError(FormatToString("Script error: %s\n%s%s", message.messageName, problem.c_str(), kMessageIgnored), context);
    return nullptr;
}

void PopulateMethods(MonoScriptCache& cache, Object* context)
{
    // The sample is opened and closed by hand, so a return added between here and EndSample would
    // leave it open.
    s_PopulateMethodsMarker.BeginSample();
    const dynamic_array<MessageIdentifier*>& messages = GetRegisteredMessages();
    // Every entry starts as null, which stands for absent or rejected. With 100 registered
    // messages the table has 128 entries, and message 3 is found at 28 + 3 = 31.
    cache.methods.resize_initialized(kEngineMethodCount + messages.size(), nullptr);
    MethodsByName byName(kMemTempAlloc);
    GatherMethodsByName(cache.klass, byName);

    for (int32_t i = 0; i < kEngineMethodCount; ++i)
    {
        const EngineMethodEntry& entry = s_EngineMethods[i];
        if (entry.length == 0)
            continue;
        auto found = byName.find(core::string_ref(entry.name, entry.length));
        if (found != byName.end())
            cache.methods[i] = CheckEngineMethod(i, found->second, cache.klass, context);
    }
    for (size_t m = 0; m < messages.size(); ++m)
    {
        const MessageIdentifier& message = *messages[m];
        // A message not meant for scripts keeps its null entry instead of being left out, since
        // later messages would otherwise move away from their index.
        if ((message.options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        auto found = byName.find(core::string_ref(message.messageName));
        if (found != byName.end())
            cache.methods[kEngineMethodCount + m] = CheckMessageMethod(message, found->second, cache.klass, context);
    }
    s_PopulateMethodsMarker.EndSample();
}
}

MonoScriptCache::MonoScriptCache()
    : methods(kMemScriptManager)
{
}

void MonoScriptCache::Retain()
{
    // The count rises before the cache is offered to the registry, so the caller's reference is
    // already in place when other threads can find the cache there.
    refCount.fetch_add(1, std::memory_order_acq_rel);
    if (unlisted != 0)
        return;
    if (MonoManager* manager = GetMonoManagerPtr())
        manager->RegisterScriptCache(*this);
}

void MonoScriptCache::Release()
{
    // The class is taken first: once the count is down, another thread may free the cache.
    ScriptingClassPtr cacheClass = klass;
    // Read before the count drops for the same reason as the class: no member may be touched
    // afterwards unless this call took the last reference.
    const bool listed = unlisted == 0;
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference. The acquire-release order lets the deleting thread see what earlier holders
    // wrote.
    if (refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
    {
        VZ_DELETE(this, kMemScriptManager);
        return;
    }
    // The manager gets the class and not this pointer, because the cache may already be gone by
    // now.
    if (MonoManager* manager = listed ? GetMonoManagerPtr() : nullptr)
        manager->ReleaseScriptCache(cacheClass);
}

MonoScriptCache* GetOrCreateScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    if (MonoManager* manager = GetMonoManagerPtr())
        if (MonoScriptCache* cache = manager->FindScriptCache(klass))
        {
            // An order of 0 means that the caller asks for none, so the shared cache keeps the
            // order it has.
            if (executionOrder != 0)
                cache->executionOrder = executionOrder;
            return cache;
        }
    // The new cache is not in the registry yet; the caller's Retain enters it.
    return BuildScriptCache(klass, context, executionOrder);
}

MonoScriptCache* AcquireScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    MonoManager* manager = GetMonoManagerPtr();
    if (manager != nullptr)
        if (MonoScriptCache* cache = manager->RetainScriptCache(klass, executionOrder, nullptr))
            return cache;
    // Built without the lock: building runs script code and logs.
    MonoScriptCache* built = BuildScriptCache(klass, context, executionOrder);
    // No registry holds the reference a cache is built with: it is the caller's, and the cache
    // goes with its last holder (retaining it as well left it one reference that nobody held).
    if (manager == nullptr)
    {
        // Set while this thread is the only holder, because the flag is a plain byte that Retain
        // and Release read without a lock.
        built->unlisted = 1;
        return built;
    }
    // The first lookup may be out of date after the build, so the registry is asked again and
    // offered the new cache in the same call.
    MonoScriptCache* cache = manager->RetainScriptCache(klass, executionOrder, built);
    // Another thread entered a cache of the class meanwhile: that one is shared.
    if (cache != built)
        VZ_DELETE(built, kMemScriptManager);
    return cache;
}

MonoScriptCache* BuildScriptCache(ScriptingClassPtr klass, Object* context, int32_t executionOrder)
{
    MonoScriptCache* cache = VZ_NEW(MonoScriptCache, kMemScriptManager)();
    cache->klass = klass;
    // A null class has a key too, with all bits set, so scripts without a class can share one
    // cache.
    cache->registryKey = ScriptCacheRegistryKey(klass);
    cache->executionOrder = executionOrder;
    cache->scriptKind = DecideKind(klass);
    // Other kinds leave here with an empty method table, the execution order as it was passed in,
    // and no call to the creation hooks.
    if (cache->scriptKind != kScriptKindBehaviour && cache->scriptKind != kScriptKindScriptableObject)
        return cache;
    PopulateMethods(*cache, context);
    // An order passed in wins: 12 stays 12, and 0 is replaced by the class's default.
    if (cache->executionOrder == 0)
        cache->executionOrder = ManagedAttributeManager::GetDefaultExecutionOrder(klass);
    // Runs last, so the hooks see the kind, the methods and the final execution order.
    GlobalCallbacks::Get().scriptCacheCreated.Invoke(cache);
    return cache;
}

void RegisterEngineMethod(int32_t index, EngineMethodCheck check, const char* name)
{
    if (index < 0 || index >= kEngineMethodCount)
    {
        VZ_REPORT(kModeError, "Engine method index %d is outside the method table (0 to %d).", index, kEngineMethodCount - 1);
        return;
    }
    // The whole entry is replaced, including one the engine filled itself. A null name gets length
    // 0, which makes builds skip the slot.
    s_EngineMethods[index] = EngineMethodEntry{name, name != nullptr ? strlen(name) : 0, check};
}

bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, const ScriptingClassPtr* expected, int32_t count, Object* context)
{
    const char* className = ScriptingClassGetName(klass);
    const char* methodName = ScriptingMethodGetName(method);
    // The count is settled first, so the loop below can index the method's parameters and the
    // expected classes with the same i.
    if (ScriptingMethodGetParamCount(method) != count)
    {
        const core::string head = FormatToString("Script error (%s): %s.\n", className, methodName);
        LogScriptError(FormatToString("%sThe function must have exactly %i parameters.\n%s", head.c_str(), count, kFunctionIgnored), context);
        return false;
    }
    ScriptingClassPtr systemObject = GetCommonScriptingClasses().systemObject;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingClassPtr parameter = ScriptingClassFromType(ScriptingMethodGetParamType(method, i));
        // Expected comes first in the subclass test, so a parameter may be a base of the expected
        // class but not a class derived from it. Where the expected class is null, System.Object
        // is the sole parameter type that passes.
        if (parameter == systemObject || (expected[i] != nullptr && ScriptingClassIsSubclassOf(expected[i], parameter)))
            continue;
        // The first mismatch ends the check, but the message lists the full signature: for
        // OnAudioFilterRead it reads "System.Single[] and System.Int32."
        core::string message = FormatToString("Script error(%s): %s.\n", className, methodName);
        message += "The function parameters have to be of type: ";
        for (int32_t n = 0; n < count; ++n)
        {
            message += ClassTypeName(expected[n]);
            message += n + 1 < count ? " and " : ".";
        }
        message += "\n";
        message += kFunctionIgnored;
        LogScriptError(message, context);
        return false;
    }
    return true;
}

bool CheckMethodParameters(ScriptingMethodPtr method, ScriptingClassPtr klass, std::initializer_list<ScriptingClassPtr> expected, Object* context)
{
    return CheckMethodParameters(method, klass, expected.begin(), static_cast<int32_t>(expected.size()), context);
}

ScriptingMethodPtr CheckOnRenderImage(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    // If the class cannot be found this is null, and just a method with two System.Object
    // parameters is accepted.
    ScriptingClassPtr renderTexture = GetScriptingClassByName("VuzadEngine.dll", "VuzadEngine", "RenderTexture");
    return CheckMethodParameters(method, klass, {renderTexture, renderTexture}, context) ? method : nullptr;
}

ScriptingMethodPtr CheckOnAudioFilterRead(ScriptingMethodPtr method, ScriptingClassPtr klass, Object* context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    return CheckMethodParameters(method, klass, {common.singleArray, common.int32}, context) ? method : nullptr;
}

bool IsCoroutineMethod(ScriptingMethodPtr method)
{
    ScriptingClassPtr enumerator = GetCommonScriptingClasses().iEnumerator;
    // Without the null test, a missing enumerator class would match a return type whose class is
    // null as well, and that method would pass as a coroutine.
    return enumerator != nullptr && ScriptingClassFromType(ScriptingMethodGetReturnType(method)) == enumerator;
}
