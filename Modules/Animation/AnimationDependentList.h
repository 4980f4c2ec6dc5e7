#pragma once
// The dependants of an animation asset (a motion or a controller): objects that cache data
// derived from it embed an AnimationDependentEntry; the asset's list calls every entry back
// when its data is released or when it is destroyed, so that no dependant keeps a stale pointer.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class AnimationDependentList;

// Messages of a dependent list: the asset's compiled data is being released, the asset is being
// destroyed.
enum AnimationDependentMessage : uint32_t
{
    kAnimationDependentDataReleased = 0,
    kAnimationDependentDestroyed = 2,
};

typedef void (*AnimationDependentCallback)(void* userData, uint32_t message);

// Lives inside the dependant. Detached, or attached to exactly one list.
class AnimationDependentEntry
{
public:
    AnimationDependentEntry() = default;
    // A template naming the list to join, the dependant and its callback.
    AnimationDependentEntry(AnimationDependentList* list, void* userData, AnimationDependentCallback callback);
    AnimationDependentEntry(const AnimationDependentEntry&) = delete;
    ~AnimationDependentEntry() { Detach(); }

    // Joins the template's list with its user data and callback. Nothing changes when the entry
    // already has the same list and user data; otherwise it leaves its current list first.
    AnimationDependentEntry& operator=(const AnimationDependentEntry& templateEntry);
    // Leaves the list (the fields stay); nothing when the entry is in no list.
    void Detach();
    // Leaves the list and forgets list, user data and callback.
    void Reset();

    AnimationDependentList* GetList() const { return m_List; }
    void* GetUserData() const { return m_UserData; }
    AnimationDependentCallback GetCallback() const { return m_Callback; }

private:
    friend class AnimationDependentList;
    AnimationDependentList* m_List = nullptr;
    void* m_UserData = nullptr;
    AnimationDependentCallback m_Callback = nullptr;
};

class AnimationDependentList
{
public:
    AnimationDependentList();
    AnimationDependentList(const AnimationDependentList&) = delete;
    // Frees the storage; the entries are not touched.
    ~AnimationDependentList() = default;

    // Calls every entry attached now with the message, in attachment order. Callbacks may attach
    // or detach entries of this list meanwhile: who is called was decided before the first call.
    void Notify(uint32_t message);
    // Empties the list, then calls each former entry with the destroyed message and resets it.
    void NotifyDestroyedAndClear();

    size_t size() const { return m_Entries.size(); }
    AnimationDependentEntry* operator[](size_t index) const { return m_Entries[index]; }

private:
    friend class AnimationDependentEntry;
    void Append(AnimationDependentEntry* entry) { m_Entries.push_back(entry); }
    void Remove(AnimationDependentEntry* entry);

    dynamic_array<AnimationDependentEntry*> m_Entries;
};
