/*
 * Runs a managed script as an engine object: its methods are found by index in the script's cached
 * table and called as the host is loaded, enabled, updated, messaged, disabled and destroyed.
 * Activation queues a delayed start, links the host into the update lists, then runs Awake and
 * OnEnable; an update, render or GUI call that comes before the delayed start runs the start
 * methods itself. What start methods and message handlers return may become coroutines, which end
 * on deactivation and teardown. Script code can destroy the host during a call, so callers keep
 * the managed instance in a local and ask it before touching members again.
 */
#include "Runtime/Mono/MonoBehaviour.h"

#include <cmath>
#include <cstring>
#include <limits>
#include "Modules/Audio/IAudio.h"
#include "Modules/Physics/IPhysics.h"
#include "Runtime/Interfaces/IPhysics2D.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/GameCode/BehaviourManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviourAnimationBinding.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptComponentServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/RemapSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptDelayedCalls.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/PersistentManagerHooks.h"
#include "Runtime/Serialize/SerializedFileHooks.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Serialize/TransferFunctions/TransferNameConversions.h"
#include "Runtime/Utilities/Word.h"

VZ_DEFINE_OBJECT_CLASS(MonoBehaviour)
VZ_IMPLEMENT_OBJECT_SERIALIZE(MonoBehaviour)

