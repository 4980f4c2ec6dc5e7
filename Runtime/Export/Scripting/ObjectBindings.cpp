// The script-callable calls of the Object class: names, descriptions, lookups and cloning.
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/GameCode/CloneObject.h"
#include "Runtime/Misc/ScriptDestroy.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Transform/Transform.h"

// By instance ID: null, or an object already gone, leaves nothing to destroy and is no failure.
void Object_Destroy(ScriptingObjectPtr obj, float t)
{
    DestroyObjectFromScript(FindRegisteredObject(ScriptingObjectGetInstanceID(obj)), t);
}

// Null or a destroyed object does nothing; refusals come back through the slot.
void Object_DestroyImmediate(ScriptingObjectPtr obj, bool allowDestroyingAssets)
{
    ExceptionSlot exception;
    DestroyObjectImmediateFromScript(ObjectArgumentMarshal<Object>(obj).GetNative(), exception.Get());
}

int32_t Object_GetOffsetOfInstanceIDInCPlusPlusObject()
{
    return Object::GetOffsetOfInstanceIDInCPlusPlusObject();
}

ScriptingStringPtr Object_GetName(ScriptingObjectPtr obj)
{
    Object* object = ObjectArgumentMarshal<Object>(obj).GetNativeOrRaise();
    return object != nullptr ? ScriptingStringNew(object->GetName()) : nullptr;
}

// A null name stores "".
void Object_SetName(ScriptingObjectPtr obj, ScriptingStringPtr name)
{
    ObjectArgumentMarshal<Object> target(obj);
    StringArgumentMarshal text(name);
    if (Object* object = target.GetNativeOrRaise())
        object->SetName(text.ToCoreString().c_str());
}

// "null" for a null or destroyed object.
ScriptingStringPtr Object_ToString(ScriptingObjectPtr obj)
{
    const core::string text = ObjectToString(ObjectArgumentMarshal<Object>(obj).GetNative());
    return ScriptingStringNewWithLength(text.c_str(), text.size());
}

// Loaded objects only: an ID whose object is not in memory gives null.
ScriptingObjectPtr Object_FindObjectFromInstanceID(int32_t instanceID)
{
    return ScriptingWrapperFor(FindRegisteredObject(instanceID));
}

ScriptingArrayPtr Object_FindObjectsOfType(ScriptingObjectPtr type)
{
    return FindAllObjectsOfType(type, kFindObjectsActiveInScene);
}

ScriptingObjectPtr Object_Internal_CloneSingle(ScriptingObjectPtr data)
{
    Object* original = ObjectArgumentMarshal<Object>(data).GetNativeOrRaise();
    return original != nullptr ? ScriptingWrapperFor(CloneObject(*original)) : nullptr;
}

ScriptingObjectPtr Object_Internal_CloneSingleWithParent(ScriptingObjectPtr data, ScriptingObjectPtr parent, bool worldPositionStays)
{
    Object* original = ObjectArgumentMarshal<Object>(data).GetNativeOrRaise();
    if (original == nullptr)
        return nullptr;
    Transform* newParent = ObjectArgumentMarshal<Transform>(parent).GetNativeOrRaise();
    return newParent != nullptr ? ScriptingWrapperFor(CloneObject(*original, *newParent, worldPositionStays)) : nullptr;
}

ScriptingObjectPtr Object_Internal_InstantiateSingle_Injected(ScriptingObjectPtr data, Vector3f* pos, Quaternionf* rot)
{
    Object* original = ObjectArgumentMarshal<Object>(data).GetNativeOrRaise();
    return original != nullptr ? ScriptingWrapperFor(InstantiateObject(*original, *pos, *rot)) : nullptr;
}

// The object (or the game object of a component) moves to the scene kept across loads; the
// scene manager logs what it refuses.
void Object_DontDestroyOnLoad(ScriptingObjectPtr target)
{
    Object* object = ObjectArgumentMarshal<Object>(target).GetNativeOrRaise();
    if (object != nullptr && GetSceneManager() != nullptr)
        GetSceneManager()->DontDestroyOnLoad(object);
}

void Object_set_hideFlags(ScriptingObjectPtr self, int32_t value)
{
    if (Object* object = SelfOrRaise<Object>(self))
        object->SetHideFlags(uint32_t(value));
}
