/*
 * Answers questions about game objects by walking their component pairs, the transform links
 * between parents and children, and the list of active tagged game objects. Classes that host
 * scripts are handled apart, because their native type does not tell which script a component
 * runs; those paths ask ScriptComponentServices and have a fallback for when it is absent.
 * Pointers handed back refer to objects that stay owned elsewhere. A search without a match gives
 * null or leaves the output array as it was, and only StringToTagLogged reports its failures as
 * errors.
 */
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ScriptComponentServices.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Word.h"

namespace
{
bool IsScriptHostingClass(const ClassType& type)
{
    return GetManagedObjectHostAttributeKind().HasAttribute(type);
}

// Gives null both at a root and for a game object without a transform, which is what ends the
// upward loops of FindComponentInParents and GetHierarchyPath.
GameObject* ParentGameObject(const GameObject& gameObject)
{
    const Transform* transform = gameObject.QueryTransform();
    return transform != nullptr && transform->GetParent() != nullptr ? transform->GetParent()->GetGameObject() : nullptr;
}

// The managed class of the component's script (hosts) or of its native class; null without one.
ScriptingClassPtr ManagedClassOf(ScriptComponentServices& services, const Object& object)
{
    // The host test comes first because components of one native class can run different scripts,
    // which the native class alone could not tell apart.
    if (IsScriptHostingClass(*object.GetClassType()))
        return services.GetHostedScriptClass(object);
    return services.GetManagedClassOfNativeType(*object.GetClassType());
}
}

Vuzad::Component* FindComponentInParents(GameObject& gameObject, const ClassType& type)
{
    // The walk starts at the game object itself, so its own component wins over an ancestor's.
    // Activity is not looked at.
    for (GameObject* current = &gameObject; current != nullptr; current = ParentGameObject(*current))
        if (Vuzad::Component* component = current->FindComponentOfType(type))
            return component;
    return nullptr;
}

void CollectComponentsInChildren(GameObject& gameObject, bool includeInactive, const ClassType& type, dynamic_array<Vuzad::Component*>& out)
{
    // The activity test covers only this object's own components. The descent below runs either
    // way, and each child is tested for itself.
    if (includeInactive || gameObject.IsActive())
        for (const ComponentPair& pair : gameObject.GetComponentPairs())
            if (IsRuntimeTypeInRange(uint32_t(pair.typeIndex), type))
                out.push_back(pair.component);
    // Every level appends to the same array, which is not cleared first, so a parent's matches
    // precede those of its children.
    if (const Transform* transform = gameObject.QueryTransform())
        for (Transform* child : transform->GetChildren())
            if (GameObject* childObject = child->GetGameObject())
                CollectComponentsInChildren(*childObject, includeInactive, type, out);
}

Vuzad::Component* GetComponentByClassOrScript(GameObject& gameObject, const ClassType& type, Object* script)
{
    // Other classes need neither the script nor the services, so a null script is fine for them.
    if (!IsScriptHostingClass(type))
        return gameObject.FindComponentOfType(type);
    ScriptComponentServices* services = GetScriptComponentServices();
    if (script == nullptr || services == nullptr)
        return nullptr;
    ScriptingClassPtr klass = services->GetScriptClass(*script);
    if (klass == nullptr)
        return nullptr;
    for (const ComponentPair& pair : gameObject.GetComponentPairs())
    {
        if (!IsRuntimeTypeInRange(uint32_t(pair.typeIndex), type))
            continue;
        // A component without a script class is passed over and the search goes on. With several
        // matches the order of the component pairs decides.
        ScriptingClassPtr hosted = services->GetHostedScriptClass(*pair.component);
        if (hosted != nullptr && services->IsSubclassOf(hosted, klass))
            return pair.component;
    }
    return nullptr;
}

GameObject* FindGameObjectWithTag(uint32_t tag)
{
    List<GameObject>* tagged = GetActiveTaggedGameObjects();
    if (tagged == nullptr)
        return nullptr;
    for (ListNode<GameObject>* node = tagged->first(); node != nullptr; node = tagged->next(node))
        if (node->GetOwner()->GetTag() == tag)
            return node->GetOwner();
    return nullptr;
}

// Walks the same list in the same order as FindGameObjectWithTag, so on an unchanged list the
// first object appended is the one that function returns.
void FindGameObjectsWithTag(uint32_t tag, dynamic_array<GameObject*>& out)
{
    List<GameObject>* tagged = GetActiveTaggedGameObjects();
    if (tagged == nullptr)
        return;
    for (ListNode<GameObject>* node = tagged->first(); node != nullptr; node = tagged->next(node))
        if (node->GetOwner()->GetTag() == tag)
            out.push_back(node->GetOwner());
}

Vuzad::Component* FindMainCamera()
{
    // The class is looked up by name on each call, and a missing class or one without a runtime
    // type index counts as having no camera.
    const ClassType* camera = GetTypeManager().FindByName("Camera");
    if (camera == nullptr || !camera->HasRuntimeTypeIndex())
        return nullptr;
    dynamic_array<GameObject*> tagged(kMemTempAlloc);
    FindGameObjectsWithTag(kMainCameraTag, tagged);
    for (GameObject* gameObject : tagged)
    {
        // One component is examined per game object; if it is disabled, the search moves on to the
        // next tagged object.
        Vuzad::Component* component = gameObject->FindComponentOfType(*camera);
        if (component != nullptr && component->GetEnabled())
            return component;
    }
    return nullptr;
}