namespace
{
// Element-type codes of the managed metadata.
enum TypeCode : int32_t
{
    kTypeBoolean = 2,
    kTypeDouble = 13,
    kTypeInt32 = 8,
    kTypeSingle = 12,
    kTypeString = 14,
    kTypeValueType = 17,
    kTypeClass = 18,
    kTypeIntPtr = 24,
    kTypeUIntPtr = 25,
    kTypeObject = 28,
};

// The message parameter types of the object model, by class ID.
constexpr int32_t kParameterInt = 100000;
constexpr int32_t kParameterBool = 100001;
constexpr int32_t kParameterFloat = 100002;
constexpr int32_t kParameterManagedObject = 100003;
constexpr int32_t kParameterCollision = 100004;
constexpr int32_t kParameterCollision2D = 100007;

// Boolean (2) to double (13) is one run of codes, so int32 (8) and single (12) fall inside it and
// string (14) just outside; the two pointer-sized integers lie apart and are tested by themselves.
bool IsPrimitive(int32_t code)
{
    return (code >= kTypeBoolean && code <= kTypeDouble) || code == kTypeIntPtr || code == kTypeUIntPtr;
}

int32_t ClassTypeCode(ScriptingClassPtr klass)
{
    return ScriptingTypeGetTypeCode(ScriptingClassGetType(klass));
}

// A double in the int32 range, saturated, with NaN as 0: the argument conversion toward an int
// parameter truncates toward zero and never overflows.
int32_t SaturatingToInt32(double value)
{
    if (std::isnan(value))
        return 0;
    // Both bounds are tested before the cast, because casting a double outside the int32 range is
    // undefined in C++. So 3e9 gives 2147483647, while 2.9 reaches the cast and gives 2.
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

// The boxed number as a double; false for other classes.
bool NumberValue(ScriptingObjectPtr boxed, int32_t code, double& value)
{
    const void* data = ScriptingObjectUnbox(boxed);
    // The payload has to be read at its own width: a boxed single holds four bytes, and reading it
    // as a double would run past them.
    switch (code)
    {
        case kTypeDouble: value = *static_cast<const double*>(data); return true;
        case kTypeSingle: value = *static_cast<const float*>(data); return true;
        case kTypeInt32: value = *static_cast<const int32_t*>(data); return true;
        default: return false;
    }
}

// Adds the argument for the method's one parameter as the parameter's type allows; false when
// it cannot be passed directly.
bool AddMatchedArgument(ScriptingInvocation& call, ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // The method must have a parameter and the argument must not be null, since both are used here
    // untested; CallMethodWithArgument checks them first.
    ScriptingTypePtr parameterType = ScriptingMethodGetParamType(method, 0);
    const int32_t parameter = ScriptingTypeGetTypeCode(parameterType);
    ScriptingClassPtr argumentClass = ScriptingObjectGetClass(argument);
    const int32_t given = ClassTypeCode(argumentClass);
    double number = 0.0;
    // Equal primitive codes come first and pass the boxed bytes unchanged, so the conversions
    // below see only differing codes. An int32 7 for a single parameter goes in as 7.0f. An int32
    // for a boolean parameter matches no branch, and the false result sends the caller to the
    // managed call by name.
    if (IsPrimitive(parameter) && parameter == given)
        call.AddStruct(ScriptingObjectUnbox(argument));
    else if (parameter == kTypeDouble && (given == kTypeSingle || given == kTypeInt32) && NumberValue(argument, given, number))
        call.AddDouble(number);
    else if (parameter == kTypeSingle && (given == kTypeDouble || given == kTypeInt32) && NumberValue(argument, given, number))
        call.AddFloat(static_cast<float>(number));
    else if (parameter == kTypeInt32 && (given == kTypeDouble || given == kTypeSingle) && NumberValue(argument, given, number))
        call.AddInt(SaturatingToInt32(number));
    else if (parameter == kTypeString && given == kTypeString)
        call.AddObject(argument);
    else if (parameter == kTypeValueType && argumentClass == ScriptingClassFromType(parameterType))
        call.AddStruct(ScriptingObjectUnbox(argument));
    else if (parameter == kTypeClass && ScriptingClassIsSubclassOf(argumentClass, ScriptingClassFromType(parameterType)))
        call.AddObject(argument);
    else if (parameter == kTypeObject)
        call.AddObject(argument);
    else
        return false;
    return true;
}

// An attribute class that cannot be found counts as an attribute the method does not have.
bool HasCoreAttribute(ScriptingMethodPtr method, const char* attributeName)
{
    ScriptingClassPtr attribute = LookupScriptingClass("VuzadEngine.CoreModule.dll", "VuzadEngine", attributeName);
    return attribute != nullptr && ScriptingMethodHasAttribute(method, attribute);
}

// The image filter of an "OnRenderImage" method: its flags and stage from the method's attributes.
ImageFilter ImageFilterFor(ScriptingMethodPtr onRenderImage)
{
    ImageFilter filter;
    filter.transformsToLDR = HasCoreAttribute(onRenderImage, "ImageEffectTransformsToLDR") ? 1 : 0;
    filter.usesCommandBuffer = HasCoreAttribute(onRenderImage, "ImageEffectUsesCommandBuffer") ? 1 : 0;
    // A method with both attributes gets the opaque stage, as that is tested first; with neither,
    // the stage keeps the default of a new ImageFilter.
    if (HasCoreAttribute(onRenderImage, "ImageEffectOpaque"))
        filter.stage = ImageFilter::kStageOpaque;
    else if (HasCoreAttribute(onRenderImage, "ImageEffectAfterScale"))
        filter.stage = ImageFilter::kStageAfterScale;
    return filter;
}

// Appends the node to the end of a circular list.
void AppendToList(ManagerListLinks& head, ManagerListNode& node)
{
    // The node may still sit in a list, so it is taken out before its links are overwritten. The
    // head must be linked to itself when the list is empty, since head.prev is followed without a
    // null test.
    node.Unlink();
    node.prev = head.prev;
    node.next = &head;
    head.prev->next = &node;
    head.prev = &node;
}
}

namespace
{
// The cast goes through MonoBehaviour so that the compiler can adjust the address to the interface
// part, which need not start where Object does. The object must be a MonoBehaviour; the attribute
// is registered for this class.
IManagedObjectHost* HostPartOf(Object* object)
{
    return object != nullptr ? static_cast<IManagedObjectHost*>(static_cast<MonoBehaviour*>(object)) : nullptr;
}
const ManagedObjectHostAttribute kHostAttribute = {&HostPartOf};

// The script a loaded host names, once that script is registered or read and waiting.
core::string LoadedScriptClassName(Object& host)
{
    // A host of another class, or one without a script, yields ID 0 and skips both lookups.
    const InstanceID id = host.Is<MonoBehaviour>() ? static_cast<MonoBehaviour&>(host).GetScriptReference().GetScript() : 0;
    Object* script = id != 0 ? FindRegisteredObject(id) : nullptr;
    if (script == nullptr && id != 0)
        if (PersistentManager* manager = GetPersistentManager())
            script = manager->FindReadInActivationQueue(id);
    return script != nullptr && script->Is<MonoScript>() ? static_cast<MonoScript*>(script)->GetFullClassName() : core::string(kMemString);
}
const SerializedFileScriptHooks kFileScriptHooks = {&LoadedScriptClassName};

// A produced host whose script is loaded and resolved takes it at once; so does a host whose
// script the loader reads ahead of it. Without a resolved script the host stays unbound, and
// reading its "m_Script" assigns the script later.
void BindProducedHost(Object& host, InstanceID, Object* script)
{
    IManagedObjectHost* part = GetIManagedObjectHost(&host);
    if (part == nullptr || script == nullptr || !script->Is<MonoScript>())
        return;
    MonoScript& loaded = *static_cast<MonoScript*>(script);
    if (loaded.GetScriptCache() != nullptr)
        part->GetManagedReference().SetProducedScript(host, loaded);
}
const PersistentManagerScriptHooks kProduceScriptHooks = {&BindProducedHost};
}

void MonoBehaviour::RegisterClass(const ClassRegistration& row)
{
    // The registration receives just a pointer to this table, so the table is static and outlives
    // the call.
    static const TypeAttribute kAttributes[] = {{GetManagedObjectHostAttributeKind().GetAttributeType(), &kHostAttribute}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<MonoBehaviour>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    registration.initializeClass = &MonoBehaviour::InitializeClass;
    registration.cleanupClass = &MonoBehaviour::CleanupClass;
    RegisterClassType(registration);
}

// A hook is taken back only while it is still the one InitializeClass installed, so a replacement
// set in the meantime stays in place.
void MonoBehaviour::CleanupClass()
{
    if (GetScriptComponentServices() == &GetMonoScriptComponentServices())
        SetScriptComponentServices(nullptr);
    if (GetSerializedFileScriptHooks() == &kFileScriptHooks)
        SetSerializedFileScriptHooks(nullptr);
    if (GetPersistentManagerScriptHooks() == &kProduceScriptHooks)
        SetPersistentManagerScriptHooks(nullptr);
    MonoBehaviourPropertyBinding::Destroy();
}

void MonoBehaviour::InitializeClass()
{
    SetScriptComponentServices(&GetMonoScriptComponentServices());
    SetSerializedFileScriptHooks(&kFileScriptHooks);
    SetPersistentManagerScriptHooks(&kProduceScriptHooks);
    GetMessageHandler().SetScriptingCallbacks(GetClassTypeStatic(), &MonoBehaviour::HandleNotifyMessage, &MonoBehaviour::CanHandleNotifyMessage);
    MonoBehaviourPropertyBinding::Create();
    RegisterFieldRename("GUISkin", "customStyles", "m_CustomStyles");
    RegisterFieldRename("MonoBehaviour", "m_EditorClassIdentifier", "m_ScriptingClassIdentifier");
}

MonoBehaviour::MonoBehaviour(MemLabelId label)
    : Behaviour(label)
    , m_Name(kMemString)
    , m_UpdateNode(this)
    , m_FixedUpdateNode(this)
    , m_LateUpdateNode(this)
    , m_GUINode(this)
    , m_RenderObjectNode(this)
{
}

// The GUI state is made on demand by DoGUI and lives until here; the audio filter and the managed
// instance are given up earlier, in Teardown.
MonoBehaviour::~MonoBehaviour()
{
    if (m_GUIState != nullptr)
        VZ_DELETE(m_GUIState, kMemScriptManager);
}

// The instance's fields through the kind's managed-field commands; the tolerant read names the
// script's class, so that renames registered for it apply.
template<typename TransferFunction>
void MonoBehaviour::TransferManagedFields(TransferFunction& transfer)
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return;
    // The cache is read below without a null test, which relies on the rule that a host with an
    // instance also has a script cache.
    MonoScriptCache* cache = m_ScriptRef.GetScriptCache();
    // The branch is picked at compile time for each transfer type: one with a fitting
    // TransferManagedObject overload moves the fields, one that merely has a type name to set gets
    // the class name, and for the rest nothing is done.
    if constexpr (requires { TransferManagedObject(transfer, instance, cache->klass, cache); })
        TransferManagedObject(transfer, instance, cache->klass, cache);
    else if constexpr (requires { transfer.SetCurrentTypeName(""); })
        transfer.SetCurrentTypeName(ScriptingClassGetName(cache->klass));
}

template<typename TransferFunction>
void MonoBehaviour::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // The transfer works on a local copy. When reading, the script reference itself changes only
    // through SetResolvedScript, so a missing "m_Script" field leaves the current binding alone.
    PPtr<MonoScript> script(m_ScriptRef.GetScript());
    transfer.Transfer(script, "m_Script");
    // Resolved among the loaded objects, without a nested read. The loader reads a host's script
    // ahead of the host; a script that still has no cache leaves the host unbound here, and it
    // binds when it is awoken.
    if (TransferStoresReferences(transfer) && TransferFoundLastField(transfer))
        m_ScriptRef.SetResolvedScript(*this, script.GetInstanceID(), script.GetWhileTransferring(transfer, "m_Script"));
    transfer.Transfer(m_Name, "m_Name", kNameMetaFlags);
    transfer.Align();
    // The managed fields come last because resolving the script above can provide the instance and
    // cache they are read into. The order is also that of the stored data, so moving a step
    // changes the binary layout.
    TransferManagedFields(transfer);
}

