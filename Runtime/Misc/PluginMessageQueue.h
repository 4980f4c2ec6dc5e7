#pragma once
// Messages from native plug-ins to script methods, by game object name and method name. Any
// thread may queue at any time; the player delivers once per frame on the main thread: the game
// object is looked up by its name taken as a path, the argument becomes a managed value and the
// method is called on the object's scripts. A missing object or receiver is reported on the
// console and the message dropped; so is a message whose argument array cannot be made (its
// error logged once).
#include <cstdint>
#include <vector>
#include "Runtime/Threads/Mutex.h"

// A text owned by its record: length bytes and a terminating 0 (no block for an empty text).
struct PluginMessageText
{
    PluginMessageText() = default;
    PluginMessageText(const char* text, int32_t length);
    PluginMessageText(const PluginMessageText& other)
        : PluginMessageText(other.m_Chars, other.m_Length)
    {
    }
    PluginMessageText& operator=(const PluginMessageText& other);
    ~PluginMessageText() { delete[] m_Chars; }

    const char* c_str() const { return m_Chars != nullptr ? m_Chars : ""; }

    int32_t m_Length = 0;
    char* m_Chars = nullptr;
};

// The argument of a message; copies are deep.
struct PluginMessageArgument
{
    enum Type : int32_t
    {
        kNone = 0,
        kNull = 1,
        kInt = 2,
        kFloat = 3,
        kString = 4,
        kArray = 5,
    };

    PluginMessageArgument() = default;
    PluginMessageArgument(const PluginMessageArgument& other);
    PluginMessageArgument& operator=(const PluginMessageArgument& other);
    ~PluginMessageArgument() { delete[] m_Elements; }

    // Makes this an array of count new elements (each of type kNull).
    void SetArray(int32_t count);

    int32_t m_Type = kNull;
    int32_t m_Int = 0;
    float m_Float = 0.0f;
    PluginMessageText m_Text;
    int32_t m_ElementCount = 0;
    PluginMessageArgument* m_Elements = nullptr;
};

struct PluginMessage
{
    PluginMessageText m_ObjectName;
    PluginMessageText m_MethodName;
    PluginMessageArgument m_Argument;
};

class PluginMessageQueue
{
public:
    // Appends a copy; any thread.
    void Queue(const PluginMessage& message);

private:
    friend void DeliverPluginMessages(PluginMessageQueue& queue);

    Mutex m_Mutex;
    std::vector<PluginMessage> m_Messages;
};

// The plug-ins' entry point: queues a message whose argument is the text (a string argument).
// Null texts are taken as empty.
void QueuePluginMessage(const char* objectName, const char* methodName, const char* message);
// The process's queue, created on first use.
PluginMessageQueue& GetPluginMessageQueue();
// Main thread, once per frame. Scripts run without the queue locked, so plug-in threads can queue
// meanwhile; what scripts or plug-ins queue during the delivery is delivered in the same pass, in
// queue order.
void DeliverPluginMessages(PluginMessageQueue& queue);
