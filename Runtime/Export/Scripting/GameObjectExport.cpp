#include "Runtime/Export/Scripting/GameObjectExport.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Misc/GameObjectUtility.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ManagedReference/SerializableManagedRef.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
// The unit and lines the add-component messages are known by.
const char* const kExportSource = "./Runtime/Export/Scripting/GameObjectExport.cpp";
constexpr int32_t kInvalidTypeLine = 55;
constexpr int32_t kMonoBehaviourItselfLine = 62;
constexpr int32_t kNotAnEngineTypeLine = 72;
constexpr int32_t kRefusedLine = 98;
}

ScriptingObjectPtr MonoAddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType)
{
    const InstanceID id = gameObject.GetInstanceID();
    ScriptingClassPtr klass = ScriptingClassFromSystemType(systemType);
    if (klass == nullptr)
    {
        ReportFormatted(kExportSource, kInvalidTypeLine, kModeWarning, id, "AddComponent asking for invalid type");
        return nullptr;
    }
    ScriptingClassPtr monoBehaviour = GetCoreScriptingClasses().Class(kCore_MonoBehaviour);
    if (klass == monoBehaviour)
    {
        ReportFormatted(kExportSource,
                        kMonoBehaviourItselfLine,
                        kModeError,
                        id,
                        "AddComponent with MonoBehaviour is not allowed. Create a class that derives from MonoBehaviour and add it instead.");
        return nullptr;
    }
    core::string error(kMemTempAlloc);
    Vuzad::Component* added = nullptr;
    if (monoBehaviour != nullptr && ScriptingClassIsSubclassOf(klass, monoBehaviour))
    {
        if (FindScriptForClass(klass) == nullptr)
            CreateMonoScriptForClass(klass);
        added = AddComponent(gameObject, MonoBehaviour::GetClassTypeStatic(), klass, &error);
    }
    else
    {
        const char* className = ScriptingClassGetName(klass);
        const ClassType* type = GetTypeManager().FindByName(className);
        if (type == nullptr)
        {
            ReportFormatted(
                kExportSource, kNotAnEngineTypeLine, kModeWarning, id, "AddComponent asking for \"%s\" which is not a Vuzad engine type.", className);
            return nullptr;
        }
        added = AddComponent(gameObject, *type, nullptr, &error);
    }
    if (added != nullptr)
        return ScriptingWrapperFor(added);
    // The rules may have destroyed the game object on the way.
    if (!error.empty())
        ReportFormatted(kExportSource, kRefusedLine, kModeLog, FindRegisteredObject(id) != nullptr ? id : 0, "%s", error.c_str());
    return nullptr;
}

GameObject& CreateGameObjectNamed(const char* name)
{
    static const char* const kComponents[] = {"Transform", nullptr};
    return CreateGameObjectWithComponents(name != nullptr ? name : "New Game Object", kComponents);
}

ScriptingObjectPtr GameObject_Internal_AddComponentWithType(ScriptingObjectPtr self, ScriptingObjectPtr componentType)
{
    GameObject* gameObject = SelfOrRaise<GameObject>(self);
    return gameObject != nullptr ? MonoAddComponentWithType(*gameObject, componentType) : nullptr;
}

// Binds the managed object under construction to the new game object.
void GameObject_Internal_CreateGameObject(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    StringArgumentMarshal text(name);
    GameObject& gameObject = CreateGameObjectNamed(text.ToNullableCString());
    AttachScriptingWrapper(&gameObject, self);
}