void MonoBehaviour::Teardown()
{
    // What could still call into the script goes first: the coroutines, the manager lists and the
    // audio filter. Only then is the managed instance released.
    StopAllCoroutines();
    UnlinkManagerNodes();
    if (m_AudioFilter != nullptr)
    {
        if (IAudio* audio = GetIAudio())
            audio->DestroyCustomFilter(m_AudioFilter);
        // Cleared even without an audio module, so that the pointer is not used again.
        m_AudioFilter = nullptr;
    }
    m_ScriptRef.ReleaseInstance(*this);
    Super::Teardown();
}

// Nodes are registered only for methods the script has, so some of these may be in no list;
// unlinking them must be harmless.
void MonoBehaviour::UnlinkManagerNodes()
{
    m_UpdateNode.Unlink();
    m_FixedUpdateNode.Unlink();
    m_LateUpdateNode.Unlink();
    m_GUINode.Unlink();
    m_RenderObjectNode.Unlink();
}

// The managed object holds the address of its native half, and null there means that half is
// destroyed. Being static and reading nothing but the managed object, the test works even after
// the behaviour itself is gone.
bool MonoBehaviour::IsInstanceAlive(ScriptingObjectPtr instance)
{
    return instance != nullptr && ScriptingObjectGetCachedPtr(instance) != nullptr;
}

bool MonoBehaviour::IsScriptableObjectKind() const
{
    const int32_t kind = m_ScriptRef.GetScriptCache() != nullptr ? m_ScriptRef.GetScriptKind() : kScriptKindUninitialized;
    return kind == kScriptKindScriptableObject || kind == kScriptKindScriptableObjectOther;
}

bool MonoBehaviour::IsStateMachineBehaviour() const
{
    const MonoScriptCache* cache = m_ScriptRef.GetScriptCache();
    return cache != nullptr && cache->isStateMachineBehaviour != 0;
}

// On a game object the component shares that object's name, and m_Name counts only for hosts
// without one, such as scriptable objects. SetName follows the same split, so naming a component
// renames its game object. The returned pointer is borrowed.
const char* MonoBehaviour::GetName() const
{
    return m_GameObject != nullptr ? m_GameObject->GetName() : m_Name.c_str();
}

void MonoBehaviour::SetName(const char* name)
{
    if (m_GameObject != nullptr)
        m_GameObject->SetName(name);
    else
        m_Name = name;
}

