#pragma once
// What the physics tests share: a log capture, the kit made as the class's set-up makes it, and a
// physics manager in slot 9 for a test's length.
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/Misc/DestroyObjects.h"

namespace physics_test
{
struct Logged
{
    std::string message;
    std::string file;
    int32_t line;
    int32_t mode;
};

class LogCapture
{
public:
    LogCapture() { GetLogSystem().GetListeners().Register(nullptr, &Listen, this); }
    ~LogCapture() { GetLogSystem().GetListeners().Unregister(&Listen, this); }
    // How many entries hold the text.
    size_t Count(const std::string& text) const
    {
        size_t count = 0;
        for (const Logged& entry : entries)
            count += entry.message.find(text) != std::string::npos;
        return count;
    }
    std::vector<Logged> entries;

private:
    static void Listen(void* self, const LogEntryData& entry, LogType, bool)
    {
        static_cast<LogCapture*>(self)->entries.push_back({entry.message, entry.file, entry.line, entry.mode});
    }
};

// The test environment may have run the class's set-up already.
inline void EnsureKit()
{
    if (GetDynamicsSDK() == nullptr)
        PhysicsManager::InitializeClass();
}

inline PhysicsManager* MakeManager()
{
    return static_cast<PhysicsManager*>(Object::Produce(nullptr, &PhysicsManager::GetClassTypeStatic(), 0, kMemBaseObject, kCreateDefault));
}

class ManagerInSlot
{
public:
    ManagerInSlot()
        : m_Saved(GetManagerPtrFromTable(kPhysicsManagerSlot))
        , manager(MakeManager())
    {
        SetManagerPtrInTable(kPhysicsManagerSlot, manager);
    }
    ~ManagerInSlot()
    {
        SetManagerPtrInTable(kPhysicsManagerSlot, m_Saved);
        DestroySingleObject(manager);
    }
    ManagerInSlot(const ManagerInSlot&) = delete;
    ManagerInSlot& operator=(const ManagerInSlot&) = delete;

private:
    Object* m_Saved;

public:
    PhysicsManager* manager;
};
} // namespace physics_test
