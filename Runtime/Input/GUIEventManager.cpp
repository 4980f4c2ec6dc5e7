/*
 * Keeps the shared queue of input events and the default cursor record. Events enter at the back
 * through QueueEvent, which drops the types IsQueuedType refuses, and leave from the front through
 * PopEvent or in bulk through Clear.
 */
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<GUIEventManager> s_GUIEventManager(kMemInput, 16, "Managers", "GUIEventManager");
DefaultCursorState s_Cursor;
}

bool GUIEventManager::IsQueuedType(int32_t type)
{
    switch (type)
    {
        case 9:
        case 10:
        case 11:
        case 15:
        case 16:
        case 20:
        case 21: return false;
        default: return true;
    }
}

void GUIEventManager::QueueEvent(const InputEvent& event)
{
    if (IsQueuedType(event.type))
        m_Events.push_back(event);
}

bool GUIEventManager::PopEvent(InputEvent& out)
{
    if (m_Events.empty())
        return false;
    out = m_Events.front();
    m_Events.pop_front();
    return true;
}

void GUIEventManager::RemoveAt(size_t index)
{
    // An index past the end is ignored, so a caller may pass a stale one.
    if (index < m_Events.size())
        m_Events.erase(m_Events.begin() + static_cast<std::ptrdiff_t>(index));
}

const InputEvent* GUIEventManager::FindLastForDisplay(int32_t display) const
{
    // Searches from the newest end. The result points into the queue, so it must not be used after
    // that event is removed.
    for (auto event = m_Events.rbegin(); event != m_Events.rend(); ++event)
        if (event->displayIndex == display)
            return &*event;
    return nullptr;
}

void GUIEventManager::Clear()
{
    m_Events.clear();
}

GUIEventManager& GetGUIEventManager()
{
    return *s_GUIEventManager;
}

void GUIClearEventsStep()
{
    // GetIfCreated keeps this step from creating the queue merely to empty it.
    if (GUIEventManager* events = s_GUIEventManager.GetIfCreated())
        events->Clear();
}

void SetDefaultCursor(InstanceID texture, const Vector2f& hotSpot)
{
    s_Cursor.defaultTexture = s_Cursor.currentTexture = texture;
    s_Cursor.defaultHotSpot = s_Cursor.currentHotSpot = hotSpot;
    s_Cursor.changed = true;
}

const DefaultCursorState& GetDefaultCursorState()
{
    return s_Cursor;
}