void MonoBehaviour::PostReset()
{
    Super::PostReset();
    ScriptingObjectPtr instance = GetInstance();
    // Reset is called only outside play. It is looked up by name on the class and must take no
    // parameters.
    if (IsPlaying() || instance == nullptr)
        return;
    if (ScriptingMethodPtr reset = ScriptingClassFindMethodFiltered(m_ScriptRef.GetScriptClass(), "Reset", 0, kScriptingMethodNoParameters))
        CallMethodOn(instance, reset);
}

// Returns false when the method threw. The log context is an ID rather than a pointer, so it stays
// usable if the method destroys this behaviour; for the same reason no member is read after the
// call, and callers that go on must ask the instance first.
bool MonoBehaviour::CallMethodOn(ScriptingObjectPtr instance, ScriptingMethodPtr method)
{
    ScriptingInvocation call(instance, method);
    call.m_LogContextInstanceID = GetInstanceID();
    ScriptingExceptionPtr exception = nullptr;
    call.Invoke(&exception);
    return exception == nullptr;
}

bool MonoBehaviour::CallMethod(ScriptingMethodPtr method)
{
    return CallMethodOn(GetInstance(), method);
}

bool MonoBehaviour::CallMethodByName(const char* name)
{
    ScriptingClassPtr klass = m_ScriptRef.GetScriptClass();
    ScriptingMethodPtr method = klass != nullptr ? ScriptingClassFindMethodFiltered(klass, name, 0, kScriptingMethodInstanceOnly) : nullptr;
    if (method == nullptr || GetInstance() == nullptr)
        return false;
    // The outcome of the call is dropped: true means that the method was found and called, even if
    // it threw.
    CallMethod(method);
    return true;
}

void MonoBehaviour::CallStartIfNeeded()
{
    if (m_StartCalled != 0)
        return;
    // Set before the calls, so that an update, GUI or delayed start reached from within Main or
    // Start does not run them a second time. A start method that throws is not tried again either.
    m_StartCalled = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr main = m_ScriptRef.GetMethod(kEngineMethodCoroutineMain))
        InvokeMethodOrCoroutineChecked(main, nullptr);
    // Main may have destroyed the behaviour.
    if (!IsInstanceAlive(instance))
        return;
    if (ScriptingMethodPtr start = m_ScriptRef.GetMethod(kEngineMethodCoroutineStart))
        InvokeMethodOrCoroutineChecked(start, nullptr);
}

bool MonoBehaviour::DelayedStart(Object* object, void*)
{
    // Does nothing when an earlier update, render or GUI call has already run the start methods.
    static_cast<MonoBehaviour*>(object)->CallStartIfNeeded();
    return true;
}

ScriptingObjectPtr MonoBehaviour::GetStartedInstance()
{
    // State machine behaviours are not started or updated as components, so they look like hosts
    // without an instance here.
    if (IsStateMachineBehaviour())
        return nullptr;
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
        return nullptr;
    CallStartIfNeeded();
    // The start calls may have destroyed the behaviour; the instance tells without touching it.
    return IsInstanceAlive(instance) ? instance : nullptr;
}

void MonoBehaviour::CallUpdateMethod(int32_t methodIndex)
{
    ScriptingObjectPtr instance = GetStartedInstance();
    if (instance == nullptr)
        return;
    // The method and the active state are read after the start methods have run, because Start may
    // have deactivated the game object; the update is then skipped in the same frame.
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(methodIndex);
    if (method == nullptr || !IsActiveOnGameObject())
        return;
    CallMethodOn(instance, method);
}

// The address of this function, together with the behaviour, identifies the filter: AddImageFilter
// stores it and RemoveImageFilter passes the same pair to find the entry again.
void MonoBehaviour::RenderImageFilterCallback(Object* behaviour, Object* source, Object* destination)
{
    static_cast<MonoBehaviour*>(behaviour)->RenderImageFilter(source, destination);
}

void MonoBehaviour::RenderImageFilter(Object* source, Object* destination)
{
    ScriptingObjectPtr instance = GetStartedInstance();
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(kEngineMethodOnRenderImage);
    if (instance == nullptr || method == nullptr)
        return;
    ScriptingInvocation call(instance, method);
    call.m_LogContextInstanceID = GetInstanceID();
    call.AddObject(ScriptingWrapperFor(source));
    call.AddObject(ScriptingWrapperFor(destination));
    call.Invoke(nullptr);
}

bool MonoBehaviour::DoGUI(const GUIBehaviourCallArguments& arguments)
{
    // The OnGUI test comes before the start call, so a script without that method is not started
    // from here. The instance is kept because Start may destroy the behaviour.
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || m_ScriptRef.GetMethod(kEngineMethodOnGUI) == nullptr)
        return false;
    CallStartIfNeeded();
    IIMGUI* module = GetIIMGUI();
    if (!IsInstanceAlive(instance) || module == nullptr)
        return false;
    // Created at the first GUI call and then kept, so that the state carries over from one GUI
    // call to the next.
    if (m_GUIState == nullptr)
        m_GUIState = VZ_NEW(ObjectGUIState, kMemScriptManager)();
    return module->CallBehaviourGUI(arguments, *m_GUIState, m_ScriptRef.GetMethod(kEngineMethodOnGUI), GetInstanceID());
}

