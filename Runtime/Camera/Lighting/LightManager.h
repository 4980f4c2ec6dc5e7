#pragma once
// The one list of the lights that are enabled and active, in the order they were enabled, with
// the listeners that hear of every light entering or leaving it and of every change of a light.
// The manager's transform-change system ("LightManager::kSystemTRS") finds the lights that moved,
// turned or scaled, so they are brought up to date before anybody reads their data. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Utilities/dynamic_array.h"

class Light;

// A light's link into the manager's circular list; both links are null while it is not listed.
// An element that goes away while linked unlinks itself, so the list never holds freed memory.
struct ListElement : ManagerListLinks
{
    ListElement() = default;
    ~ListElement() { Unlink(); }
    ListElement(const ListElement&) = delete;
    ListElement& operator=(const ListElement&) = delete;

    bool IsInList() const { return prev != nullptr; }
    void Unlink();
    // Links the element in front of position (at the end of the list whose head position is).
    void InsertBefore(ManagerListLinks& position);
};

class LightManager
{
public:
    // Global illumination's scene lights implement it; none is installed in this build.
    class LightListener
    {
    public:
        virtual void OnLightAdded(Light& light) = 0;
        virtual void OnLightRemoved(Light& light) = 0;
        virtual void OnLightChanged(Light& light) = 0;

        virtual ~LightListener() = default;
    };

    LightManager();
    ~LightManager();
    LightManager(const LightManager&) = delete;
    LightManager& operator=(const LightManager&) = delete;

    // Moves the light to the end of the list, marks its transform for the system and tells the
    // listeners.
    void AddLight(Light& light);
    // Unlinks the light when it is listed, clears its transform's interest, tells the listeners.
    void RemoveLight(Light& light);
    void NotifyLightChanged(Light& light);
    // A listener added later hears of every listed light at once; one removed hears of them
    // leaving. Adding twice and removing an unknown listener do nothing.
    void AddListener(LightListener* listener);
    void RemoveListener(LightListener* listener);

    // False for a light that is not listed; else whether its transform has no change pending.
    bool IsLightUpToDate(const Light& light) const;
    // Each light whose transform changed since the last call recomputes its matrices once.
    void UpdateChangedLights();

    // Walks the list from the head's next link until it returns to the head.
    const ManagerListLinks& GetListHead() const { return m_Lights; }
    static Light& LightOf(const ManagerListLinks& node);
    template<typename F>
    void ForEachLight(F&& f) const
    {
        for (const ManagerListLinks* node = m_Lights.next; node != &m_Lights;)
        {
            const ManagerListLinks* next = node->next;
            f(LightOf(*node));
            node = next;
        }
    }
    int32_t GetLightCount() const;

    static int32_t GetTransformSystem();

private:
    ManagerListLinks m_Lights;
    dynamic_array<LightListener*> m_Listeners{kMemDynamicArray};
};

// The global manager (made by the start-up list, order -1); null outside its lifetime.
LightManager& GetLightManager();
LightManager* GetLightManagerPtr();
