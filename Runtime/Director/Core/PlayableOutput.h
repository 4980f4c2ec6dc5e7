#pragma once
// A playable output: the end of a graph where the evaluated result leaves it. It names the source
// playable whose subgraph it consumes, tells the director which processing callbacks to run for it
// in which stage, and may hold notifications for managed receivers, delivered after evaluations.
#include <cstdint>
#include "Runtime/BaseClasses/ListNode.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Director/Core/DirectorManager.h"
#include "Runtime/Director/Core/PlayableHandles.h"
#include "Runtime/Utilities/dynamic_array.h"

class Playable;
class PlayableGraph;
struct PlayableFrameData;

struct PlayableNotification
{
    HPlayable origin = kNullPlayableHandle;
    ManagedGCHandle notification;
    ManagedGCHandle context;
};

// One processing callback of an output and the director stage (0..6) it runs in.
struct PlayableOutputCallback
{
    PlayableOutputProcessFunction callback;
    int32_t stage;
};

class PlayableOutput : public ListNode<PlayableOutput>
{
public:
    PlayableOutput(PlayableGraph& graph, int32_t kind);
    PlayableOutput(const PlayableOutput&) = delete;
    PlayableOutput& operator=(const PlayableOutput&) = delete;

    virtual ScriptingClassPtr GetScriptClass() const;
    virtual bool IsScriptClass(ScriptingClassPtr klass) const { return klass == GetScriptClass(); }
    virtual void GetProcessCallbacks(dynamic_array<PlayableOutputCallback>& callbacks) const = 0;
    // False, with nothing changed, for a playable of another kind.
    virtual bool SetSourcePlayable(Playable* playable);
    // An object is going away: nothing in the base (an output that targets it lets go of it).
    virtual void ReleaseTarget(Object* object) {}
    // Stores the 32-bit reference value and does nothing else in the base.
    virtual void SetReferenceValue(int32_t value) { m_ReferenceValue = value; }
    virtual void SetSourcePort(int32_t port) { m_SourcePort = port; }
    virtual void OnSourceChanged() = 0;
    virtual void OnDestroy() {}
    virtual void OnPrepareFrame(const PlayableFrameData& frameData) {}

    HPlayableOutput GetHandle();
    // The source while its handle is valid and it is not destroyed; the second form only asks for
    // a valid handle.
    Playable* GetSourcePlayable() const;
    Playable* GetSourcePlayableAny() const { return m_Source.Get(); }
    void ClearStaleSource();
    float GetWeight() const { return m_OutputWeight; }
    void FlushDirty();
    // The output's last step before its graph unlinks and frees it.
    void Destroy();

    // Queues a notification (the two objects held by strong handles) and adds a receiver with its
    // notification method.
    void PushNotification(const HPlayable& origin, ScriptingObjectPtr notification, ScriptingObjectPtr context);
    void AddReceiver(ScriptingObjectPtr receiver, ScriptingMethodPtr method);
    void DeliverNotifications();
    size_t GetReceiverCount() const { return m_Receivers.size(); }
    size_t GetNotificationCount() const { return m_Notifications.size(); }

    int32_t m_Kind;
    HandleNode* m_HandleNode = nullptr;
    PlayableGraph* m_Graph;
    HPlayable m_Source = kNullPlayableHandle;
    float m_OutputWeight = 1.0f;
    int32_t m_SourcePort = 0;
    int32_t m_ReferenceValue = 0;
    ManagedGCHandle m_UserObject;
    bool m_Dirty = false;
    bool m_Delivering = false;
    dynamic_array<PlayableNotification> m_Notifications;
    dynamic_array<ManagedGCHandle> m_Receivers;
    dynamic_array<ScriptingMethodPtr> m_ReceiverMethods;

    virtual ~PlayableOutput() = default;

private:
    void RemoveReceiver(size_t index);
    void ClearNotifications();
};
