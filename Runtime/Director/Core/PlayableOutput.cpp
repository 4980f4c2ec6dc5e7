/*
 * Keeps an output's source, its handle, its queued notifications and their managed receivers. The
 * source is held as a versioned handle, so a playable that has gone is noticed at the next lookup.
 * A changed source only sets dirty marks, and FlushDirty later turns them into a call of
 * OnSourceChanged. Notifications gather until DeliverNotifications has offered them to the
 * receivers, and are then dropped. Destroy gives back the handle node and releases the managed
 * handles.
 */
#include "Runtime/Director/Core/PlayableOutput.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Director/Core/Playable.h"
#include "Runtime/Director/Core/PlayableGraph.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

PlayableOutput::PlayableOutput(PlayableGraph& graph, int32_t kind)
    : ListNode<PlayableOutput>(this)
    , m_Kind(kind)
    , m_Graph(&graph)
    , m_Notifications(kMemDirector)
    , m_Receivers(kMemDirector)
    , m_ReceiverMethods(kMemDirector)
{
}

ScriptingClassPtr PlayableOutput::GetScriptClass() const
{
    return GetCoreScriptingClasses().Class(kCore_PlayableOutput);
}

// The check goes by the playable's kind: kPlayableKindAny fits every output, any other kind must
// equal the output's own.
bool PlayableOutput::SetSourcePlayable(Playable* playable)
{
    HPlayable source = kNullPlayableHandle;
    if (playable != nullptr)
    {
        if (playable->m_Kind != kPlayableKindAny && playable->m_Kind != m_Kind)
            return false;
        source = playable->GetHandle();
    }
    // Setting the same source again, or null over null, marks neither the output nor the graph
    // dirty.
    if (source == m_Source)
        return true;
    m_Source = source;
    m_Dirty = true;
    m_Graph->MarkTopologyDirty();
    return true;
}

HPlayableOutput PlayableOutput::GetHandle()
{
    // The node is taken at the first request, and later calls return an equal handle until
    // Destroy.
    if (m_HandleNode == nullptr)
    {
        m_HandleNode = GetDirectorManager().AcquireOutputNode();
        m_HandleNode->m_Target = this;
    }
    return HPlayableOutput{m_HandleNode, m_HandleNode->m_Version};
}

Playable* PlayableOutput::GetSourcePlayable() const
{
    // A playable flagged as destroyed can still have a valid handle, so both are tested.
    Playable* source = m_Source.Get();
    return source != nullptr && !source->HasFlag(kPlayableDestroyed) ? source : nullptr;
}

void PlayableOutput::ClearStaleSource()
{
    // An output that already holds the null handle lands here too, and the base SetSourcePlayable
    // then changes nothing.
    if (GetSourcePlayable() == nullptr)
        SetSourcePlayable(nullptr);
}

void PlayableOutput::FlushDirty()
{
    if (!m_Dirty)
        return;
    // Several source changes between two flushes end in one call, which sees the last source.
    OnSourceChanged();
    m_Dirty = false;
}

void PlayableOutput::ClearNotifications()
{
    for (PlayableNotification& entry : m_Notifications)
    {
        entry.notification.Release();
        entry.context.Release();
    }
    m_Notifications.clear();
}

void PlayableOutput::Destroy()
{
    // Runs first, while the handle, the receivers and the queue are still there for the derived
    // class.
    OnDestroy();
    if (m_HandleNode != nullptr)
    {
        // Releasing moves the node's version on, say from 4 to 6, so handles still holding 4 stop
        // being valid.
        GetDirectorManager().ReleaseOutputNode(m_HandleNode);
        m_HandleNode = nullptr;
    }
    m_UserObject.Release();
    m_UserObject = ManagedGCHandle();
    ClearNotifications();
    for (ManagedGCHandle& receiver : m_Receivers)
        receiver.Release();
    m_Receivers.clear();
    m_ReceiverMethods.clear();
}

void PlayableOutput::PushNotification(const HPlayable& origin, ScriptingObjectPtr notification, ScriptingObjectPtr context)
{
    // The reference stays good because nothing else is added to the array before the entry is
    // filled.
    PlayableNotification& entry = m_Notifications.emplace_back();
    entry.origin = origin;
    entry.notification.AcquireStrong(notification);
    entry.context.AcquireStrong(context);
    m_Graph->m_GraphFlags |= kGraphNotificationsPending;
}

void PlayableOutput::AddReceiver(ScriptingObjectPtr receiver, ScriptingMethodPtr method)
{
    // The two arrays run in parallel: index i names a receiver and its method, so they must grow
    // and shrink together.
    m_Receivers.emplace_back().AcquireStrong(receiver);
    m_ReceiverMethods.push_back(method);
}

void PlayableOutput::RemoveReceiver(size_t index)
{
    m_Receivers[index].Release();
    m_Receivers.erase(m_Receivers.begin() + index);
    m_ReceiverMethods.erase(m_ReceiverMethods.begin() + index);
}

void PlayableOutput::DeliverNotifications()
{
    ScriptingClassPtr componentClass = GetCoreScriptingClasses().Class(kCore_Component);
    for (size_t i = 0; i < m_Receivers.size();)
    {
        ScriptingObjectPtr receiver = m_Receivers[i].HasTarget() ? m_Receivers[i].Resolve() : nullptr;
        if (receiver == nullptr)
        {
            RemoveReceiver(i);
            // The next receiver has moved into index i, so i must not advance.
            continue;
        }
        if (componentClass != nullptr && ScriptingClassIsSubclassOf(ScriptingObjectGetClass(receiver), componentClass))
        {
            Vuzad::Component* native = ScriptingObjectGetCachedPtr<Vuzad::Component>(receiver);
            // A component whose native side is gone is removed for good, while a disabled or
            // inactive one below stays registered and just misses this round.
            if (native == nullptr)
            {
                RemoveReceiver(i);
                continue;
            }
            GameObject* gameObject = native->GetGameObject();
            if (!native->GetEnabled() || gameObject == nullptr || !gameObject->IsActive())
            {
                ++i;
                continue;
            }
        }
        // A receiver's method may lead back into this function, and the nested call then invokes
        // nobody.
        if (m_Delivering)
        {
            ++i;
            continue;
        }
        m_Delivering = true;
        // The size is read anew each turn, so a notification pushed by this receiver reaches it
        // and the later ones, but not those already passed.
        for (size_t n = 0; n < m_Notifications.size(); ++n)
        {
            // Copied, because a push from the receiver may move the array's storage during the
            // call.
            HPlayable origin = m_Notifications[n].origin;
            ScriptingInvocation invocation(receiver, m_ReceiverMethods[i]);
            invocation.AddStruct(&origin);
            invocation.AddObject(m_Notifications[n].notification.Resolve());
            invocation.AddObject(m_Notifications[n].context.Resolve());
            ScriptingExceptionPtr exception = nullptr;
            invocation.Invoke(&exception);
        }
        m_Delivering = false;
        ++i;
    }
    ClearNotifications();
}
