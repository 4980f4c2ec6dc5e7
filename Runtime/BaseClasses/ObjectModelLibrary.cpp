/*
 * Connects the object model to the class table and to serialization at start-up. One call hands
 * over a fixed table of class names with their registration functions, then installs the type
 * tree, serialized file and persistent manager hooks.
 */
#include "Runtime/BaseClasses/ObjectModelLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/ObjectTypeTreeHooks.h"
#include "Runtime/BaseClasses/PersistenceInterface.h"
#include "Runtime/BaseClasses/PreloadData.h"
#include "Runtime/BaseClasses/SerializedFileObjectHooks.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// A class added to this library needs an entry here, with its name written without the C++
// namespace, as for Component. The count passed on follows the table, and static storage keeps the
// entries valid after the call.
const ClassBinding kObjectModelClasses[] = {
    {"EditorExtension", &EditorExtension::RegisterClass},
    {"NamedObject", &NamedObject::RegisterClass},
    {"GameManager", &GameManager::RegisterClass},
    {"GlobalGameManager", &GlobalGameManager::RegisterClass},
    {"LevelGameManager", &LevelGameManager::RegisterClass},
    {"TagManager", &TagManager::RegisterClass},
    {"PreloadData", &PreloadData::RegisterClass},
    {"GameObject", &GameObject::RegisterClass},
    {"Component", &Vuzad::Component::RegisterClass},
    {"Transform", &Transform::RegisterClass},
    {"Behaviour", &Behaviour::RegisterClass},
    {"RectTransform", &UI::RectTransform::RegisterClass},
};
}

void RegisterObjectModelLibrary()
{
    AddClassBindings(kObjectModelClasses, std::size(kObjectModelClasses));
    InstallObjectTypeTreeHooks();
    InstallSerializedFileObjectHooks();
    InstallPersistentManagerObjectHooks();
}
