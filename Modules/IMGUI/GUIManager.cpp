/*
 * Runs script GUI callbacks for one event at a time. A pass copies the event into the display's
 * GUI state, calls behaviours without automatic layout in list order, sends the others a Layout
 * event, sorts them by depth and then sends them the real event. Queued input stops at the first
 * behaviour that uses it, while a repaint goes through the sorted ones to the end, in reverse. The
 * keyboard control of each display is kept here between passes.
 */
#include "Modules/IMGUI/GUIManager.h"
#include <algorithm>
#include "Modules/IMGUI/GUIState.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/ScreenManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/MemoryPool.h"

namespace
{
constexpr int32_t kShiftModifier = 1;
constexpr int32_t kCursorLocked = 1;

GUIManager* s_Manager = nullptr;
// The layout entries of every pass, from blocks of 56 bytes.
MemoryPool* s_LayoutPool = nullptr;

MemoryPool& LayoutPool()
{
    if (s_LayoutPool == nullptr)
        s_LayoutPool = VZ_NEW(MemoryPool, kMemDefault)(kMemDefault, false, "FixedSize 56", 56, 32768, 16);
    return *s_LayoutPool;
}

// A behaviour that still exists (instance ID 0 is never looked up).
bool IsAlive(InstanceID instanceID)
{
    return instanceID == 0 || FindRegisteredObject(instanceID) != nullptr;
}

bool CallBehaviour(MonoBehaviour& behaviour, int32_t layout, int32_t display)
{
    GUIBehaviourCallArguments arguments;
    arguments.layout = layout;
    arguments.display = display;
    return behaviour.DoGUI(arguments);
}
}

GUIManager::GUIManager()
    : m_LayoutEntries(kMemDefault)
{
    // An empty list is a head linked to itself, which the emptiness test and the loops rely on.
    m_Behaviours.prev = m_Behaviours.next = &m_Behaviours;
    for (int32_t i = 0; i < kDisplayCount; ++i)
        m_LastEvent[i] = InputEvent(i);
}

GUIManager::~GUIManager()
{
    while (m_Behaviours.next != &m_Behaviours)
        static_cast<ManagerListNode*>(m_Behaviours.next)->Unlink();
    for (LayoutEntry* entry : m_LayoutEntries)
        LayoutPool().Deallocate(entry);
    m_LayoutEntries.clear();
}

// Inserts before the head, which is the tail of the circular list, so behaviours are visited in
// the order added.
void GUIManager::AddBehaviour(ManagerListNode& node)
{
    node.Unlink();
    node.prev = m_Behaviours.prev;
    node.next = &m_Behaviours;
    m_Behaviours.prev->next = &node;
    m_Behaviours.prev = &node;
}

