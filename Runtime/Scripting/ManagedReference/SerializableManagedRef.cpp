#include "Runtime/Scripting/ManagedReference/SerializableManagedRef.h"

#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/ManagedAttributeManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The live script asset of the ID, without loading it.
MonoScript* FindLiveScript(InstanceID id)
{
    if (id == 0)
        return nullptr;
    Object* object = FindRegisteredObject(id);
    return object != nullptr && object->Is<MonoScript>() ? static_cast<MonoScript*>(object) : nullptr;
}

const char* KindErrorFormat(int32_t kind)
{
    switch (kind)
    {
        case kScriptKindNoClass: return "The referenced script (%s) on this Behaviour is missing!";
        case kScriptKindGeneric: return "The class named '%s' is generic. Generic MonoBehaviours are not supported!";
        case kScriptKindInterface: return "The class named '%s' is an interface. The script can't be an interface!";
        case kScriptKindAbstract: return "The class named '%s' is abstract. The script class can't be abstract!";
        case kScriptKindClassNotFound: return "The class named '%s' does not exist!";
        case kScriptKindNotDerived: return "The class named '%s' is not derived from MonoBehaviour or ScriptableObject!";
        case kScriptKindUninitialized: return "The class named '%s' is not yet initialized!";
        default: return nullptr;
    }
}
}

SerializableManagedRef::~SerializableManagedRef()
{
    SetScriptCache(nullptr);
}

void SerializableManagedRef::ReleaseInstance(Object& host)
{
    if (HasInstance(host))
        SetInstance(host, nullptr);
    SetScriptCache(nullptr);
}

void SerializableManagedRef::RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script)
{
    BuildInstance(host, klass, existing, script);
}

void SerializableManagedRef::SetScriptCache(MonoScriptCache* cache)
{
    if (cache != nullptr)
        cache->Retain();
    MonoScriptCache* previous = m_ScriptCache;
    m_ScriptCache = cache;
    if (previous != nullptr)
        previous->Release();
}

void SerializableManagedRef::BuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script)
{
    ReleaseInstance(host);
    if (m_ScriptCache == nullptr)
    {
        MonoScriptCache* cache = script != nullptr ? AcquireScriptCache(script->GetScriptClass(), script, script->GetExecutionOrder())
                                                   : AcquireScriptCache(klass, &host, 0);
        SetScriptCache(cache);
        cache->Release();
    }
    if (!IsAcceptedKind(host, m_ScriptCache->scriptKind))
    {
        if (IsPlaying())
            WarningStringObject(GetKindErrorText().c_str(), host.GetInstanceID());
        return;
    }
    ScriptingClassPtr scriptClass = m_ScriptCache->klass;
    if (scriptClass == nullptr)
        return;
    if (existing != nullptr)
    {
        AttachScriptingWrapper(&host, existing);
        return;
    }
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr instance = ScriptingObjectNewAttachAndConstruct(scriptClass, &host, &exception);
    if (exception != nullptr)
        LogScriptingException(exception, host.GetInstanceID(), nullptr, true);
    if (instance == nullptr && IsPlaying())
        WarningStringObject(Format("The script '%s' could not be instantiated!", GetScriptFullName().c_str()).c_str(), host.GetInstanceID());
}

core::string SerializableManagedRef::GetKindErrorText() const
{
    const char* format = KindErrorFormat(GetScriptKind());
    if (format == nullptr)
        return core::string(kMemString);
    const core::string name = GetScriptFullName();
    return Format(format, name.empty() ? "Unknown" : name.c_str());
}

void SerializableManagedRef::SetScript(Object& host, InstanceID script)
{
    if (script == m_Script)
    {
        GetScriptClassOrWarn(host);
        return;
    }
    AssignScript(host, script, script != 0 ? PPtr<MonoScript>(script).Get() : nullptr);
}

void SerializableManagedRef::SetResolvedScript(Object& host, InstanceID script, MonoScript* resolved)
{
    if (script == m_Script && m_ScriptCache != nullptr)
    {
        GetScriptClassOrWarn(host);
        return;
    }
    // A script produced but not read yet has no cache: the ID is kept and the host binds later.
    if (resolved != nullptr && resolved->GetScriptCache() == nullptr)
    {
        ReleaseInstance(host);
        m_Script = script;
        return;
    }
    AssignScript(host, script, resolved);
}

