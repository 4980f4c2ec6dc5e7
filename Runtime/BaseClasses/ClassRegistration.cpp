#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/GameCode/CallDelayed.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

void RegisterCoreModuleClasses()
{
    const char* const module = "Core";
    EditorExtension::RegisterClass(module);
    NamedObject::RegisterClass(module);
    GameManager::RegisterClass(module);
    GlobalGameManager::RegisterClass(module);
    LevelGameManager::RegisterClass(module);
    TagManager::RegisterClass(module);
    PreloadData::RegisterClass(module);
    GameObject::RegisterClass(module);
    Vuzad::Component::RegisterClass(module);
    Transform::RegisterClass(module);
    PlayerSettings::RegisterClass(module);
    BuildSettings::RegisterClass(module);
    Behaviour::RegisterClass(module);
    TimeManager::RegisterClass(module);
    DelayedCallManager::RegisterClass(module);
    UI::RectTransform::RegisterClass(module);
    // Further core classes, one line each.
}

void RegisterAllClasses()
{
    RegisterMessageParameterTypes();
    RegisterCoreModuleClasses();
}
