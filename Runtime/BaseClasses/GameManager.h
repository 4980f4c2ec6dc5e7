#pragma once
// The abstract manager classes: project-wide managers derive from GlobalGameManager, per-scene
// managers from LevelGameManager. Managers are reached through the manager table.
#include "Runtime/BaseClasses/BaseObject.h"

class GameManager : public Object
{
    VZ_DECLARE_OBJECT_CLASS(GameManager, Object)

    explicit GameManager(MemLabelId label)
        : Object(label)
    {
    }

    // Clears every table slot that points to this manager, so the table never dangles.
    void Teardown() override;

    // Extension points of the managers; none of this system's managers overrides them.
    virtual bool IsGameManager() const { return true; }
    virtual void ManagerHookFirst() {}
    virtual void ManagerHookSecond() {}

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class GlobalGameManager : public GameManager
{
    VZ_DECLARE_OBJECT_CLASS(GlobalGameManager, GameManager)

    explicit GlobalGameManager(MemLabelId label)
        : GameManager(label)
    {
    }

    // The class name of the manager's dynamic class.
    const char* GetName() const override { return GetClassType()->className; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};

class LevelGameManager : public GameManager
{
    VZ_DECLARE_OBJECT_CLASS(LevelGameManager, GameManager)

    explicit LevelGameManager(MemLabelId label)
        : GameManager(label)
    {
    }

    const char* GetName() const override { return GetClassType()->className; }

    template<typename TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Super::Transfer(transfer);
    }
};