void SerializableManagedRef::AssignScript(Object& host, InstanceID script, MonoScript* resolved)
{
    const bool accepted = CanAssignScript(host, resolved);
    m_Script = accepted ? script : 0;
    if (m_Script == 0)
        resolved = nullptr;
    RebuildInstance(host, resolved != nullptr ? resolved->GetScriptClass() : nullptr, nullptr, resolved);
}

void SerializableManagedRef::SetProducedScript(Object& host, MonoScript& script)
{
    m_Script = script.GetInstanceID();
    RebuildInstance(host, script.GetScriptClass(), nullptr, &script);
}

void SerializableManagedRef::SetScriptByClass(Object& host, ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        GetScriptClassOrWarn(host);
        return;
    }
    MonoScript* script = FindScriptForClassChecked(klass);
    if (script == nullptr)
        RebuildInstance(host, klass, nullptr, nullptr);
    else
        SetScript(host, script->GetInstanceID());
}

void SerializableManagedRef::CopyScriptFrom(Object& host, const SerializableManagedRef& source)
{
    if (source.m_Script != 0)
        SetScript(host, source.m_Script);
    else
        SetScriptByClass(host, source.GetScriptClass());
}

ScriptingClassPtr SerializableManagedRef::GetScriptClass() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->klass : nullptr;
}

int32_t SerializableManagedRef::GetScriptKind() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->scriptKind : kScriptKindUninitialized;
}

int32_t SerializableManagedRef::GetExecutionOrder() const
{
    return m_ScriptCache != nullptr ? m_ScriptCache->executionOrder : 0;
}

core::string SerializableManagedRef::GetScriptClassName() const
{
    if (MonoScript* script = FindLiveScript(m_Script))
        return script->GetScriptClassName();
    if (ScriptingClassPtr klass = GetScriptClass())
        return core::string(ScriptingClassGetName(klass), kMemString);
    return core::string(kMemString);
}

core::string SerializableManagedRef::GetScriptFullName() const
{
    if (MonoScript* script = FindLiveScript(m_Script))
        return script->GetFullClassName();
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr)
        return core::string(kMemString);
    const char* nameSpace = ScriptingClassGetNamespace(klass);
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return core::string(ScriptingClassGetName(klass), kMemString);
    return Format("%s.%s", nameSpace, ScriptingClassGetName(klass));
}

bool CanCreateScriptInstance(MonoScript* script, ScriptingClassPtr klass)
{
    const int32_t kind = script != nullptr ? script->GetScriptKind() : kScriptKindUninitialized;
    const bool hasCache = script != nullptr && script->GetScriptCache() != nullptr;
    if (hasCache && kind == kScriptKindAbstract)
    {
        ErrorString(Format("Can not create instance of abstract class '%s'.", ScriptingClassGetName(klass)).c_str());
        return false;
    }
    if (hasCache && kind >= kScriptKindBehaviour && kind <= kScriptKindScriptableObjectOther)
        return true;
    ErrorString(
        Format("Instance of %s couldn't be created. The the script class needs to derive from ScriptableObject.", ScriptingClassGetName(klass))
            .c_str());
    return false;
}

MonoScript* FindScriptForClass(ScriptingClassPtr klass)
{
    const MonoManager* manager = GetMonoManagerPtr();
    if (manager == nullptr || klass == nullptr)
        return nullptr;
    for (const PPtr<MonoScript>& entry : manager->GetScripts())
    {
        MonoScript* script = entry;
        if (script != nullptr && script->GetScriptCache() != nullptr && script->GetScriptCache()->klass == klass)
            return script;
    }
    return nullptr;
}

MonoScript* FindScriptForClassChecked(ScriptingClassPtr klass)
{
    if (klass == nullptr)
    {
        ErrorString("Instance couldn't be created because type was null.");
        return nullptr;
    }
    MonoScript* script = FindScriptForClass(klass);
    if (script == nullptr || !CanCreateScriptInstance(script, klass))
        return nullptr;
    if (script->GetScriptClass() != nullptr)
        return script;
    ErrorString(Format("Instance of %s couldn't be created. All script needs to successfully compile first!", ScriptingClassGetName(klass)).c_str());
    return nullptr;
}

void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    ManagedAttributeManager::GetRequiredComponents(klass, out);
}
