#pragma once
// Adding components to game objects and creating game objects from code. An addition first
// resolves everything the requested class needs (required classes, conflicts, the single-instance
// rule, script rules) without touching the game object, then attaches the required components
// before the requested one. Refusals are written into the caller's error string (or logged by
// AddComponents) and change nothing. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/InstanceID.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/ScriptingBackend/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Object;
struct ClassType;
namespace Vuzad
{
class Component;
}

// What adding components needs of the scripting runtime: script assets, their managed classes
// and the script components that run them. The scripting runtime installs its implementation;
// without one, every script lookup finds nothing.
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

    // Facts about managed classes, answered by the managed runtime unless overridden.
    virtual const char* GetClassName(ScriptingClassPtr klass);
    virtual const char* GetClassNamespace(ScriptingClassPtr klass);
    // True for the class itself and for classes derived from base.
    virtual bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base);
    // The managed counterpart of a native class; null when the runtime is not up or it has none.
    virtual ScriptingClassPtr GetManagedClassOfNativeType(const ClassType& type);
};

// Null removes the services. They must outlive their installation.
void SetScriptComponentServices(ScriptComponentServices* services);
ScriptComponentServices* GetScriptComponentServices();

// A new, registered game object named name: reset, named, awakened (mode 4) and activated, then
// given the components of the null-terminated name list (null for none).
GameObject& CreateGameObjectWithComponents(const char* name, const char* const* componentNames);
// The same with the hide flags set right after registration; not activated when active is false.
GameObject& CreateGameObjectWithHideFlags(const char* name, bool active, uint32_t hideFlags, const char* const* componentNames);
// AddComponentByName for each name of the null-terminated list; failures are logged as errors.
void AddComponents(GameObject& gameObject, const char* const* componentNames);

// A "VuzadEngine." prefix is ignored. Native component classes first, then scripts by class name.
Vuzad::Component* AddComponentByName(GameObject& gameObject, const char* className, core::string* error = nullptr);
// Adds what type (with the script class for script components) requires, then type itself;
// returns the new component of type, null on refusal.
Vuzad::Component* AddComponent(GameObject& gameObject, const ClassType& type, ScriptingClassPtr script = nullptr, core::string* error = nullptr);
// Adds one component without requirement checks: produces, attaches (a transform replaces the
// current one), resets, gives a script component its script, sends "OnDidAddComponent" and
// awakens it with mode 4.
Vuzad::Component* AttachNewComponent(GameObject& gameObject, const ClassType* type, ScriptingClassPtr script, Object* scriptAsset,
                                     core::string* error);
// Produces, attaches, resets and awakens one component, without checks or messages.
Vuzad::Component* AddMissingComponent(GameObject& gameObject, const ClassType& type);

// Whether a script asset may be added as a component; the refusal is written into error.
bool CheckScriptValidForAdding(Object* script, core::string* error);
