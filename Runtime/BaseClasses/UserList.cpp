/*
 * Keeps the links between lists symmetric and sends messages along them. Adding or removing a link
 * changes both lists, so a list that is cleared leaves no pointer to itself in the others.
 */
#include "Runtime/BaseClasses/UserList.h"
#include <algorithm>
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/MessageHandler.h"

UserList::UserList(Object* owner, MemLabelId label)
    : m_Owner(owner)
    , m_Links(label)
{
}

bool UserList::IsLinkedWith(const UserList& other) const
{
    return std::find(m_Links.begin(), m_Links.end(), &other) != m_Links.end();
}

void UserList::AddUser(UserList& other)
{
    // A self link must stay out: Clear walks m_Links while RemoveLink erases from each linked
    // list, which would then be the list being walked.
    if (&other == this || IsLinkedWith(other))
        return;
    m_Links.push_back(&other);
    other.m_Links.push_back(this);
}

void UserList::RemoveLink(const UserList* other)
{
    auto found = std::find(m_Links.begin(), m_Links.end(), other);
    if (found != m_Links.end())
        m_Links.erase(found);
}

void UserList::RemoveUser(UserList& other)
{
    RemoveLink(&other);
    other.RemoveLink(this);
}

void UserList::Clear()
{
    for (UserList* link : m_Links)
        link->RemoveLink(this);
    m_Links.clear();
    m_Links.shrink_to_fit();
}

void UserList::SendMessage(const MessageIdentifier& message, const MessageData& data) const
{
    const MessageHandler& handler = GetMessageHandler();
    for (size_t i = m_Links.size(); i > 0; --i)
    {
        // A receiver may unlink itself or others: continue from what is left.
        if (i > m_Links.size())
        {
            // The loop's --i brings this to the current size: with 5 links cut to 2, i becomes 3
            // and then 2, the last link left.
            i = m_Links.size() + 1;
            continue;
        }
        Object* receiver = m_Links[i - 1]->GetOwner();
        if (receiver == nullptr)
            continue;
        const uint32_t typeIndex = receiver->GetClassType()->runtimeTypeIndex;
        if (!handler.HasMessageBit(typeIndex, message.messageIndex))
            continue;
        MessageData copy = data;
        handler.HandleMessage(typeIndex, *receiver, message.messageIndex, copy);
    }
}