// An existing filter is returned even when the object is inactive. A null result is not
// remembered: without the module, the script method or an active object nothing is made, and the
// next call tries again.
AudioCustomFilter* MonoBehaviour::GetOrCreateAudioFilter()
{
    if (m_AudioFilter != nullptr)
        return m_AudioFilter;
    IAudio* audio = GetIAudio();
    if (audio != nullptr && m_ScriptRef.GetMethod(kEngineMethodOnAudioFilterRead) != nullptr && IsActiveOnGameObject())
        m_AudioFilter = audio->CreateCustomFilter(*this);
    return m_AudioFilter;
}

void MonoBehaviour::SetAudioFilterBypass(bool bypass)
{
    IAudio* audio = GetIAudio();
    if (audio == nullptr)
        return;
    // The two directions differ on purpose of effect: switching the filter on may create the
    // filter and its DSP, while bypassing touches just what exists. Disabling a script that never
    // had a filter therefore creates nothing.
    AudioCustomFilter* filter = bypass ? m_AudioFilter : GetOrCreateAudioFilter();
    if (filter == nullptr)
        return;
    if (AudioDSP* dsp = bypass ? audio->GetFilterDSP(*filter) : audio->GetOrCreateFilterDSP(*filter))
        audio->SetDSPBypass(*dsp, bypass);
}

void MonoBehaviour::AddImageFilter()
{
    ScriptingMethodPtr method = m_ScriptRef.GetMethod(kEngineMethodOnRenderImage);
    ICameraScripting* cameras = GetCameraScripting();
    // The filter goes to the camera on the same game object; without a camera there the method
    // stays uncalled and no message is logged.
    Object* camera = method != nullptr && cameras != nullptr && m_GameObject != nullptr ? cameras->FindCamera(*m_GameObject) : nullptr;
    if (camera == nullptr)
        return;
    ImageFilter filter = ImageFilterFor(method);
    filter.behaviour = this;
    filter.render = &MonoBehaviour::RenderImageFilterCallback;
    cameras->AddImageFilter(*camera, filter);
}

void MonoBehaviour::RemoveImageFilter()
{
    ICameraScripting* cameras = GetCameraScripting();
    // The same conditions as in AddImageFilter. The filter holds a plain pointer to this
    // behaviour, so it has to be removed before the behaviour goes away.
    if (cameras == nullptr || m_GameObject == nullptr || m_ScriptRef.GetMethod(kEngineMethodOnRenderImage) == nullptr)
        return;
    if (Object* camera = cameras->FindCamera(*m_GameObject))
        cameras->RemoveImageFilter(*camera, this, &MonoBehaviour::RenderImageFilterCallback);
}

void MonoBehaviour::CallAwake()
{
    // Set before the calls, so that an activation or load reached from within Awake does not call
    // Awake again.
    m_AwakeCalled = 1;
    ScriptingObjectPtr instance = GetInstance();
    if (ScriptingMethodPtr internalAwake = m_ScriptRef.GetMethod(kEngineMethodInternalAwake))
        CallMethodOn(instance, internalAwake);
    if (!IsInstanceAlive(instance))
        return;
    ScriptingMethodPtr awake = m_ScriptRef.GetMethod(kEngineMethodAwake);
    // An Awake that throws disables the component, unless it has also destroyed it. An exception
    // from the internal awake before it has no such effect.
    if (awake != nullptr && !CallMethodOn(instance, awake) && IsInstanceAlive(instance))
        SetEnabled(false);
}

void MonoBehaviour::AwakeFromLoad(AwakeFromLoadMode mode)
{
    // Binding comes first because the instance, the method table and the supported message mask
    // computed next all depend on the script.
    BindReadScript();
    if (m_GameObject != nullptr)
        m_GameObject->UpdateSupportedMessages();
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr)
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    const bool stateMachine = IsStateMachineBehaviour();
    constexpr int32_t kAnimationPropertiesApplied = 16;
    if ((mode & kAnimationPropertiesApplied) != 0 && !stateMachine && IsActiveOnGameObject())
    {
        ScriptingMethodPtr applied = m_ScriptRef.GetMethod(kEngineMethodOnDidApplyAnimationProperties);
        if (applied != nullptr && IsActiveOnGameObject())
            CallMethodOn(instance, applied);
    }
    // For an enabled component on an active object, Awake and OnEnable are left to AddToManager;
    // calling them here as well would break their order with the manager lists.
    if (!stateMachine && GetEnabled() && IsActiveOnGameObject())
    {
        Super::AwakeFromLoad(mode);
        return;
    }
    // Three kinds of host are awoken here. A disabled component on an active object gets Awake but
    // no OnEnable. A scriptable object gets both, with no active game object needed. An enabled
    // state machine behaviour gets both if it is shared between animators or not persistent. The
    // cache is non-null in the last test, because stateMachine is tested first and is true only
    // with a cache.
    const MonoScriptCache* cache = m_ScriptRef.GetScriptCache();
    const bool callAwake = !stateMachine && m_AwakeCalled == 0 && IsActiveOnGameObject();
    const bool scriptableObject = !stateMachine && m_AwakeCalled == 0 && IsScriptableObjectKind();
    const bool stateMachineEnable = stateMachine && m_AwakeCalled == 0 && GetEnabled() && (cache->sharedBetweenAnimators != 0 || !IsPersistent());
    if (callAwake || scriptableObject || stateMachineEnable)
    {
        // Awake may destroy the host; the return below keeps the base class from running on a
        // destroyed object.
        CallAwake();
        if (!IsInstanceAlive(instance))
            return;
    }
    if (scriptableObject || stateMachineEnable)
    {
        if (ScriptingMethodPtr enableInternal = m_ScriptRef.GetMethod(kEngineMethodOnEnableInternal))
            CallMethodOn(instance, enableInternal);
        if (ScriptingMethodPtr enable = m_ScriptRef.GetMethod(kEngineMethodOnEnable))
        {
            CallMethodOn(instance, enable);
            if (!IsInstanceAlive(instance))
                return;
        }
    }
    Super::AwakeFromLoad(mode);
}

