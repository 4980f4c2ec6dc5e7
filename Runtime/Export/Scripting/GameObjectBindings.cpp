#include "Runtime/Export/Scripting/GameObjectBindings.h"

#include <string_view>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingMessages.h"
#include "Runtime/Scripting/TagScripting.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// The unit and lines the tag messages are known by.
const char* const kTagSource = "./Runtime/Misc/GameObjectUtility.cpp";
constexpr int32_t kEmptyTagLine = 1986;
constexpr int32_t kUnknownTagLine = 1994;

ScriptingObjectPtr FindComponents(ScriptingObjectPtr self, GetComponentsArgs args)
{
    ExceptionSlot slot;
    args.gameObject = SelfOrRaise<GameObject>(self);
    if (args.gameObject == nullptr)
        return nullptr;
    ScriptingObjectPtr found = GetComponentsImplementation(args, slot.Get());
    return slot.HasException() ? nullptr : found;
}

// The first match of a single-result query, the type also naming the result's class.
ScriptingObjectPtr FindFirstComponent(ScriptingObjectPtr self, ScriptingObjectPtr type, bool recursive, bool includeInactive, int32_t direction)
{
    GetComponentsArgs args;
    args.systemType = type;
    args.recursive = recursive;
    args.singleResult = true;
    args.includeInactive = includeInactive;
    args.searchParents = direction;
    args.typeIsArrayType = true;
    return FindComponents(self, args);
}

GameObject* FindInList(List<GameObject>* list, const core::string& path, bool absolute)
{
    if (list == nullptr)
        return nullptr;
    for (ListNode<GameObject>* node = list->first(); node != nullptr; node = list->next(node))
        if (GameObjectMatchesPath(*node->GetOwner(), path, absolute))
            return node->GetOwner();
    return nullptr;
}
}

bool GameObjectMatchesPath(GameObject& gameObject, const core::string& path, bool absolute)
{
    const Transform* transform = gameObject.QueryTransform();
    std::string_view rest(path.c_str(), path.size());
    while (transform != nullptr)
    {
        const size_t slash = rest.rfind('/');
        const std::string_view name = slash == std::string_view::npos ? rest : rest.substr(slash + 1);
        if (name != std::string_view(transform->GetGameObject()->GetName()))
            return false;
        transform = transform->GetParent();
        if (slash == std::string_view::npos)
            return !absolute || transform == nullptr;
        rest = rest.substr(0, slash);
    }
    return false;
}

GameObject* FindGameObjectByPath(const core::string& path)
{
    const bool absolute = !path.empty() && path[0] == '/';
    const core::string relative = absolute ? path.substr(1) : path;
    if (relative.empty())
        return nullptr;
    if (GameObject* found = FindInList(GetActiveTaggedGameObjects(), relative, absolute))
        return found;
    return FindInList(GetActiveUntaggedGameObjects(), relative, absolute);
}

ScriptingObjectPtr GameObject_GetComponent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return FindFirstComponent(self, type, false, true, kSearchChildren);
}

ScriptingObjectPtr GameObject_GetComponentInChildren(ScriptingObjectPtr self, ScriptingObjectPtr type, bool includeInactive)
{
    return FindFirstComponent(self, type, true, includeInactive, kSearchChildren);
}

ScriptingObjectPtr GameObject_GetComponentInParent(ScriptingObjectPtr self, ScriptingObjectPtr type)
{
    return FindFirstComponent(self, type, true, false, kSearchParents);
}

// The result goes into the pointer-sized slot just below the given address (the caller's result
// local), stored through the write barrier so that any slot the caller names is safe.
void GameObject_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResultValue)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    if (gameObject == nullptr)
        return;
    ScriptingStoreReference(static_cast<ScriptingObjectPtr*>(oneFurtherThanResultValue) - 1, GetComponentByManagedTypeFastPath(*gameObject, type));
}

