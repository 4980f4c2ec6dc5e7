#pragma once
// Named notifications delivered to the components of a game object. Every message is one static
// MessageIdentifier; the initialisation list collects them, and RegisterAll numbers them so that
// the messages with a supported-messages bit come first. The numbering depends only on the set
// of messages in the program.
#include <cstdint>
#include <cstring>
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;
class Object;

// What a delivery passes: the parameter's type (null for none), one data word and one word for
// the managed object of parameters that scripts receive as such.
struct MessageData
{
    const ClassType* type = nullptr;
    uint64_t data = 0;
    uint64_t scriptingObjectData = 0;

    MessageData() = default;
    template<typename T>
    MessageData(const ClassType* parameterType, T value)
        : type(parameterType)
    {
        SetData(value);
    }

    // An int, a float, a bool or an object pointer in the data word.
    template<typename T>
    void SetData(T value)
    {
        static_assert(sizeof(T) <= sizeof(data), "the value fits the data word");
        data = 0;
        memcpy(&data, &value, sizeof(T));
    }
    template<typename T>
    T GetData() const
    {
        T value;
        memcpy(&value, &data, sizeof(T));
        return value;
    }
};

class MessageIdentifier
{
public:
    enum Options : int32_t
    {
        kNativeReceiversOnly = 0,
        kSendToScripts = 1,
        kDontSendToDisabled = 4,
        // The message has a bit in the game object's supported-messages mask.
        kHasSupportedMessageBit = 8,
    };
    // The supported-messages mask is 32 bits wide.
    static constexpr int32_t kMaxSupportedMessages = 32;

    // parameterType is a class record, or null for a message without parameter.
    MessageIdentifier(const char* name, int32_t options, const ClassType* parameterType = nullptr, const char* scriptParameterName = nullptr);
    // The parameter is one of the non-object types ("int", "float", "Collision", ...), found by
    // name when the messages are numbered.
    MessageIdentifier(const char* name, int32_t options, const char* parameterTypeName, const char* scriptParameterName = nullptr);
    MessageIdentifier(const MessageIdentifier&) = delete;
    MessageIdentifier& operator=(const MessageIdentifier&) = delete;

    // Reports conflicting definitions, sorts the list (supported-bit messages first, then by
    // name) and numbers the messages by position.
    static void RegisterAll();

    // The message's bit in a supported-messages mask; 0 for messages without one.
    uint32_t GetSupportedMessageMask() const;

    const char* messageName;
    const char* scriptParameterName;
    const ClassType* parameterType;
    int32_t options;
    int32_t messageIndex;

private:
    static void AppendToList(void* self);

    const char* m_ParameterTypeName;
    StaticInitCleanupRegistration m_Registration;
};

// The registered messages, by index once RegisterAll has run.
const dynamic_array<MessageIdentifier*>& GetRegisteredMessages();
const MessageIdentifier& GetMessageByIndex(int32_t index);
// The number of messages with a supported-messages bit; all of them are numbered below it.
int32_t GetSupportedMessageCount();
