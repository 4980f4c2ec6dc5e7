#pragma once
// The Game Center backend's two roads to the managed GameCenterPlatform class: a static method
// called at once on the calling thread, or an entry queued for the main thread, where the
// player-loop step delivers the oldest entry once per frame.
//
// Entries live on the native heap, which the managed collector does not scan: an entry keeps its
// script callback only through its strong handle and its text as UTF-8 bytes, and the managed
// argument list is built when the entry is delivered.
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Threads/Mutex.h"

class ScriptingArguments;

struct GameCenterCallback
{
    // The arguments the method receives, in order.
    enum Shape : int32_t
    {
        kIntegerText,     // integer, string (null when hasText is false)
        kCallback,        // the callback object
        kInteger,         // integer
        kCallbackInteger, // the callback object, integer
    };

    const char* method = nullptr;
    ManagedGCHandle callback; // a copy of the request's record, or the empty record
    Shape shape = kInteger;
    int32_t integer = 0;
    bool hasText = false;
    std::string text;

    // The entry's managed arguments; the callback object is the record's kept object for a strong
    // handle, else its target.
    void BuildArguments(ScriptingArguments& arguments) const;
};

class GameCenterCallbackQueue
{
public:
    void Push(GameCenterCallback entry);
    // Delivers the oldest entry, if any, with the queue's mutex held (a delivery may queue from
    // the same thread), then releases its handle and removes it; false on an empty queue.
    bool DeliverOne(const std::function<void(const GameCenterCallback& entry)>& deliver);
    size_t GetCount();
    // Drops every entry, releasing its handle.
    void Clear();

private:
    Mutex m_Mutex;
    std::deque<GameCenterCallback> m_Entries;
};

// The process's queue.
GameCenterCallbackQueue& GetGameCenterCallbackQueue();

// The four queued shapes.
void QueueGameCenterCallback(const char* method, int32_t result, const char* text);
void QueueGameCenterCallback(const char* method, const ManagedGCHandle& callback);
void QueueGameCenterCallback(const char* method, int32_t value);
void QueueGameCenterCallback(const char* method, const ManagedGCHandle& callback, int32_t value);

// Calls the static method of GameCenterPlatform of that name now, on this thread (attached to the
// managed runtime for the call). A thrown exception is logged and dropped; a missing method
// logs "Failed to call function because it was null".
void InvokeGameCenterPlatformMethod(const char* method, ScriptingArguments& arguments);

// The managed domain the invocations attach to: stored once, by the first local-user object.
void StoreGameCenterDomain(ScriptingDomainPtr domain);

// The per-frame pump of "PostLateUpdate/ExecuteGameCenterCallbacks": at most one delivery.
void ExecuteGameCenterCallbacks();
