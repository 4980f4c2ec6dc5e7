#pragma once
// Tracked nodes of connected XR devices (eyes, head, hands, controllers, trackers) and the events
// scripts get when a node is added or removed, or gains or loses tracking, through the managed
// InputTracking.InvokeTrackingEvent. A device's nodes follow from its role and from the rotation
// usages its features carry. Events wait until the first scene has loaded. Main thread only.
#include <cstdint>
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"

enum XRTrackingEventType : int32_t
{
    kXRNodeAdded = 0,
    kXRNodeRemoved = 1,
    kXRTrackingAcquired = 2,
    kXRTrackingLost = 3,
};

struct TrackedNode
{
    TrackedNode();

    core::string name;
    int32_t node;
    uint64_t deviceId;
    XRInputDevice* device;
    uint32_t positionIndex;
    uint32_t rotationIndex;
    uint32_t velocityIndex;
    uint32_t angularVelocityIndex;
    uint32_t accelerationIndex;
    uint32_t angularAccelerationIndex;
    uint32_t trackingStateIndex;
    uint32_t isTrackedIndex;
    bool tracked;
};

struct TrackingEvent
{
    int32_t type;
    int32_t node;
    uint64_t deviceId;
    bool tracked;
};

class XRInputTracking : public IXRInputSubsystemListener
{
public:
    explicit XRInputTracking(XRInputDeviceRegistry* registry = nullptr);
    ~XRInputTracking() override;

    void OnInputReset() override {}
    void OnDeviceConnected(XRInputDevice* device) override;
    void OnDeviceDisconnected(XRInputDevice* device) override;
    void OnInputUpdate(uint32_t updateKind) override;

    const dynamic_array<TrackedNode>& GetNodes() const { return m_Nodes; }
    const dynamic_array<TrackingEvent>& GetPendingEvents() const { return m_Pending; }
    int32_t GetUpdateCount() const { return m_UpdateCount; }

    // The gate events pass once the first scene has loaded; nothing closes it again.
    static bool IsTrackingGateOpen();
    static void SetTrackingGate(bool open);

private:
    static void ResolveAgain();

    ScriptingClassPtr m_Class = nullptr;
    ScriptingMethodPtr m_Method = nullptr;
    dynamic_array<TrackedNode> m_Nodes;
    dynamic_array<TrackingEvent> m_Pending;
    dynamic_array<TrackingEvent> m_Delivering;
    int32_t m_UpdateCount = 0;
};

// The process's listener, created at start-up.
XRInputTracking* GetXRInputTrackingIfCreated();
