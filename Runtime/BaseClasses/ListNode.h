#pragma once
// An intrusive link of a circular doubly linked list with a sentinel head. The node lives in the
// listed object and points back at it; an unlinked node has both links null. Main thread only.
#include <cstddef>

template<typename T>
class ListNode
{
public:
    explicit ListNode(T* owner = nullptr)
        : m_Owner(owner)
    {
    }
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Next != nullptr; }
    T* GetOwner() const { return m_Owner; }
    void SetOwner(T* owner) { m_Owner = owner; }
    ListNode* GetNext() const { return m_Next; }
    ListNode* GetPrev() const { return m_Prev; }

    void RemoveFromList()
    {
        if (!IsInList())
            return;
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }
    void InsertAfter(ListNode& position)
    {
        m_Prev = &position;
        m_Next = position.m_Next;
        position.m_Next->m_Prev = this;
        position.m_Next = this;
    }

protected:
    // The sentinel head links to itself.
    void MakeSelfLinked()
    {
        m_Prev = this;
        m_Next = this;
    }

private:
    ListNode* m_Prev = nullptr;
    ListNode* m_Next = nullptr;
    T* m_Owner;
};

// The sentinel head of a list of ListNode<T>; nodes still linked when the head goes are unlinked.
template<typename T>
class List : private ListNode<T>
{
public:
    typedef ListNode<T> Node;

    List() { this->MakeSelfLinked(); }
    ~List() { clear(); }

    bool empty() const { return this->GetNext() == static_cast<const Node*>(this); }
    Node* first() const { return empty() ? nullptr : this->GetNext(); }
    Node* last() const { return empty() ? nullptr : this->GetPrev(); }
    // The node after node, or null at the end.
    Node* next(const Node* node) const { return node->GetNext() == static_cast<const Node*>(this) ? nullptr : node->GetNext(); }
    void push_front(Node& node)
    {
        node.RemoveFromList();
        node.InsertAfter(*this);
    }
    void push_back(Node& node)
    {
        node.RemoveFromList();
        node.InsertAfter(*this->GetPrev());
    }
    size_t size() const
    {
        size_t count = 0;
        for (const Node* node = first(); node != nullptr; node = next(node))
            ++count;
        return count;
    }
    void clear()
    {
        while (Node* node = first())
            node->RemoveFromList();
    }
};