void MonoBehaviour::BindReadScript()
{
    const InstanceID id = m_ScriptRef.GetScript();
    // A bound host returns at once, so the call can be repeated at each awake. A script whose
    // class is still missing leaves the host unbound, and the next awake tries again.
    if (id == kInstanceIDNone || m_ScriptRef.GetScriptCache() != nullptr)
        return;
    // Scripts are awoken before their hosts, so a script without a cache when its host was read
    // (its assemblies not loaded yet) has it now.
    MonoScript* script = PPtr<MonoScript>(id).Get();
    if (script != nullptr && script->GetScriptClass() != nullptr)
        m_ScriptRef.SetResolvedScript(*this, id, script);
}

void MonoBehaviour::AddToManagerLists()
{
    // The host joins only the lists whose method its script has, so dispatch need not visit it for
    // the others. The three update lists are ordered by the script's execution order; the
    // render-object list keeps the order of activation.
    const int32_t order = m_ScriptRef.GetExecutionOrder();
    if (m_ScriptRef.GetMethod(kEngineMethodUpdate) != nullptr)
        GetBehaviourManager().Register(m_UpdateNode, order);
    if (m_ScriptRef.GetMethod(kEngineMethodFixedUpdate) != nullptr)
        GetFixedBehaviourManager().Register(m_FixedUpdateNode, order);
    if (m_ScriptRef.GetMethod(kEngineMethodLateUpdate) != nullptr)
        GetLateBehaviourManager().Register(m_LateUpdateNode, order);
    if (m_ScriptRef.GetMethod(kEngineMethodOnRenderObject) != nullptr)
        if (ICameraScripting* cameras = GetCameraScripting())
            AppendToList(cameras->GetOnRenderObjectList(), m_RenderObjectNode);
    if (m_ScriptRef.GetMethod(kEngineMethodOnGUI) != nullptr)
    {
        IIMGUI* module = GetIIMGUI();
        if (module == nullptr)
            PrintConsoleMessage("OnGUI function detected on MonoBehaviour, but not called, because IMGUI module is stripped.\n");
        else
        {
            m_GUIIdentifier = module->GetGUIIdentifier(m_ScriptRef.GetScriptClass());
            module->AddGUIBehaviour(m_GUINode);
        }
    }
}

