#pragma once
// What the object model needs of the scripting runtime for script components: script assets,
// their managed classes and the script components that run them. The scripting runtime installs
// its implementation; without one, every script lookup finds nothing.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct ClassType;
namespace Vuzad
{
class Component;
}

class ScriptComponentServices
{
public:
    virtual ~ScriptComponentServices() = default;

    // The class record of script components (it carries the managed-object-host attribute).
    virtual const ClassType* GetScriptComponentClass() = 0;

    // Script assets; null when there is none.
    virtual Object* FindScriptOfClass(ScriptingClassPtr klass) = 0;
    virtual Object* FindScriptByClassName(const char* className) = 0;
    // The validity code of the script's cache: 0 valid, -1 not compiled yet (also without a
    // cache), -3 file name mismatch, -4 abstract, -5 interface, -6 generic, any other value: the
    // class does not derive from the script component class.
    virtual int32_t GetScriptValidityCode(Object& script) = 0;
    virtual const char* GetScriptClassName(Object& script) = 0;
    // Null when the script has no class.
    virtual ScriptingClassPtr GetScriptClass(Object& script) = 0;

    // The most basic class carrying [DisallowMultipleComponent] among klass and its bases; null
    // when none does.
    virtual ScriptingClassPtr GetDisallowMultipleBase(ScriptingClassPtr klass) = 0;
    // Appends the classes named by klass's [RequireComponent] attributes.
    virtual void GetRequiredComponentClasses(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out) = 0;

    // Gives a script component its script, by the asset's instance ID or by class. Either may
    // destroy the component.
    virtual void SetComponentScript(Vuzad::Component& component, InstanceID script) = 0;
    virtual void SetComponentScriptClass(Vuzad::Component& component, ScriptingClassPtr klass) = 0;
    // The managed class of the script an object hosts; null without one.
    virtual ScriptingClassPtr GetHostedScriptClass(const Object& host) = 0;
    // The instance ID of the script asset an object hosts; 0 without one.
    virtual InstanceID GetHostedScript(const Object& host) = 0;
    // Whether the script component's destruction has begun (its OnDisable or OnDestroy runs).
    virtual bool IsScriptBeingDestroyed(const Vuzad::Component& component) = 0;

    // Facts about managed classes; ManagedScriptComponentServices answers them from the managed
    // runtime.
    virtual const char* GetClassName(ScriptingClassPtr klass) = 0;
    virtual const char* GetClassNamespace(ScriptingClassPtr klass) = 0;
    // True for the class itself and for classes derived from base.
    virtual bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) = 0;
    // The managed counterpart of a native class; null when it has none.
    virtual ScriptingClassPtr GetManagedClassOfNativeType(const ClassType& type) = 0;
};

// Null removes the services. They must outlive their installation.
void SetScriptComponentServices(ScriptComponentServices* services);
ScriptComponentServices* GetScriptComponentServices();
