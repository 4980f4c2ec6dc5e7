#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<MessageHandler> s_MessageHandler(kMemPermanent, 16, "Messages", "MessageHandler");

// Grows the array to count entries, the new ones null.
template<typename T>
void GrowToWithNulls(dynamic_array<T>& array, size_t count)
{
    if (array.size() < count)
        array.resize_initialized(count, T());
}
}

MessageHandler& GetMessageHandler()
{
    return *s_MessageHandler;
}

MessageHandler::MessageHandler(MemLabelId) {}

MessageHandler::~MessageHandler()
{
    Cleanup();
}

void MessageHandler::Initialize(const ClassType& rootType)
{
    m_RootType = &rootType;
    MessageIdentifier::RegisterAll();
}

MessageHandler::ClassEntry& MessageHandler::EntryFor(const ClassType& type)
{
    size_t count = size_t(type.runtimeTypeIndex) + 1;
    if (m_RootType != nullptr)
    {
        const size_t rootEnd = size_t(m_RootType->runtimeTypeIndex) + m_RootType->descendantCount;
        if (rootEnd > count)
            count = rootEnd;
    }
    if (m_Classes.size() < count)
        m_Classes.resize_initialized(count);
    return m_Classes[type.runtimeTypeIndex];
}

void MessageHandler::RegisterMessageCallback(const ClassType& type, const MessageIdentifier& message, MessageCallback callback,
                                             const ClassType* parameterType)
{
    if (message.messageIndex < 0)
    {
        VZ_REPORT(kModeAssert, "The message %s was not numbered before its callback was registered.", message.messageName);
        return;
    }
    ClassEntry& entry = EntryFor(type);
    const size_t index = size_t(message.messageIndex);
    GrowToWithNulls(entry.callbacks, index + 1);
    GrowToWithNulls(entry.parameterTypes, index + 1);
    entry.callbacks[index] = callback;
    entry.parameterTypes[index] = parameterType;
}

void MessageHandler::SetScriptingCallbacks(const ClassType& type, ScriptMessageDeliveryFunction deliver, ScriptMessageCanHandleFunction canHandle)
{
    ClassEntry& entry = EntryFor(type);
    entry.scriptDelivery = deliver;
    entry.scriptCanHandle = canHandle;
}

void MessageHandler::ResolveCallbacks()
{
    const RuntimeTypeArray& types = GetTypeManager().GetRuntimeTypes();

    // Inheritance: the nearest ancestor's callback fills every gap.
    for (size_t c = 0; c < m_Classes.size(); ++c)
    {
        if (c >= size_t(types.count) || types.types[c] == nullptr)
            continue;
        ClassEntry& entry = m_Classes[c];
        for (const ClassType* ancestor = types.types[c]->base; ancestor != nullptr; ancestor = ancestor->base)
        {
            if (!ancestor->HasRuntimeTypeIndex() || ancestor->runtimeTypeIndex >= m_Classes.size())
                break;
            const ClassEntry& inherited = m_Classes[ancestor->runtimeTypeIndex];
            if (inherited.callbacks.size() > entry.callbacks.size())
            {
                GrowToWithNulls(entry.callbacks, inherited.callbacks.size());
                GrowToWithNulls(entry.parameterTypes, inherited.callbacks.size());
            }
            for (size_t m = 0; m < inherited.callbacks.size(); ++m)
            {
                if (entry.callbacks[m] == nullptr && inherited.callbacks[m] != nullptr)
                {
                    entry.callbacks[m] = inherited.callbacks[m];
                    entry.parameterTypes[m] = inherited.parameterTypes[m];
                }
            }
            if (entry.scriptDelivery == nullptr && entry.scriptCanHandle == nullptr)
            {
                entry.scriptDelivery = inherited.scriptDelivery;
                entry.scriptCanHandle = inherited.scriptCanHandle;
            }
            if (ancestor == m_RootType)
                break;
        }
    }

    const dynamic_array<MessageIdentifier*>& messages = GetRegisteredMessages();
    m_ClassCount = static_cast<int32_t>(m_Classes.size());
    m_MessageCount = static_cast<int32_t>(messages.size());
    const uint64_t bitCount = uint64_t(m_ClassCount) * uint64_t(m_MessageCount);
    m_HandlesMessage.clear();
    m_HandlesMessage.resize_initialized(size_t((bitCount + 31) / 32), 0u, true);

    for (int32_t c = 0; c < m_ClassCount; ++c)
    {
        const ClassEntry& entry = m_Classes[size_t(c)];
        for (int32_t m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = *messages[size_t(m)];
            const bool native = entry.CallbackAt(m) != nullptr;
            bool handles = native || (entry.scriptDelivery != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0);
            const ClassType* registered = native ? entry.parameterTypes[size_t(m)] : nullptr;
            if (handles && registered != nullptr && registered != message.parameterType)
            {
                VZ_REPORT(kModeError,
                          "The message: %s in the class with type index: %d uses a parameter type that is different from the message's parameter "
                          "type: %s != %s.",
                          message.messageName,
                          c,
                          registered->className,
                          message.parameterType != nullptr ? message.parameterType->className : "null");
                handles = false;
            }
            if (handles)
            {
                const uint64_t bit = uint64_t(c) + uint64_t(m_ClassCount) * uint64_t(m);
                m_HandlesMessage[size_t(bit / 32)] |= uint32_t(1) << (bit % 32);
            }
        }
    }
}

void MessageHandler::Cleanup()
{
    m_RootType = nullptr;
    m_HandlesMessage.free_storage();
    m_Classes.free_storage();
    m_ClassCount = 0;
    m_MessageCount = 0;
}

bool MessageHandler::HasMessageCallback(Object& receiver, uint32_t typeIndex, const MessageIdentifier& message) const
{
    if (typeIndex >= m_Classes.size())
        return false;
    const ClassEntry& entry = m_Classes[typeIndex];
    if (entry.CallbackAt(message.messageIndex) != nullptr)
        return true;
    if (entry.scriptCanHandle != nullptr && (message.options & MessageIdentifier::kSendToScripts) != 0)
    {
        MessageData empty;
        return entry.scriptCanHandle(&receiver, message.messageIndex, empty);
    }
    return false;
}

void MessageHandler::HandleMessage(uint32_t typeIndex, Object& receiver, int32_t messageIndex, MessageData& data) const
{
    const ClassEntry& entry = m_Classes[typeIndex];
    if (MessageCallback callback = entry.CallbackAt(messageIndex))
        callback(&receiver, messageIndex, data);
    else if (entry.scriptDelivery != nullptr)
        entry.scriptDelivery(&receiver, messageIndex, data);
}

void SendMessageToObject(Object& object, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& handler = GetMessageHandler();
    if (handler.HasMessageBit(object.GetRuntimeTypeIndex(), message.messageIndex))
        handler.HandleMessage(object.GetRuntimeTypeIndex(), object, message.messageIndex, data);
}
