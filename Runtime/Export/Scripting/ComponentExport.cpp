// The component and behaviour internal calls. Every call checks its managed self first; a missing
// or destroyed native object leaves the empty NullReferenceException pending and changes nothing.
#include "Runtime/Export/Scripting/ComponentExport.h"

#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Transform/Transform.h"

namespace
{
const char* const kNotAttachedMessage = "The component is not attached to any game object!";
}

ScriptingObjectPtr Component_get_transform(ScriptingObjectPtr self)
{
    Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self);
    if (component == nullptr)
        return nullptr;
    GameObject* gameObject = component->GetGameObject();
    if (gameObject == nullptr || gameObject->GetComponentCount() == 0)
    {
        ScriptingRaiseException(CreateVuzadException("%s", kNotAttachedMessage));
        return nullptr;
    }
    // The first entry of a game object's list is always its transform; its wrapper is the one the
    // object keeps (made on first use), so every caller sees the same managed object.
    return ScriptingWrapperFor(&gameObject->GetComponentAtIndex(0));
}

ScriptingObjectPtr Component_get_gameObject(ScriptingObjectPtr self)
{
    Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self);
    if (component == nullptr || component->GetGameObject() == nullptr)
        return nullptr;
    return ScriptingWrapperFor(component->GetGameObject());
}

// The managed caller passes the address just past its result local; the result goes into the
// pointer-sized slot below it. The local is on the caller's stack, so a plain store serves.
void Component_GetComponentFastPath(ScriptingObjectPtr self, ScriptingObjectPtr type, void* oneFurtherThanResultValue)
{
    ScriptingObjectPtr* result = static_cast<ScriptingObjectPtr*>(oneFurtherThanResultValue) - 1;
    Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self);
    if (component == nullptr)
        return;
    GameObject* gameObject = component->GetGameObject();
    if (gameObject == nullptr)
    {
        *result = nullptr;
        RaiseNullReferenceException();
        return;
    }
    *result = GetComponentByManagedTypeFastPath(*gameObject, type);
}

void Component_GetComponentsForListInternal(ScriptingObjectPtr self, ScriptingObjectPtr searchType, ScriptingObjectPtr resultList)
{
    ExceptionSlot exception;
    Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self);
    if (component == nullptr)
        return;
    GetComponentsArgs args;
    args.gameObject = component->GetGameObject();
    args.systemType = searchType;
    args.resultList = resultList;
    args.includeInactive = true;
    GetComponentsImplementation(args, exception.Get());
}

bool Behaviour_get_enabled(ScriptingObjectPtr self)
{
    Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self);
    return component != nullptr && component->GetEnabled();
}

void Behaviour_set_enabled(ScriptingObjectPtr self, bool value)
{
    if (Vuzad::Component* component = SelfOrRaise<Vuzad::Component>(self))
        component->SetEnabled(value);
}

bool Behaviour_get_isActiveAndEnabled(ScriptingObjectPtr self)
{
    Behaviour* behaviour = SelfOrRaise<Behaviour>(self);
    return behaviour != nullptr && behaviour->IsRegistered();
}
