/*
 * Keeps entries and their list in step: assigning a template appends the entry's own address to
 * the list, and detaching erases that address, so an attached entry must not move in memory. Both
 * notifying methods walk a copy of the entry pointers, since a callback that attaches or detaches
 * would otherwise change the array under the loop.
 */
#include "Modules/Animation/AnimationDependentList.h"
#include <algorithm>

AnimationDependentEntry::AnimationDependentEntry(AnimationDependentList* list, void* userData, AnimationDependentCallback callback)
    : m_List(list)
    , m_UserData(userData)
    , m_Callback(callback)
{
}

AnimationDependentEntry& AnimationDependentEntry::operator=(const AnimationDependentEntry& templateEntry)
{
    if (m_List == templateEntry.m_List && m_UserData == templateEntry.m_UserData)
        return *this;
    Detach();
    m_List = templateEntry.m_List;
    m_UserData = templateEntry.m_UserData;
    m_Callback = templateEntry.m_Callback;
    if (m_List != nullptr)
        m_List->Append(this);
    return *this;
}

void AnimationDependentEntry::Detach()
{
    if (m_List != nullptr)
        m_List->Remove(this);
}

void AnimationDependentEntry::Reset()
{
    Detach();
    m_List = nullptr;
    m_UserData = nullptr;
    m_Callback = nullptr;
}

AnimationDependentList::AnimationDependentList()
    : m_Entries(kMemAnimation)
{
}

void AnimationDependentList::Remove(AnimationDependentEntry* entry)
{
    // Entries are matched by address; one that is not listed is ignored.
    auto found = std::find(m_Entries.begin(), m_Entries.end(), entry);
    if (found != m_Entries.end())
        m_Entries.erase(found);
}

void AnimationDependentList::Notify(uint32_t message)
{
    const dynamic_array<AnimationDependentEntry*> called(m_Entries.begin(), m_Entries.end(), kMemTempAlloc);
    for (AnimationDependentEntry* entry : called)
        entry->m_Callback(entry->m_UserData, message);
}

void AnimationDependentList::NotifyDestroyedAndClear()
{
    const dynamic_array<AnimationDependentEntry*> called(m_Entries.begin(), m_Entries.end(), kMemTempAlloc);
    // Emptied before the first call, so a callback that detaches its own entry finds nothing to
    // erase.
    m_Entries.clear();
    m_Entries.shrink_to_fit();
    for (AnimationDependentEntry* entry : called)
    {
        entry->m_Callback(entry->m_UserData, kAnimationDependentDestroyed);
        entry->m_List = nullptr;
        entry->m_UserData = nullptr;
        entry->m_Callback = nullptr;
    }
}
