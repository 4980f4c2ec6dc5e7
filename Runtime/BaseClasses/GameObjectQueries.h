#pragma once
// Lookups over game objects' component lists and the transform hierarchy: components up and
// down the hierarchy, game objects by tag and the main camera, tag names, a message to every
// active game object, the printable description and hierarchy path of an object, and the
// managed-object host of an object. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

class GameObject;
class Object;
class IManagedObjectHost;
struct ClassType;
struct MessageData;
class MessageIdentifier;
namespace Vuzad
{
class Component;
}

// The value of the managed-object-host attribute in a class's attribute list: the accessor of
// an object's host part (null for a null object).
struct ManagedObjectHostAttribute
{
    IManagedObjectHost* (*getHost)(Object* object);
};

// The tag game objects with the main camera carry.
inline constexpr uint32_t kMainCameraTag = 5;

// The first component of the class on the game object or on its nearest ancestor that has one.
Vuzad::Component* FindComponentInParents(GameObject& gameObject, const ClassType& type);
// Appends, depth first, the components of the class on the game object and all descendants; a
// game object's own components are taken only when includeInactive is set or it is active.
void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, const ClassType& type, dynamic_array<Vuzad::Component*>& out);
// For a script-hosting class, the first script component whose script class is the script's
// class or derives from it (null for a null script or one without class); else the first
// component of the class.
Vuzad::Component* GetComponentByClassOrScript(GameObject& gameObject, const ClassType& type, Object* script);

// Among the active tagged game objects.
GameObject* FindGameObjectWithTag(uint32_t tag);
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& out);
// The enabled camera of the first active game object tagged as main camera; null when none.
Vuzad::Component* FindMainCamera();

// The tag number of the name through the tag manager; TagManager::kUnknownTag without a manager
// or for a name it does not know.
uint32_t LookUpTag(const core::string& name);
// The failure texts of the name-to-tag lookups: an empty name, an unknown name.
inline constexpr char kEmptyTagMessage[] = "Tag: tag name is null or empty.";
inline constexpr char kUnknownTagFormat[] = "Tag: %s is not defined.";
// The tag number of the name; the failures are logged as errors with the asking object as
// context and give -1.
int32_t StringToTagLogged(const core::string& name, const Object* asking);

// Sends the message to every game object that still exists and is active in the hierarchy.
void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data);

// "null", or "<name> (<type name>)" with the script's full class name for objects hosting a
// script, else "VuzadEngine.<native class name>".
core::string ObjectToString(const Object* object);
// The names from the root down to the game object (of a game object or a component on one),
// joined by "/"; empty for any other object.
core::string GetHierarchyPath(const Object* object);
// Scene hierarchy path "<path>"; empty when the path is.
core::string FormatSceneHierarchyPath(const Object* object);

// The host part of an object whose class carries the managed-object-host attribute; else null.
IManagedObjectHost* GetIManagedObjectHost(Object* object);
// Whether the component's managed class (its script class for script hosts, else the managed
// counterpart of its native class) is klass or derives from it.
bool IsComponentOfManagedClass(const Vuzad::Component& component, ScriptingClassPtr klass);
