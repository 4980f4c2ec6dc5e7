#pragma once
// A script host's script reference: the instance ID of the script asset it runs, the shared
// script cache of the script's class and, through the host, its managed instance. Assigning a
// script (by asset or by class) releases the old instance and creates the new one; scripts that
// cannot run leave the host without an instance, with a warning while playing. Main thread,
// except the binding of a host the loader produces, which runs on the loader's thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
class MonoScript;
struct MonoScriptCache;

class SerializableManagedRef
{
public:
    SerializableManagedRef() = default;
    // Releases the cache; the host has released its instance before.
    virtual ~SerializableManagedRef();
    SerializableManagedRef(const SerializableManagedRef&) = delete;
    SerializableManagedRef& operator=(const SerializableManagedRef&) = delete;

    virtual bool IsInstanceNull(const Object& host) const = 0;
    bool HasInstance(const Object& host) const { return !IsInstanceNull(host); }
    virtual ScriptingObjectPtr GetInstance(const Object& host) const = 0;
    virtual void SetInstance(Object& host, ScriptingObjectPtr instance) = 0;
    // "(null)" without host or name.
    virtual core::string GetHostName(const Object* host) const = 0;
    // The calls due before the instance goes; whether the instance is still alive afterwards.
    virtual bool WillDestroyInstance(Object& host) = 0;
    // Clears the host's instance when it has one and releases the cache; the script ID stays.
    virtual void ReleaseInstance(Object& host);
    // Rebuilds the instance for the class (or the script's cache class); hosts registered with
    // managers leave them around it.
    virtual void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script);
    // The script class while playing; null with a warning when there is none. Null outside play.
    virtual ScriptingClassPtr GetScriptClassOrWarn(const Object& host) const = 0;
    // Whether the host may take the script (resolved by the caller; null when not loaded).
    virtual bool CanAssignScript(const Object& host, MonoScript* script) const = 0;
    virtual bool IsAcceptedKind(const Object& host, int32_t kind) const = 0;
    // Stores and retains the cache, releasing the one held before.
    virtual void SetScriptCache(MonoScriptCache* cache);

    // The message naming why the cache's kind cannot run; empty for runnable kinds.
    core::string GetKindErrorText() const;

    void SetScript(Object& host, InstanceID script);
    // As SetScript with the script the caller has looked up itself, for a host being read, which
    // may not dereference. A script not read yet is only recorded: the host stays unbound.
    void SetResolvedScript(Object& host, InstanceID script, MonoScript* resolved);
    void SetScriptByClass(Object& host, ScriptingClassPtr klass);
    // A host the loader has just produced, whose stored type names this loaded script: the script
    // is recorded and the instance made at once, before the host's own data is read, so that
    // references to the host read earlier find its instance. Any thread the loader runs on.
    void SetProducedScript(Object& host, MonoScript& script);
    // Takes the source's script, or else its cache's class (cloning a host).
    void CopyScriptFrom(Object& host, const SerializableManagedRef& source);

    InstanceID GetScript() const { return m_Script; }
    MonoScriptCache* GetScriptCache() const { return m_ScriptCache; }
    ScriptingClassPtr GetScriptClass() const;
    // kScriptKindUninitialized without a cache.
    int32_t GetScriptKind() const;
    // 0 without a cache.
    int32_t GetExecutionOrder() const;
    // The live script's class name, else the cache's, else empty.
    core::string GetScriptClassName() const;
    // The live script's full class name, else "Namespace.Class" of the cache, else empty.
    core::string GetScriptFullName() const;

protected:
    // The rebuild itself: release, take a cache, check the kind, then bind the existing instance
    // or create a new one.
    void BuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script);

private:
    // Records the script when the host may take it and rebuilds the instance for its class; a
    // refused or unresolved script leaves the host without an instance.
    void AssignScript(Object& host, InstanceID script, MonoScript* resolved);

    InstanceID m_Script = 0;
    MonoScriptCache* m_ScriptCache = nullptr; // counted
};

// Whether a script of the class may be created by class: abstract classes and classes that are
// neither behaviours nor scriptable objects are refused with an error.
bool CanCreateScriptInstance(MonoScript* script, ScriptingClassPtr klass);
// The first script of the scripting manager's list whose cache has the class; null when none.
MonoScript* FindScriptForClass(ScriptingClassPtr klass);
// FindScriptForClass for creating by class: null, with an error, for a null class, a refused
// kind or a class that did not compile.
MonoScript* FindScriptForClassChecked(ScriptingClassPtr klass);
// The classes the class's RequireComponent attributes name.
void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