void GUIManager::DoGUIEvent(InputEvent& event, bool fromQueue)
{
    const int32_t display = event.displayIndex >= 0 && event.displayIndex < kDisplayCount ? event.displayIndex : 0;
    GUIState& state = GetGUIStateForDisplay(display);
    state.m_PixelsPerPoint = 1.0f;
    InvokeScriptingMakeMasterEventCurrent(display);
    InputEvent& current = state.GetEvent();
    current = event;
    PushGUIDisplay(display);
    const int32_t storedKeyboard = m_KeyboardControl[display] == -1 ? 0 : m_KeyboardControl[display];
    if (state.m_KeyboardControl != storedKeyboard)
        state.m_KeyboardControl = storedKeyboard;

    bool used = false;
    if (!HasBehaviours())
        m_MouseOverGUI = 0;
    else
    {
        ScreenManager* screen = GetScreenManagerPtr();
        // A locked cursor is moved far outside the screen so that position tests against controls
        // miss.
        if (screen != nullptr && screen->GetLockCursor() == kCursorLocked)
            current.mousePosition = Vector2f(-10000.0f, -10000.0f);
        const int32_t type = current.type;
        int32_t tab = 0;
        if (type == InputEvent::kKeyDown && (current.character == 9 || current.character == 25))
            tab = (current.modifiers & kShiftModifier) != 0 ? -1 : 1;

        // The nodes move to a list of their own and go back one by one, so that behaviours
        // joining or leaving during the walk neither break it nor run twice.
        ManagerListLinks pending;
        // Taking over the links needs a non-empty list, which the check above ensures: an empty
        // head links to itself, and the walk would then take the head for a node.
        pending.prev = m_Behaviours.prev;
        pending.next = m_Behaviours.next;
        pending.prev->next = pending.next->prev = &pending;
        m_Behaviours.prev = m_Behaviours.next = &m_Behaviours;
        dynamic_array<MonoBehaviour*> collected(kMemTempAlloc);
        dynamic_array<InstanceID> collectedIDs(kMemTempAlloc);
        while (pending.next != &pending)
        {
            ManagerListNode& node = *static_cast<ManagerListNode*>(pending.next);
            AddBehaviour(node);
            MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(node.data);
            // The identifier is a bit mask of displays: display 2 tests the bit of value 4.
            if (behaviour == nullptr || (behaviour->GetGUIIdentifier() & (1 << display)) == 0)
                continue;
            if (!behaviour->GetUseGUILayout())
            {
                // Once the event is used no further script runs here, but the walk goes on,
                // because every node must return to the list and the others must be collected.
                if (!used)
                    used = CallBehaviour(*behaviour, 0, display);
            }
            else
            {
                collected.push_back(behaviour);
                // The ID is kept beside the pointer because an earlier script may destroy the
                // behaviour; later the pointer is followed only after IsAlive finds the ID.
                collectedIDs.push_back(behaviour->GetInstanceID());
            }
        }

        for (LayoutEntry* entry : m_LayoutEntries)
            LayoutPool().Deallocate(entry);
        m_LayoutEntries.clear();
        if (!collected.empty())
        {
            current.type = InputEvent::kLayout;
            for (size_t i = 0; i < collected.size(); ++i)
            {
                if (IsAlive(collectedIDs[i]))
                    CallBehaviour(*collected[i], 1, display);
                // BeginOnGUI sets depth 1 and the script may change it, so the depth is read right
                // after the call.
                LayoutEntry* entry = static_cast<LayoutEntry*>(LayoutPool().Allocate(sizeof(LayoutEntry)));
                if (entry == nullptr)
                    continue;
                *entry = LayoutEntry{state.m_Depth, collectedIDs[i], collected[i]};
                m_LayoutEntries.push_back(entry);
            }
            // Lower depths come first and equal ones keep list order. Behaviours A, B, C with
            // depths 1, 0, 1 become B, A, C: input goes to B first, while a repaint runs C, A, B,
            // so B draws over the others.
            std::stable_sort(
                m_LayoutEntries.begin(), m_LayoutEntries.end(), [](const LayoutEntry* a, const LayoutEntry* b) { return a->depth < b->depth; });
            current.type = type;
        }

        if (!fromQueue)
        {
            m_MouseOverGUI = 0;
            state.m_MouseOverGUI = 0;
            for (size_t i = m_LayoutEntries.size(); i-- > 0;)
                if (IsAlive(m_LayoutEntries[i]->instanceID))
                    CallBehaviour(*m_LayoutEntries[i]->behaviour, 1, display);
        }
        else
        {
            state.m_MouseOverGUI = m_MouseOverGUI;
            for (size_t i = 0; !used && i < m_LayoutEntries.size(); ++i)
                if (IsAlive(m_LayoutEntries[i]->instanceID))
                    used = CallBehaviour(*m_LayoutEntries[i]->behaviour, 1, display);
            // A press that no script used takes the keyboard focus away.
            if (type == InputEvent::kMouseDown && !used)
                state.m_KeyboardControl = 0;
            if (type == InputEvent::kMouseDown || type == InputEvent::kMouseUp)
                state.m_MouseOverGUI = used || state.m_MouseOverGUI != 0 ? 1 : 0;
        }

        // Tab moves the focus only if no script used the key. The lists were filled by the
        // key-down calls just made, and their depth order decides which behaviour comes next.
        if (tab != 0 && !used && !m_LayoutEntries.empty())
        {
            dynamic_array<ObjectGUIState*> lists(kMemTempAlloc);
            for (LayoutEntry* entry : m_LayoutEntries)
                if (ObjectGUIState* list = IsAlive(entry->instanceID) ? entry->behaviour->GetGUIState() : nullptr)
                    lists.push_back(list);
            const int32_t next = FindNextKeyboardControl(lists.data(), lists.size(), tab);
            state.m_KeyboardControl = next == -1 ? 0 : next;
        }
        m_MouseOverGUI = state.m_MouseOverGUI != 0 ? 1 : 0;
        if (m_MouseOverGUI != 0)
            InvokeScriptingSetMouseMoved();
    }
    // Only the type goes back to the caller, so the off-screen position of a locked cursor stays
    // in the state's copy.
    event.type = current.type;
    event.typeHigh = current.typeHigh;
    m_KeyboardControl[display] = state.m_KeyboardControl;
    PopGUIDisplay();
}

