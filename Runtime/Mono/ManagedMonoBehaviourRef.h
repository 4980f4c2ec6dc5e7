#pragma once
// The script reference of a script component or scriptable object: its instance is the host's
// cached managed object, and the cache's method table is kept at hand so that dispatch reads one
// pointer and one index.
#include "Runtime/Scripting/ManagedReference/SerializableManagedRef.h"

class MonoBehaviour;

class ObjectStoredSerializableManagedRef : public SerializableManagedRef
{
};

class ManagedMonoBehaviourRef : public ObjectStoredSerializableManagedRef
{
public:
    bool IsInstanceNull(const Object& host) const override;
    ScriptingObjectPtr GetInstance(const Object& host) const override;
    void SetInstance(Object& host, ScriptingObjectPtr instance) override;
    core::string GetHostName(const Object* host) const override;
    bool WillDestroyInstance(Object& host) override;
    void RebuildInstance(Object& host, ScriptingClassPtr klass, ScriptingObjectPtr existing, MonoScript* script) override;
    ScriptingClassPtr GetScriptClassOrWarn(const Object& host) const override;
    bool CanAssignScript(const Object& host, MonoScript* script) const override;
    bool IsAcceptedKind(const Object& host, int32_t kind) const override;
    void SetScriptCache(MonoScriptCache* cache) override;

    // The cache's method of the index; null without a cache or method.
    ScriptingMethodPtr GetMethod(int32_t index) const
    {
        return m_Methods != nullptr && static_cast<size_t>(index) < m_MethodCount ? m_Methods[index] : nullptr;
    }

private:
    const ScriptingMethodPtr* m_Methods = nullptr;
    size_t m_MethodCount = 0;
};
