/*
 * Registers the three abstract manager classes from their rows and takes a manager out of the
 * manager table when it is torn down.
 */
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"

VZ_DEFINE_OBJECT_CLASS(GameManager)
VZ_DEFINE_OBJECT_CLASS(GlobalGameManager)
VZ_DEFINE_OBJECT_CLASS(LevelGameManager)

void GameManager::Teardown()
{
    // The loop does not stop at the first match, since one manager may fill several slots. Slots
    // that hold other managers are left as they are.
    for (int slot = 0; slot < kManagerSlotCount; ++slot)
        if (GetManagerPtrFromTable(slot) == this)
            SetManagerPtrInTable(slot, nullptr);
}

void GameManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<GameManager>(row, true));
}

void GlobalGameManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<GlobalGameManager>(row, true));
}

void LevelGameManager::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<LevelGameManager>(row, true));
}
