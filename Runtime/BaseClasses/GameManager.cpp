#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"

VZ_DEFINE_OBJECT_CLASS(GameManager)
VZ_DEFINE_OBJECT_CLASS(GlobalGameManager)
VZ_DEFINE_OBJECT_CLASS(LevelGameManager)

void GameManager::Teardown()
{
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (GetManagerPtrFromTable(slot) == this)
            SetManagerPtrInTable(slot, nullptr);
}

void GameManager::RegisterClass(const char* module)
{
    RegisterClassType(MakeObjectClassRegistration<GameManager>(9, "GameManager", module, true));
}

void GlobalGameManager::RegisterClass(const char* module)
{
    RegisterClassType(MakeObjectClassRegistration<GlobalGameManager>(6, "GlobalGameManager", module, true));
}

void LevelGameManager::RegisterClass(const char* module)
{
    RegisterClassType(MakeObjectClassRegistration<LevelGameManager>(3, "LevelGameManager", module, true));
}