void GUIManager::SendQueuedEvents()
{
    GUIEventManager& queue = GetGUIEventManager();
    // Taken before any event is sent, since used events leave the queue and Repaint still needs
    // the last one.
    for (int32_t display = 0; display < kDisplayCount; ++display)
        if (const InputEvent* last = queue.FindLastForDisplay(display))
            m_LastEvent[display] = *last;
    dynamic_array<size_t> usedEvents(kMemTempAlloc);
    const size_t count = queue.GetCount();
    // The count is fixed at the start, so events queued by scripts meanwhile are not sent in this
    // call; the second test covers a queue that shrank.
    for (size_t j = 0; j < count && j < queue.GetCount(); ++j)
    {
        InputEvent copy = queue.GetEvent(j);
        if (copy.type == InputEvent::kMouseMove)
            continue;
        if (copy.type == InputEvent::kMouseDown || copy.type == InputEvent::kMouseUp || copy.type == InputEvent::kKeyDown)
        {
            const int32_t display = copy.displayIndex >= 0 && copy.displayIndex < kDisplayCount ? copy.displayIndex : 0;
            m_LastInteractionTime[display] = GetTimeManager().GetRealtimeSinceStartup();
        }
        DoGUIEvent(copy, true);
        if (copy.type == InputEvent::kUsed)
            usedEvents.push_back(j);
    }
    // Removing from the back keeps the smaller indices valid: with 1 and 3 used, 3 goes first and
    // 1 still names the same event.
    for (size_t i = usedEvents.size(); i-- > 0;)
        if (usedEvents[i] < queue.GetCount())
            queue.RemoveAt(usedEvents[i]);
}

void GUIManager::Repaint(int32_t display)
{
    if (display < 0 || display >= kDisplayCount)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetTextFieldInput(false);
    InputEvent event = m_LastEvent[display];
    event.type = InputEvent::kRepaint;
    event.displayIndex = display;
    DoGUIEvent(event, false);
}

GUIManager* GetGUIManagerPtr()
{
    return s_Manager;
}

void CreateGUIManager()
{
    if (s_Manager == nullptr)
        s_Manager = VZ_NEW(GUIManager, kMemDefault)();
}

void DestroyGUIManager()
{
    // The manager goes first because its destructor returns entries to the pool.
    VZ_DELETE(s_Manager, kMemDefault);
    s_Manager = nullptr;
    if (s_LayoutPool != nullptr)
    {
        VZ_DELETE(s_LayoutPool, kMemDefault);
        s_LayoutPool = nullptr;
    }
}

// The begin and end calls must stay paired on each path, the exception path included, or the clip
// state and the OnGUI depth would carry over into the next call.
bool CallGUIBehaviour(int32_t display, ObjectGUIState& objectState, int32_t layout, int32_t skinMode, ScriptingMethodPtr onGUI, InstanceID instanceID)
{
    GUIState& state = GetGUIStateForDisplay(display);
    if (state.GetGlobal().suspended)
        return false;
    MonoBehaviour* behaviour = dynamic_cast<MonoBehaviour*>(FindRegisteredObject(instanceID));
    ScriptingObjectPtr instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    InputEvent& event = state.GetEvent();
    state.GetClipState().BeginOnGUI(event);
    state.BeginOnGUI(objectState);
    InvokeScriptingBeginGUI(skinMode, instanceID, layout);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingInvocation call(instance, onGUI);
    // Logging is off here because the scripting side first decides whether the exception is
    // handled; only an unhandled one is logged below.
    call.m_LogException = false;
    call.m_LogContextInstanceID = instanceID;
    call.Invoke(&exception);
    if (exception != nullptr)
    {
        const bool handled = InvokeScriptingEndGUIFromException(reinterpret_cast<ScriptingObjectPtr>(exception));
        state.GetClipState().EndThroughException();
        state.EndOnGUI();
        if (!handled)
        {
            LogScriptingException(exception, instanceID, "", true);
            return false;
        }
    }
    else
    {
        InvokeScriptingEndGUI(layout);
        state.EndOnGUI();
        state.GetClipState().EndOnGUI(event);
    }
    // After a handled exception control arrives here too, so an event used before the throw still
    // counts as used.
    return state.GetEvent().type == InputEvent::kUsed;
}