// A new array when no list is given; null once the list is filled.
ScriptingArrayPtr GameObject_GetComponentsInternal(ScriptingObjectPtr self, ScriptingObjectPtr type, bool useSearchTypeAsArrayReturnType,
                                                   bool recursive, bool includeInactive, bool reverse, ScriptingObjectPtr resultList)
{
    GetComponentsArgs args;
    args.systemType = type;
    args.resultList = resultList;
    args.recursive = recursive;
    args.includeInactive = includeInactive;
    args.searchParents = reverse ? kSearchParents : kSearchChildren;
    args.typeIsArrayType = useSearchTypeAsArrayReturnType;
    return reinterpret_cast<ScriptingArrayPtr>(FindComponents(self, args));
}

ScriptingObjectPtr GameObject_get_transform(ScriptingObjectPtr self)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    return gameObject != nullptr ? ScriptingWrapperFor(gameObject->QueryTransform()) : nullptr;
}

int32_t GameObject_get_layer(ScriptingObjectPtr self)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    return gameObject != nullptr ? int32_t(gameObject->GetLayer()) : 0;
}

// Layers outside 0-31 (negative ones read as large unsigned numbers) are refused with a log entry.
void GameObject_set_layer(ScriptingObjectPtr self, int32_t value)
{
    if (GameObject* gameObject = SelfOrRaise<GameObject>(self))
        gameObject->SetLayer(uint32_t(value));
}

void GameObject_SetActive(ScriptingObjectPtr self, bool value)
{
    if (GameObject* gameObject = SelfOrRaise<GameObject>(self))
        gameObject->SetActive(value);
}

bool GameObject_get_activeSelf(ScriptingObjectPtr self)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    return gameObject != nullptr && gameObject->IsSelfActive();
}

bool GameObject_get_activeInHierarchy(ScriptingObjectPtr self)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    return gameObject != nullptr && gameObject->IsActive();
}

// An empty or unknown tag is logged with the game object as context and compares false.
// The named method of every script of the game object receives the value; a missing receiver is
// not reported under either option.
void GameObject_SendMessage(ScriptingObjectPtr self, ScriptingStringPtr methodName, ScriptingObjectPtr value, int32_t options)
{
    StringArgumentMarshal name(methodName);
    if (GameObject* gameObject = SelfOrRaise<GameObject>(self))
        Scripting::SendScriptingMessage(*gameObject, name.ToCoreString().c_str(), value);
}

bool GameObject_CompareTag(ScriptingObjectPtr self, ScriptingStringPtr tag)
{
    StringArgumentMarshal text(tag);
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    if (gameObject == nullptr)
        return false;
    const core::string& name = text.ToCoreString();
    const InstanceID context = gameObject->GetInstanceID();
    if (name.empty())
    {
        ReportFormatted(kTagSource, kEmptyTagLine, kModeError, context, "%s", kEmptyTagMessage);
        return false;
    }
    const uint32_t number = LookUpTag(name);
    if (number == TagManager::kUnknownTag)
    {
        ReportFormatted(kTagSource, kUnknownTagLine, kModeError, context, kUnknownTagFormat, name.c_str());
        return false;
    }
    return gameObject->GetTag() == number;
}

// An empty tag raises ArgumentException, an unknown one VuzadException.
ScriptingObjectPtr GameObject_FindGameObjectWithTag(ScriptingStringPtr tag)
{
    ExceptionSlot slot;
    StringArgumentMarshal text(tag);
    const int32_t number = StringToTagThrowing(text.ToCoreString(), slot.Get());
    return number >= 0 ? ScriptingWrapperFor(FindGameObjectWithTag(uint32_t(number))) : nullptr;
}

ScriptingObjectPtr GameObject_Find(ScriptingStringPtr name)
{
    StringArgumentMarshal text(name);
    return ScriptingWrapperFor(FindGameObjectByPath(text.ToCoreString()));
}