void MonoBehaviour::AddToManager()
{
    ScriptingObjectPtr instance = GetInstance();
    if (instance == nullptr || IsStateMachineBehaviour())
        return;
    // Queued on activation even if the start methods ran during an earlier one, in which case
    // DelayedStart finds m_StartCalled set and does nothing.
    if (m_ScriptRef.GetMethod(kEngineMethodCoroutineStart) != nullptr || m_ScriptRef.GetMethod(kEngineMethodCoroutineMain) != nullptr)
        if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
            delayed->schedule(&MonoBehaviour::DelayedStart,
                              GetInstanceID(),
                              nullptr,
                              nullptr,
                              ScriptDelayedCalls::kStartModes,
                              ScriptDelayedCalls::kAsSoonAsPossible,
                              0.0f);
    // The nodes are linked before any script code runs, so an Awake or OnEnable that disables the
    // behaviour can have them unlinked again. Linking afterwards could leave a disabled behaviour
    // in the lists.
    AddToManagerLists();
    if (m_AwakeCalled == 0)
    {
        // Awake may destroy the behaviour or leave it disabled, as a throwing one does; activation
        // then ends here, with no OnEnable.
        CallAwake();
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    // The internal enable method runs before the script's OnEnable, and both need the game object
    // to be active still, since Awake may have deactivated it.
    if (ScriptingMethodPtr enableInternal = m_ScriptRef.GetMethod(kEngineMethodOnEnableInternal))
        if (IsActiveOnGameObject())
            CallMethodOn(instance, enableInternal);
    if (!IsInstanceAlive(instance))
        return;
    if (ScriptingMethodPtr enable = m_ScriptRef.GetMethod(kEngineMethodOnEnable))
    {
        if (IsActiveOnGameObject())
            CallMethodOn(instance, enable);
        if (!IsInstanceAlive(instance) || !GetEnabled())
            return;
    }
    // Rendering and audio are connected last, once OnEnable has left the behaviour alive and
    // enabled; the early returns above would otherwise leave them attached.
    AddImageFilter();
    SetAudioFilterBypass(false);
}

void MonoBehaviour::Deactivate(int32_t deactivateKind)
{
    // Deactivating stops the coroutines, whereas disabling the component does not:
    // RemoveFromManager leaves them running.
    StopAllCoroutines();
    Super::Deactivate(deactivateKind);
}

void MonoBehaviour::RemoveFromManager()
{
    // The nodes go before the script's disable methods run, so no list can reach the behaviour
    // while or after those methods destroy it.
    UnlinkManagerNodes();
    ScriptingObjectPtr instance = GetInstance();
    if (instance != nullptr)
        RemoveImageFilter();
    if (IsStateMachineBehaviour() || instance == nullptr)
        return;
    // Each call may destroy the behaviour: the instance is asked before any member is read.
    if (IsInstanceAlive(instance) && m_AwakeCalled != 0)
        if (ScriptingMethodPtr disable = m_ScriptRef.GetMethod(kEngineMethodOnDisable))
            CallMethodOn(instance, disable);
    // Disabling mirrors enabling: here the internal method comes after the script's own. Without
    // an earlier Awake neither is called.
    if (IsInstanceAlive(instance) && m_AwakeCalled != 0)
        if (ScriptingMethodPtr disableInternal = m_ScriptRef.GetMethod(kEngineMethodOnDisableInternal))
            CallMethodOn(instance, disableInternal);
    if (!IsInstanceAlive(instance))
        return;
    // The ID, function and null user data match those of the call queued in AddToManager.
    // m_StartCalled is untouched, so a behaviour disabled before its start gets it after the next
    // activation.
    if (m_ScriptRef.GetMethod(kEngineMethodCoroutineStart) != nullptr || m_ScriptRef.GetMethod(kEngineMethodCoroutineMain) != nullptr)
        if (const ScriptDelayedCalls* delayed = GetScriptDelayedCalls())
            delayed->cancel(GetInstanceID(), &MonoBehaviour::DelayedStart, nullptr, nullptr);
    // The filter is merely bypassed and kept for the next activation; Teardown destroys it.
    SetAudioFilterBypass(true);
}

void MonoBehaviour::WillDestroyComponent()
{
    if (m_IsDestroying != 0)
    {
        ErrorStringObject("DestroyImmediate should not be called on the same game object when destroying a MonoBehaviour", GetInstanceID());
        return;
    }
    // Set before any script method runs, so that an OnDestroy which destroys the same object again
    // meets the error above instead of recursing.
    m_IsDestroying = 1;
    ScriptingObjectPtr instance = GetInstance();
    // A script that was not awoken gets neither OnDisable nor OnDestroy.
    if (instance == nullptr || m_AwakeCalled == 0)
        return;
    // Components get their disable calls from RemoveFromManager; scriptable objects get them here,
    // just before OnDestroy.
    if (IsScriptableObjectKind())
    {
        if (ScriptingMethodPtr disable = m_ScriptRef.GetMethod(kEngineMethodOnDisable))
            CallMethodOn(instance, disable);
        if (IsInstanceAlive(instance))
            if (ScriptingMethodPtr disableInternal = m_ScriptRef.GetMethod(kEngineMethodOnDisableInternal))
                CallMethodOn(instance, disableInternal);
    }
    if (IsInstanceAlive(instance))
        if (ScriptingMethodPtr destroy = m_ScriptRef.GetMethod(kEngineMethodOnDestroy))
            CallMethodOn(instance, destroy);
}

uint32_t MonoBehaviour::GetSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    uint32_t mask = 0;
    const dynamic_array<MessageIdentifier*>& messages = GetRegisteredMessages();
    for (size_t i = 0; i < messages.size(); ++i)
    {
        // The method table holds the engine methods first and then one slot per registered message
        // in index order, so message 3 is found at kEngineMethodCount + 3. The slot being null
        // means that the script does not handle the message.
        const MessageIdentifier& message = *messages[i];
        if ((message.options & MessageIdentifier::kSendToScripts) == 0 || m_ScriptRef.GetMethod(kEngineMethodCount + int32_t(i)) == nullptr)
            continue;
        // A message without a mask bit can still be delivered; it just does not show in the mask.
        if ((message.options & MessageIdentifier::kHasSupportedMessageBit) != 0)
            mask |= message.GetSupportedMessageMask();
    }
    return mask;
}

ScriptingObjectPtr MonoBehaviour::CallMethodWithArgument(ScriptingMethodPtr method, ScriptingObjectPtr argument, ScriptingExceptionPtr* exception)
{
    ScriptingObjectPtr instance = GetInstance();
    ScriptingInvocation call(instance, method);
    call.m_LogContextInstanceID = GetInstanceID();
    // Logging is switched off because the exception goes back to the caller, which reports it;
    // otherwise it could be logged twice.
    call.m_LogException = false;
    const int32_t parameterCount = ScriptingMethodGetParamCount(method);
    // An argument given to a method without parameters is dropped and the method is called all the
    // same.
    if (parameterCount > 0)
    {
        const char* name = ScriptingMethodGetName(method);
        // With no argument and one parameter the text ends in "with no parameters but the function
        // requires 1."; with an argument and two parameters, in "with 1 parameter but the function
        // requires 2." The method is not called and the exception stays unset, so the caller sees
        // a plain null result.
        if (argument == nullptr || parameterCount > 1)
        {
            const core::string className = m_ScriptRef.GetScriptClassName();
            const char* reason = argument == nullptr ? "Calling function %s with no parameters but the function requires %d."
                                                     : "Calling function %s with 1 parameter but the function requires %d.";
            const core::string text =
                Format("Failed to call function %s of class %s\n", name, className.c_str()) + Format(reason, name, parameterCount);
            ErrorStringObject(text.c_str(), GetInstanceID());
            return nullptr;
        }
        if (!AddMatchedArgument(call, method, argument))
        {
            // An argument that does not fit directly is handed to a managed helper, which gets the
            // instance, the method's name and the argument. Its exception reaches the caller in
            // the same way as that of a direct call.
            ScriptingMethodPtr invokeMember = GetCoreScriptingClasses().MethodToInvoke(kCore_SetupCoroutine_InvokeMember);
            if (invokeMember == nullptr)
                return nullptr;
            ScriptingInvocation member(invokeMember);
            member.m_LogContextInstanceID = GetInstanceID();
            member.m_LogException = false;
            member.AddObject(instance);
            member.AddString(name);
            member.AddObject(argument);
            return member.Invoke(exception);
        }
    }
    return call.Invoke(exception);
}

