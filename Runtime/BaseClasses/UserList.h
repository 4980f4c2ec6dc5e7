#pragma once
// Two-way user links between objects: an object that uses another keeps a UserList, and linking
// two lists records each in the other, so that either side can drop every link on both sides at
// once, and an object can send a message to every object linked to it.
#include <cstddef>
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;

class UserList
{
public:
    explicit UserList(Object* owner, MemLabelId label = kMemDynamicArray);
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;
    // Unlinks every link on both sides.
    ~UserList() { Clear(); }

    // Links this list with other, both sides; a link that exists already is not doubled.
    void AddUser(UserList& other);
    // Removes the link between the two lists, both sides; nothing when they are not linked.
    void RemoveUser(UserList& other);
    // Unlinks every link on both sides and frees the storage.
    void Clear();
    void Reserve(size_t count) { m_Links.reserve(count); }

    // Delivers the message, with data as its parameter, to the owner of every linked list that
    // handles it, from the last link to the first. Links removed during delivery are skipped.
    void SendMessage(const MessageIdentifier& message, const MessageData& data = MessageData()) const;

    Object* GetOwner() const { return m_Owner; }
    size_t size() const { return m_Links.size(); }
    UserList* operator[](size_t index) const { return m_Links[index]; }
    bool IsLinkedWith(const UserList& other) const;

private:
    void RemoveLink(const UserList* other);

    Object* m_Owner;
    dynamic_array<UserList*> m_Links;
};
