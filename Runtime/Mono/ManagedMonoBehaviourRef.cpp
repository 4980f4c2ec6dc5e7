/*
 * Ties the generic script reference to hosts that are MonoBehaviours, keeping the managed instance
 * in the host's own wrapper handle. Setting a script cache also takes over the address and length
 * of its method table, from which the header's lookup serves calls by index. Rebuilding an
 * instance takes a registered host out of its manager and puts it back, and destroying one first
 * runs the disable methods where the script's kind calls for it.
 */
#include "Runtime/Mono/ManagedMonoBehaviourRef.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/Word.h"

namespace
{
MonoBehaviour& Host(Object& host)
{
    return static_cast<MonoBehaviour&>(host);
}

const MonoBehaviour& Host(const Object& host)
{
    return static_cast<const MonoBehaviour&>(host);
}

bool IsScriptableObjectKind(int32_t kind)
{
    return kind == kScriptKindScriptableObject || kind == kScriptKindScriptableObjectOther;
}

// The kind of the script's cache; kScriptKindUninitialized without one.
int32_t KindOfScript(const MonoScript& script)
{
    return script.GetScriptCache() != nullptr ? script.GetScriptKind() : kScriptKindUninitialized;
}
}

bool ManagedMonoBehaviourRef::IsInstanceNull(const Object& host) const
{
    return GetInstance(host) == nullptr;
}

ScriptingObjectPtr ManagedMonoBehaviourRef::GetInstance(const Object& host) const
{
    return host.GetManagedWrapper().Resolve();
}

void ManagedMonoBehaviourRef::SetInstance(Object& host, ScriptingObjectPtr instance)
{
    host.SetCachedScriptingObject(instance);
}

core::string ManagedMonoBehaviourRef::GetHostName(const Object* host) const
{
    const char* name = host != nullptr ? host->GetName() : nullptr;
    return core::string(name != nullptr && name[0] != '\0' ? name : "(null)", kMemString);
}

bool ManagedMonoBehaviourRef::WillDestroyInstance(Object& host)
{
    MonoBehaviour& behaviour = Host(host);
    ScriptingObjectPtr instance = GetInstance(host);
    const MonoScriptCache* cache = GetScriptCache();
    // The same test decides in MonoBehaviour::AwakeFromLoad whether such a behaviour is enabled: a
    // persistent one that is not shared between animators got no OnEnable there, so it gets no
    // OnDisable here.
    const bool stateMachineOff =
        cache != nullptr && cache->isStateMachineBehaviour != 0 && (cache->sharedBetweenAnimators != 0 || !host.IsPersistent());
    if (IsScriptableObjectKind(GetScriptKind()) || stateMachineOff)
    {
        if (ScriptingMethodPtr disable = GetMethod(kEngineMethodOnDisable))
            behaviour.CallMethod(disable);
        // OnDisable may destroy the host, so the instance kept from before is asked again.
        if (ScriptingMethodPtr disableInternal = GetMethod(kEngineMethodOnDisableInternal))
            if (MonoBehaviour::IsInstanceAlive(instance))
                behaviour.CallMethod(disableInternal);
    }
    return MonoBehaviour::IsInstanceAlive(instance);
}

void ManagedMonoBehaviourRef::RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script)
{
    MonoBehaviour& behaviour = Host(host);
    // Removal comes first so that the old instance gets its disable calls and the list nodes
    // chosen by the old method table are unlinked; adding again registers by the new one.
    if (behaviour.IsRegistered())
        behaviour.RemoveFromManager();
    BuildInstance(host, klass, existing, script);
    if (behaviour.IsRegistered())
        behaviour.AddToManager();
}

ScriptingClassPtr ManagedMonoBehaviourRef::GetScriptClassOrWarn(const Object& host) const
{
    if (!IsPlaying())
        return nullptr;
    ScriptingClassPtr klass = GetScriptClass();
    if (klass == nullptr)
    {
        const GameObject* gameObject = Host(host).GetGameObject();
        WarningStringObject(
            Format("The referenced script on this Behaviour (Game Object '%s') is missing!", gameObject != nullptr ? gameObject->GetName() : "<null>")
                .c_str(),
            host.GetInstanceID());
    }
    return klass;
}

bool ManagedMonoBehaviourRef::CanAssignScript(const Object& host, MonoScript* asset) const
{
    if (asset == nullptr)
        return true;
    const int32_t kind = KindOfScript(*asset);
    if (Host(host).GetGameObject() != nullptr)
        return !IsScriptableObjectKind(kind);
    if (GetScript() == 0)
        return true;
    // A reference that holds a scriptable object script refuses a plain behaviour script but takes
    // one without a cache, whose kind is still uninitialized.
    if (IsScriptableObjectKind(GetScriptKind()))
        return kind != kScriptKindBehaviour;
    return !IsScriptableObjectKind(kind);
}

bool ManagedMonoBehaviourRef::IsAcceptedKind(const Object&, int32_t kind) const
{
    return kind == kScriptKindBehaviour || IsScriptableObjectKind(kind);
}

void ManagedMonoBehaviourRef::SetScriptCache(MonoScriptCache* cache)
{
    ObjectStoredSerializableManagedRef::SetScriptCache(cache);
    // The pointer is borrowed from the cache: it goes stale if the table is resized or the cache
    // freed, so a changed cache must be set again.
    m_Methods = cache != nullptr ? cache->methods.data() : nullptr;
    m_MethodCount = cache != nullptr ? cache->methods.size() : 0;
}
