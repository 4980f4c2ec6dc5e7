#pragma once
// What the physics tests share: a log capture, the kit made as the class's set-up makes it, and a
// physics manager in slot 9 for a test's length.
#include <string>
#include <vector>
#include "Modules/Physics/PhysicsManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Logging/LogSystem.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Misc/DestroyObjects.h"

// Records the trigger and collision messages its game object receives, as "receiver message
// other" (game object names); it listens for the stays only when asked.
class PhysicsMessageRecorder : public Vuzad::Component
{
    VZ_DECLARE_OBJECT_CLASS(PhysicsMessageRecorder, Vuzad::Component)

public:
    explicit PhysicsMessageRecorder(MemLabelId label)
        : Vuzad::Component(label)
    {
    }
    static void InitializeClass();
    uint32_t GetSupportedMessages() override;
    bool listensForStays = false;
};

namespace physics_test
{
// Every recorded message, in order (tests clear it).
std::vector<std::string>& RecordedMessages();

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

// The classes' set-up (the kit among it) and the message callbacks, once per process: the
// object model's test environment registers the classes but starts neither.
void EnsureKit();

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
