#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/PreloadData.h"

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
}

void RegisterAllClasses()
{
    RegisterMessageParameterTypes();
    RegisterCoreModuleClasses();
}