uint32_t LookUpTag(const core::string& name)
{
    const TagManager* manager = GetTagManager();
    return manager != nullptr ? manager->StringToTag(name) : TagManager::kUnknownTag;
}

int32_t StringToTagLogged(const core::string& name, const Object* asking)
{
    const InstanceID context = asking != nullptr ? asking->GetInstanceID() : kInstanceIDNone;
    // Tested before the lookup so that an empty name gets its own message instead of the
    // unknown-tag one.
    if (name.empty())
    {
        ErrorStringObject(kEmptyTagMessage, context);
        return -1;
    }
    const uint32_t tag = LookUpTag(name);
    if (tag == TagManager::kUnknownTag)
    {
        ErrorStringObject(FormatToString(kUnknownTagFormat, name.c_str()).c_str(), context);
        return -1;
    }
    return int32_t(tag);
}

void SendMessageToAllActiveGameObjects(const MessageIdentifier& message, MessageData& data)
{
    // Ids are kept instead of pointers because a message handler may destroy objects whose turn is
    // still to come. Game objects created during the loop are not in the list and get no message.
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    FindAllDerivedObjects(GameObject::GetClassTypeStatic(), ids, false);
    for (InstanceID id : ids)
    {
        Object* object = InstanceIDToObjectNoRead(id, true);
        if (object == nullptr || !object->Is<GameObject>())
            continue;
        GameObject& gameObject = *static_cast<GameObject*>(object);
        // Activity is read when the object's turn comes, so one deactivated by an earlier handler
        // is skipped.
        if (gameObject.IsActive())
            gameObject.SendMessage(message, data);
    }
}

core::string ObjectToString(const Object* object)
{
    if (object == nullptr)
        return core::string("null");
    const ClassType& type = *object->GetClassType();
    ScriptComponentServices* services = GetScriptComponentServices();
    // Without services a script host is described by its native class, like any other object.
    ScriptingClassPtr script = services != nullptr && IsScriptHostingClass(type) ? services->GetHostedScriptClass(*object) : nullptr;
    core::string typeName;
    if (script != nullptr)
    {
        const char* nameSpace = services->GetClassNamespace(script);
        const char* name = services->GetClassName(script);
        // A null or empty namespace must not leave a leading dot: "Game" and "Player" give
        // "Game.Player", while "" and "Bare" give "Bare".
        typeName = nameSpace != nullptr && nameSpace[0] != '\0' ? FormatToString("%s.%s", nameSpace, name) : core::string(name);
    }
    else
    {
        typeName = FormatToString("VuzadEngine.%s", type.className);
    }
    return FormatToString("%s (%s)", object->GetName(), typeName.c_str());
}

core::string GetHierarchyPath(const Object* object)
{
    const GameObject* gameObject = nullptr;
    if (object != nullptr && object->Is<GameObject>())
        gameObject = static_cast<const GameObject*>(object);
    else if (object != nullptr && object->Is<Vuzad::Component>())
        gameObject = static_cast<const Vuzad::Component*>(object)->GetGameObject();
    if (gameObject == nullptr)
        return core::string();

    core::string path(gameObject->GetName());
    // Each round puts one ancestor in front: "Grandchild", then "Child/Grandchild", then
    // "Root/Child/Grandchild".
    for (const GameObject* parent = ParentGameObject(*gameObject); parent != nullptr; parent = ParentGameObject(*parent))
    {
        core::string longer(parent->GetName());
        // The separator is left out while the path is empty, so a nameless leaf under "Root" gives
        // "Root". A nameless object in the middle still keeps its place, as in "Root//Leaf".
        if (!path.empty())
            longer += "/";
        longer += path;
        path = longer;
    }
    return path;
}

core::string FormatSceneHierarchyPath(const Object* object)
{
    const core::string path = GetHierarchyPath(object);
    if (path.empty())
        return path;
    return FormatToString("Scene hierarchy path \"%s\"", path.c_str());
}

IManagedObjectHost* GetIManagedObjectHost(Object* object)
{
    if (object == nullptr)
        return nullptr;
    const ClassType& type = *object->GetClassType();
    const ClassType* hostAttribute = GetManagedObjectHostAttributeKind().GetAttributeType();
    for (uint64_t i = 0; i < type.attributeCount; ++i)
    {
        if (type.attributes[i].type != hostAttribute)
            continue;
        const ManagedObjectHostAttribute* attribute = static_cast<const ManagedObjectHostAttribute*>(type.attributes[i].value);
        // The first entry of the attribute's type decides, and a missing value or accessor gives
        // null without looking at later entries.
        return attribute != nullptr && attribute->getHost != nullptr ? attribute->getHost(object) : nullptr;
    }
    return nullptr;
}

bool IsComponentOfManagedClass(const Vuzad::Component& component, ScriptingClassPtr klass)
{
    ScriptComponentServices* services = GetScriptComponentServices();
    if (services == nullptr || klass == nullptr)
        return false;
    ScriptingClassPtr managed = ManagedClassOf(*services, component);
    // A component without a managed class matches nothing; the null test keeps it away from
    // IsSubclassOf.
    return managed != nullptr && services->IsSubclassOf(managed, klass);
}
