/*
 * Collects the message identifiers and turns them into indices. A constructor only fills in its
 * registration record; the initialisation list later calls AppendToList, which stores the pointer.
 * RegisterAll then resolves parameter types given by name, reports clashes, sorts the list in
 * place and numbers it. Until that has run, indices are -1, masks are 0 and the supported count is
 * 0.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include <algorithm>
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// Holds plain pointers to the identifiers and does not own them, so an identifier has to outlive
// the list's use.
struct MessageList
{
    explicit MessageList(MemLabelId) {}

    dynamic_array<MessageIdentifier*> messages{kMemDynamicArray};
    int32_t supportedCount = 0;
};

// Created by the initialisation list before the identifiers append themselves (order 0).
RuntimeStatic<MessageList> s_MessageList(kMemPermanent, 16, "Messages", "MessageList", true, -1);

// Null equals only null, so strcmp is never given a null pointer.
bool SameText(const char* a, const char* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    return strcmp(a, b) == 0;
}

bool HasSupportedBit(const MessageIdentifier* message)
{
    return (message->options & MessageIdentifier::kHasSupportedMessageBit) != 0;
}

// Both messages have the same name, so naming the first is enough. Types are compared by address,
// which needs the names resolved beforehand. Nothing is merged: each identifier keeps its own
// values.
void ReportConflicts(const MessageIdentifier& first, const MessageIdentifier& other)
{
    const char* const conflictingDefinition = "There are conflicting definitions of the message: %s. The parameter of one message has to be the same "
                                              "across all definitions of that message.";
    if (first.parameterType != other.parameterType)
        VZ_REPORT(kModeError, conflictingDefinition, first.messageName);
    if (!SameText(first.scriptParameterName, other.scriptParameterName))
        VZ_REPORT(kModeError, conflictingDefinition, first.messageName);
    if (first.options != other.options)
        VZ_REPORT(kModeError, "There are conflicting options of the message: %s", first.messageName);
}
}

// The registration record keeps this object's address for the later append, so the object must
// stay where it is.
MessageIdentifier::MessageIdentifier(const char* name, int32_t messageOptions, const ClassType* type, const char* scriptParameter)
    : messageName(name)
    , scriptParameterName(scriptParameter)
    , parameterType(type)
    , options(messageOptions)
    , messageIndex(-1)
    , m_ParameterTypeName(nullptr)
    , m_Registration(&AppendToList, nullptr, 0, this)
{
}

MessageIdentifier::MessageIdentifier(const char* name, int32_t messageOptions, const char* parameterTypeName, const char* scriptParameter)
    : messageName(name)
    , scriptParameterName(scriptParameter)
    , parameterType(nullptr)
    , options(messageOptions)
    , messageIndex(-1)
    , m_ParameterTypeName(parameterTypeName)
    , m_Registration(&AppendToList, nullptr, 0, this)
{
}

void MessageIdentifier::AppendToList(void* self)
{
    s_MessageList->messages.push_back(static_cast<MessageIdentifier*>(self));
}

uint32_t MessageIdentifier::GetSupportedMessageMask() const
{
    // Index 3 gives 1 << 3 = 8. An index of 32 or more would shift past the width of the word,
    // which is undefined in C++, so such a message gets 0.
    if (!HasSupportedBit(this) || messageIndex < 0 || messageIndex >= kMaxSupportedMessages)
        return 0;
    return uint32_t(1) << messageIndex;
}

void MessageIdentifier::RegisterAll()
{
    dynamic_array<MessageIdentifier*>& messages = s_MessageList->messages;

    // Has to come before the conflict check, which compares the resolved types. Without a type
    // manager the types keep their present value.
    for (MessageIdentifier* message : messages)
        if (message->m_ParameterTypeName != nullptr && IsTypeManagerCreated())
            message->parameterType = GetTypeManager().FindByName(message->m_ParameterTypeName);

    // The first identifier seen under each name, kept sorted by name.
    dynamic_array<MessageIdentifier*> firstByName(kMemTempAlloc);
    const auto byName = [](const MessageIdentifier* a, const MessageIdentifier* b) { return strcmp(a->messageName, b->messageName) < 0; };
    for (MessageIdentifier* message : messages)
    {
        // The search gives the first name not less than this one: either the same name, which is a
        // duplicate, or the place where inserting keeps the order. Three definitions of one name
        // are compared as first with second and first with third.
        MessageIdentifier** position = std::lower_bound(firstByName.begin(), firstByName.end(), message, byName);
        if (position != firstByName.end() && strcmp((*position)->messageName, message->messageName) == 0)
            ReportConflicts(**position, *message);
        else
            firstByName.insert(position, message);
    }

    // B and C with a bit and A without one end up as B 0, C 1, A 2. Duplicates stay in the list
    // with an index each, and the stable sort keeps their relative order.
    std::stable_sort(messages.begin(), messages.end(), [](const MessageIdentifier* a, const MessageIdentifier* b) {
        if (HasSupportedBit(a) != HasSupportedBit(b))
            return HasSupportedBit(a);
        return strcmp(a->messageName, b->messageName) < 0;
    });

    int32_t supported = 0;
    for (size_t i = 0; i < messages.size(); ++i)
    {
        messages[i]->messageIndex = static_cast<int32_t>(i);
        if (HasSupportedBit(messages[i]))
            ++supported;
    }
    // The mask has 32 bits: later supported-bit messages get none (GetSupportedMessageMask).
    if (supported > kMaxSupportedMessages)
        VZ_REPORT(kModeError, "There are %d messages with a supported-messages bit; only %d are supported.", supported, kMaxSupportedMessages);
    // Stored without a cap, so it remains the border between the two groups even above 32.
    s_MessageList->supportedCount = supported;
}

const dynamic_array<MessageIdentifier*>& GetRegisteredMessages()
{
    return s_MessageList->messages;
}

const MessageIdentifier& GetMessageByIndex(int32_t index)
{
    // The index is not checked: it has to be from 0 to the list size less one, and -1 from an
    // unnumbered message would become a huge position.
    return *s_MessageList->messages[static_cast<size_t>(index)];
}

int32_t GetSupportedMessageCount()
{
    return s_MessageList->supportedCount;
}
