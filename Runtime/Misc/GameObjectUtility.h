#pragma once
// Adding components to game objects and creating game objects from code. An addition first
// resolves everything the requested class needs (required classes, conflicts, the single-instance
// rule, script rules) without touching the game object, then attaches the required components
// before the requested one. Refusals are written into the caller's error string (or logged by
// AddComponents) and change nothing. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Object;
struct ClassType;
namespace Vuzad
{
class Component;
}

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
