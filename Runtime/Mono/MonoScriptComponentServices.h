#pragma once
// The script component services over script assets and MonoBehaviour, installed while the
// MonoBehaviour class is initialised.
#include "Runtime/Scripting/ManagedScriptComponentServices.h"

class MonoScriptComponentServices : public ManagedScriptComponentServices
{
public:
    const ClassType* GetScriptComponentClass() override;
    Object* FindScriptOfClass(ScriptingClassPtr klass) override;
    Object* FindScriptByClassName(const char* className) override;
    // The script kind as a validity code: 0 for behaviours, -1 without a cache, an uninitialised
    // kind or no class, -3 for a class not found, the kind itself for abstract, interface and
    // generic classes, and 1 (not a behaviour) for the rest.
    int32_t GetScriptValidityCode(Object& script) override;
    const char* GetScriptClassName(Object& script) override;
    ScriptingClassPtr GetScriptClass(Object& script) override;
    ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr klass) override;
    void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) override;
    void SetComponentScript(Vuzad::Component& component, InstanceID script) override;
    void SetComponentScriptClass(Vuzad::Component& component, ScriptingClassPtr klass) override;
    ScriptingClassPtr GetHostedScriptClass(const Object& host) override;
    InstanceID GetHostedScript(const Object& host) override;
    bool IsScriptBeingDestroyed(const Vuzad::Component& component) override;
};

// The instance the MonoBehaviour class installs.
MonoScriptComponentServices& GetMonoScriptComponentServices();
