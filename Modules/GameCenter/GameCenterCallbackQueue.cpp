/*
 * Carries Game Center results from the thread that produced them to the managed platform class.
 * The Queue functions pack a result into an entry and push it into one process-wide queue under
 * its mutex. The pump, ExecuteGameCenterCallbacks, takes the oldest entry, builds its managed
 * arguments and invokes the named method. An entry's callback handle is released only after its
 * delivery, or when the queue is cleared.
 */
#include "Modules/GameCenter/GameCenterCallbackQueue.h"
#include <utility>
#include "Runtime/Scripting/GameCenterScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ManagedThreadScope.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

namespace
{
ScriptingDomainPtr s_Domain = nullptr;

GameCenterCallback MakeEntry(const char* method, GameCenterCallback::Shape shape)
{
    // Only the method pointer is stored, not its characters, so the name must outlive the entry; a
    // string literal does.
    GameCenterCallback entry;
    entry.method = method;
    entry.shape = shape;
    return entry;
}
}

void GameCenterCallback::BuildArguments(ScriptingArguments& arguments) const
{
    switch (shape)
    {
        case kIntegerText:
            arguments.AddInt(integer);
            // hasText decides between null and a string, so an empty text still arrives as "".
            // AddString receives a C string, which ends at the first zero byte.
            if (hasText)
                arguments.AddString(text.c_str());
            else
                arguments.AddStringObject(nullptr);
            break;
        case kCallback: arguments.AddObject(callback.Resolve()); break;
        case kInteger: arguments.AddInt(integer); break;
        case kCallbackInteger:
            arguments.AddObject(callback.Resolve());
            arguments.AddInt(integer);
            break;
    }
}

void GameCenterCallbackQueue::Push(GameCenterCallback entry)
{
    AutoLockT<Mutex> lock(m_Mutex);
    m_Entries.push_back(std::move(entry));
}

bool GameCenterCallbackQueue::DeliverOne(const std::function<void(const GameCenterCallback&)>& deliver)
{
    // Held during the delivery too: a Push from the delivering thread re-enters the mutex, while
    // other threads wait until the delivery ends.
    AutoLockT<Mutex> lock(m_Mutex);
    if (m_Entries.empty())
        return false;
    // A copy: the delivery may append entries behind it.
    GameCenterCallback entry = m_Entries.front();
    deliver(entry);
    entry.callback.Release();
    // Push appends at the back, so the front is still the delivered entry: with A queued and B
    // pushed during A's delivery, the queue is A, B and this leaves B.
    m_Entries.pop_front();
    return true;
}

size_t GameCenterCallbackQueue::GetCount()
{
    AutoLockT<Mutex> lock(m_Mutex);
    return m_Entries.size();
}

void GameCenterCallbackQueue::Clear()
{
    AutoLockT<Mutex> lock(m_Mutex);
    for (GameCenterCallback& entry : m_Entries)
        entry.callback.Release();
    m_Entries.clear();
}

GameCenterCallbackQueue& GetGameCenterCallbackQueue()
{
    // Never destroyed: completion threads may still queue while the process exits.
    static GameCenterCallbackQueue* const s_Queue = new GameCenterCallbackQueue;
    return *s_Queue;
}

void QueueGameCenterCallback(const char* method, int32_t result, const char* text)
{
    GameCenterCallback entry = MakeEntry(method, GameCenterCallback::kIntegerText);
    entry.integer = result;
    // Recorded apart from the text, since a std::string cannot hold null and must not be assigned
    // from a null pointer.
    entry.hasText = text != nullptr;
    if (text != nullptr)
        entry.text = text;
    GetGameCenterCallbackQueue().Push(std::move(entry));
}

void QueueGameCenterCallback(const char* method, const ManagedGCHandle& callback)
{
    GameCenterCallback entry = MakeEntry(method, GameCenterCallback::kCallback);
    entry.callback = callback;
    GetGameCenterCallbackQueue().Push(std::move(entry));
}

void QueueGameCenterCallback(const char* method, int32_t value)
{
    GameCenterCallback entry = MakeEntry(method, GameCenterCallback::kInteger);
    entry.integer = value;
    GetGameCenterCallbackQueue().Push(std::move(entry));
}

void QueueGameCenterCallback(const char* method, const ManagedGCHandle& callback, int32_t value)
{
    GameCenterCallback entry = MakeEntry(method, GameCenterCallback::kCallbackInteger);
    entry.callback = callback;
    entry.integer = value;
    GetGameCenterCallbackQueue().Push(std::move(entry));
}

void StoreGameCenterDomain(ScriptingDomainPtr domain)
{
    // The first non-null domain wins and later calls change nothing; a null argument leaves the
    // place open.
    if (s_Domain == nullptr)
        s_Domain = domain;
}

void InvokeGameCenterPlatformMethod(const char* method, ScriptingArguments& arguments)
{
    // The runtime has one domain, the stored one: the scope attaches this thread to it.
    ManagedThreadScope scope;
    ScriptingClassPtr platform = GetGameCenterScriptingClasses().Class(kGameCenter_GameCenterPlatform);
    // A missing class is turned into a null method, so both cases end in the same logged failure.
    ScriptingInvocation invocation(platform != nullptr ? ScriptingClassFindMethod(platform, method, -1) : nullptr);
    invocation.CopyFrom(arguments);
    invocation.InvokeChecked(nullptr);
}

void ExecuteGameCenterCallbacks()
{
    GetGameCenterCallbackQueue().DeliverOne([](const GameCenterCallback& entry) {
        // Built inside the delivery, while the entry's handle is still unreleased and can be
        // resolved.
        ScriptingArguments arguments;
        entry.BuildArguments(arguments);
        InvokeGameCenterPlatformMethod(entry.method, arguments);
    });
}