Coroutine* MonoBehaviour::InvokeMethodOrCoroutineChecked(ScriptingMethodPtr method, ScriptingObjectPtr argument)
{
    // The call may destroy the behaviour: what is needed afterwards is taken before.
    const InstanceID id = GetInstanceID();
    ScriptingObjectPtr instance = GetInstance();
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = CallMethodWithArgument(method, argument, &exception);
    if (exception != nullptr)
    {
        // The saved ID is used because the host may no longer exist at this point.
        LogScriptingException(exception, id, nullptr, true);
        return nullptr;
    }
    // Null covers several cases: the method returned nothing, its call was refused, or the host
    // was destroyed. A coroutine is started only on a living host, since its record belongs to
    // that host.
    return result != nullptr && IsInstanceAlive(instance) ? StartCoroutineFromReturn(method, result) : nullptr;
}

bool MonoBehaviour::CanHandleNotifyMessage(Object* receiver, int32_t messageIndex, MessageData&)
{
    const MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    // Tests the same instance and message slot as HandleNotifyMessage. The handler may still
    // decline, for instance for a disabled behaviour.
    return behaviour.GetInstance() != nullptr && behaviour.m_ScriptRef.GetMethod(kEngineMethodCount + messageIndex) != nullptr;
}

void MonoBehaviour::HandleNotifyMessage(Object* receiver, int32_t messageIndex, MessageData& data)
{
    MonoBehaviour& behaviour = *static_cast<MonoBehaviour*>(receiver);
    if (behaviour.IsStateMachineBehaviour())
        return;
    ScriptingObjectPtr instance = behaviour.GetInstance();
    ScriptingMethodPtr method = behaviour.m_ScriptRef.GetMethod(kEngineMethodCount + messageIndex);
    if (instance == nullptr || method == nullptr)
        return;
    const MessageIdentifier& message = GetMessageByIndex(messageIndex);
    // A disabled behaviour still receives messages, except those marked not to be sent to disabled
    // ones.
    if (!behaviour.GetEnabled() && (message.options & MessageIdentifier::kDontSendToDisabled) != 0)
        return;
    ScriptingInvocation call(instance, method);
    call.m_LogContextInstanceID = behaviour.GetInstanceID();
    const int32_t parameterType = data.type != nullptr ? data.type->classID : 0;
    // A message without data adds no argument. This case has to come first, because the last
    // branch would take the absent payload for an object pointer.
    if (data.type == nullptr)
    {
    }
    else if (parameterType == kParameterInt)
        call.AddInt(data.GetData<int32_t>());
    else if (parameterType == kParameterFloat)
        call.AddFloat(data.GetData<float>());
    else if (parameterType == kParameterBool)
        call.AddBoolean(data.GetData<bool>());
    else if (parameterType == kParameterCollision || parameterType == kParameterCollision2D)
    {
        // Only the physics modules know their payloads; without the module there is no call.
        IPhysics* physics = parameterType == kParameterCollision ? GetIPhysics() : nullptr;
        // The parameter type selects one of the two modules, so at most one pointer is non-null
        // and the conversion below can choose by testing physics alone.
        IPhysics2D* physics2D = parameterType == kParameterCollision2D ? GetIPhysics2D() : nullptr;
        if (physics == nullptr && physics2D == nullptr)
            return;
        void* collision = data.GetData<void*>();
        call.AddObject(physics != nullptr ? physics->CreateScriptingCollision(collision) : physics2D->ConvertCollision2DToManaged(collision));
    }
    else if (parameterType == kParameterManagedObject)
    {
        ScriptingObjectPtr object = data.GetData<ScriptingObjectPtr>();
        // A null object is passed on unchecked, having no class to compare. Otherwise its class
        // must match the first parameter; a mismatch is reported and the method is not called.
        if (ScriptingMethodGetParamCount(method) > 0 && object != nullptr)
        {
            ScriptingClassPtr expected = ScriptingClassFromType(ScriptingMethodGetParamType(method, 0));
            ScriptingClassPtr given = ScriptingObjectGetClass(object);
            if (!ScriptingClassIsSubclassOf(given, expected))
            {
                ErrorStringObject(Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                                         ScriptingMethodGetName(method),
                                         ScriptingClassGetName(expected),
                                         ScriptingClassGetName(given))
                                      .c_str(),
                                  behaviour.GetInstanceID());
                return;
            }
        }
        call.AddObject(object);
    }
    else
        call.AddObject(ScriptingWrapperFor(data.GetData<Object*>()));
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr result = call.Invoke(&exception);
    // The handler may have destroyed the behaviour, which would leave the reference dangling, so
    // the instance is asked before the result is used to start a coroutine.
    if (result != nullptr && exception == nullptr && IsInstanceAlive(instance))
        behaviour.StartCoroutineFromReturn(method, result);
}
