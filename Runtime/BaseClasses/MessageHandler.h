#pragma once
// Which class handles which message, and with which callback. Native classes register callbacks
// per (class, message); the scripting runtime registers a delivery and a can-handle function for
// the script component. ResolveCallbacks copies every ancestor's callbacks into its descendants
// and builds one bit per (class, message), so a send is one bit test per component. Main thread;
// the tables are read-only after ResolveCallbacks.
#include <cstdint>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/dynamic_array.h"

struct ClassType;
class Object;

typedef void (*MessageCallback)(Object* receiver, int32_t messageIndex, MessageData& data);
typedef void (*ScriptMessageDeliveryFunction)(Object* receiver, int32_t messageIndex, MessageData& data);
typedef bool (*ScriptMessageCanHandleFunction)(Object* receiver, int32_t messageIndex, MessageData& data);

class MessageHandler
{
public:
    explicit MessageHandler(MemLabelId label);
    ~MessageHandler();
    MessageHandler(const MessageHandler&) = delete;
    MessageHandler& operator=(const MessageHandler&) = delete;

    // Stores the class at which inheritance stops and numbers the messages.
    void Initialize(const ClassType& rootType);
    void RegisterMessageCallback(const ClassType& type, const MessageIdentifier& message, MessageCallback callback, const ClassType* parameterType);
    void SetScriptingCallbacks(const ClassType& type, ScriptMessageDeliveryFunction deliver, ScriptMessageCanHandleFunction canHandle);
    // Run once, after every callback is registered.
    void ResolveCallbacks();
    // Forgets the root, the bit set and every class entry.
    void Cleanup();

    // The bit test: whether the class of runtime type index typeIndex may handle the message.
    bool HasMessageBit(uint32_t typeIndex, int32_t messageIndex) const
    {
        const uint64_t bit = uint64_t(typeIndex) + uint64_t(m_ClassCount) * uint64_t(messageIndex);
        return typeIndex < uint32_t(m_ClassCount) && messageIndex >= 0 && messageIndex < m_MessageCount &&
               (m_HandlesMessage[bit / 32] & (uint32_t(1) << (bit % 32))) != 0;
    }
    bool HasMessageCallback(Object& receiver, uint32_t typeIndex, const MessageIdentifier& message) const;
    void HandleMessage(uint32_t typeIndex, Object& receiver, int32_t messageIndex, MessageData& data) const;

    int32_t GetClassCount() const { return m_ClassCount; }
    int32_t GetMessageCount() const { return m_MessageCount; }

private:
    struct ClassEntry
    {
        dynamic_array<MessageCallback> callbacks{kMemDynamicArray};
        dynamic_array<const ClassType*> parameterTypes{kMemDynamicArray};
        ScriptMessageDeliveryFunction scriptDelivery = nullptr;
        ScriptMessageCanHandleFunction scriptCanHandle = nullptr;

        MessageCallback CallbackAt(int32_t index) const
        {
            return index >= 0 && size_t(index) < callbacks.size() ? callbacks[size_t(index)] : nullptr;
        }
    };

    ClassEntry& EntryFor(const ClassType& type);

    const ClassType* m_RootType = nullptr;
    dynamic_array<uint32_t> m_HandlesMessage{kMemPermanent};
    dynamic_array<ClassEntry> m_Classes{kMemPermanent};
    int32_t m_ClassCount = 0;
    int32_t m_MessageCount = 0;
};

MessageHandler& GetMessageHandler();

// Delivers to one object that is not a game object, when its class handles the message.
void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data);
