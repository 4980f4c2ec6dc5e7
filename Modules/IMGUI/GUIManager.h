#pragma once
// The GUI manager: the list of behaviours with an OnGUI method, the OnGUI pass that sends one
// event to all of them (a Layout pre-pass first for those that lay out automatically), the
// per-frame sending of the queued input events and the per-display repaint. Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Utilities/dynamic_array.h"

class MonoBehaviour;
class MemoryPool;
struct ObjectGUIState;

class GUIManager
{
public:
    static constexpr int32_t kDisplayCount = 8;

    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    // Appends the behaviour's node (unlinked from any other list first).
    void AddBehaviour(ManagerListNode& node);
    bool HasBehaviours() const { return m_Behaviours.next != &m_Behaviours; }

    // The OnGUI pass; the event carries its final type afterwards (Used when a control used it).
    void DoGUIEvent(InputEvent& event, bool fromQueue);
    // The queued input events of this frame, oldest first; used ones leave the queue.
    void SendQueuedEvents();
    // A Repaint event from the display's last event.
    void Repaint(int32_t display);

    bool IsMouseOverGUI() const { return m_MouseOverGUI != 0; }
    double GetLastInteractionTime(int32_t display) const { return m_LastInteractionTime[display]; }
    int32_t GetStoredKeyboardControl(int32_t display) const { return m_KeyboardControl[display]; }

private:
    struct LayoutEntry
    {
        int32_t depth;
        InstanceID instanceID;
        MonoBehaviour* behaviour;
    };

    ManagerListLinks m_Behaviours;
    uint8_t m_MouseOverGUI = 0;
    dynamic_array<LayoutEntry*> m_LayoutEntries;
    double m_LastInteractionTime[kDisplayCount] = {};
    InputEvent m_LastEvent[kDisplayCount];
    int32_t m_KeyboardControl[kDisplayCount] = {};
};

// The one manager while the module runs, else null.
GUIManager* GetGUIManagerPtr();
void CreateGUIManager();
void DestroyGUIManager();

// Runs one behaviour's OnGUI for the current event of the display's state; true when the event
// ended up used. Skipped (false) while the GUI is suspended.
bool CallGUIBehaviour(int32_t display, ObjectGUIState& objectState, int32_t layout, int32_t skinMode, ScriptingMethodPtr onGUI,
                      InstanceID instanceID);
