/*
 * Turns device connections and tracked flags into node events and hands them to a script method.
 * Connecting and disconnecting add or remove entries in m_Nodes and only queue events;
 * OnInputUpdate compares the tracked flags, queues the changes and delivers the whole queue in
 * order. Nothing is delivered while the tracking gate is closed, so earlier events wait for the
 * first update after a scene load opens it. The static callbacks have no instance and reach the
 * object through the file's two flags.
 */
#include "Modules/XR/Subsystems/Input/XRInputTracking.h"

#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
RuntimeStatic<XRInputTracking> s_InputTracking(kMemVR, 16, "XR", "XRInputTracking", true, 0);

// Set when the scripting classes are cleaned up, and cleared only once OnInputUpdate has looked
// the class and method up again.
bool s_ResolveAgain = false;
// Starts closed; a loaded scene or SetTrackingGate opens it. It is shared by all instances.
uint8_t s_TrackingGate = 0;

const char* const kNodeNames[] = {"Left Eye", "Right Eye", "Center Eye", "Head"};

// The six pose usages of a row: position, rotation, velocity, angular velocity, acceleration,
// angular acceleration.
struct PoseUsages
{
    InputFeatureUsage usages[6];
};

// Links a device role to one set of pose usages and the node number it yields. usages points into
// the table that holds the row.
struct NodeUsageRow
{
    int32_t role;
    const PoseUsages* usages;
    int32_t node;
};

// The usage names and their hashes, made once.
struct NodeUsageTable
{
    NodeUsageTable()
        : leftEye{{InputFeatureUsage("LeftEyePosition"),
                   InputFeatureUsage("LeftEyeRotation"),
                   InputFeatureUsage("LeftEyeVelocity"),
                   InputFeatureUsage("LeftEyeAngularVelocity"),
                   InputFeatureUsage("LeftEyeAcceleration"),
                   InputFeatureUsage("LeftEyeAngularAcceleration")}}
        , rightEye{{InputFeatureUsage("RightEyePosition"),
                    InputFeatureUsage("RightEyeRotation"),
                    InputFeatureUsage("RightEyeVelocity"),
                    InputFeatureUsage("RightEyeAngularVelocity"),
                    InputFeatureUsage("RightEyeAcceleration"),
                    InputFeatureUsage("RightEyeAngularAcceleration")}}
        , centerEye{{InputFeatureUsage("CenterEyePosition"),
                     InputFeatureUsage("CenterEyeRotation"),
                     InputFeatureUsage("CenterEyeVelocity"),
                     InputFeatureUsage("CenterEyeAngularVelocity"),
                     InputFeatureUsage("CenterEyeAcceleration"),
                     InputFeatureUsage("CenterEyeAngularAcceleration")}}
        , camera{{InputFeatureUsage("CameraPosition"),
                  InputFeatureUsage("CameraRotation"),
                  InputFeatureUsage("CameraVelocity"),
                  InputFeatureUsage("CameraAngularVelocity"),
                  InputFeatureUsage("CameraAcceleration"),
                  InputFeatureUsage("CameraAngularAcceleration")}}
        , device{{InputFeatureUsage("DevicePosition"),
                  InputFeatureUsage("DeviceRotation"),
                  InputFeatureUsage("DeviceVelocity"),
                  InputFeatureUsage("DeviceAngularVelocity"),
                  InputFeatureUsage("DeviceAcceleration"),
                  InputFeatureUsage("DeviceAngularAcceleration")}}
        , trackingState("TrackingState")
        , isTracked("IsTracked")
        , rows{{1, &leftEye, 0},
               {1, &rightEye, 1},
               {1, &centerEye, 2},
               {1, &camera, 2},
               {1, &device, 3},
               {2, &device, 4},
               {3, &device, 5},
               {4, &device, 6},
               {5, &device, 7},
               {6, &device, 8}}
    {
    }

    PoseUsages leftEye, rightEye, centerEye, camera, device;
    InputFeatureUsage trackingState;
    InputFeatureUsage isTracked;
    // The rows hold addresses of this object's own members, so a copied table would still point
    // into the first one. GetNodeUsageTable therefore hands out a reference to its single static
    // table.
    NodeUsageRow rows[10];
};

const NodeUsageTable& GetNodeUsageTable()
{
    static const NodeUsageTable table;
    return table;
}

void OnSceneLoaded(VuzadScene*, const LoadSceneParameters&, int32_t)
{
    s_TrackingGate = 1;
}
}

TrackedNode::TrackedNode()
    : name(kMemVR)
    , node(0)
    , deviceId(0)
    , device(nullptr)
    , positionIndex(kInvalidFeatureIndex)
    , rotationIndex(kInvalidFeatureIndex)
    , velocityIndex(kInvalidFeatureIndex)
    , angularVelocityIndex(kInvalidFeatureIndex)
    , accelerationIndex(kInvalidFeatureIndex)
    , angularAccelerationIndex(kInvalidFeatureIndex)
    , trackingStateIndex(kInvalidFeatureIndex)
    , isTrackedIndex(kInvalidFeatureIndex)
    , tracked(false)
{
}

XRInputTracking::XRInputTracking(XRInputDeviceRegistry* registry)
    : IXRInputSubsystemListener(registry)
    , m_Nodes(kMemDynamicArray)
    , m_Pending(kMemVR)
    , m_Delivering(kMemVR)
{
    // The table is built before the replay, whose devices are matched against it.
    GetNodeUsageTable();
    // The callback is a static function, the same for every instance, so the check keeps it from
    // being registered twice.
    if (!GetScriptingClassesCleanups().IsRegistered(&ResolveAgain))
        GetScriptingClassesCleanups().Register(&ResolveAgain);
    if (!GlobalCallbacks::sceneLoaded.IsRegistered(&OnSceneLoaded))
        GlobalCallbacks::sceneLoaded.Register(&OnSceneLoaded);
    ReplayConnectedDevices();
}

XRInputTracking::~XRInputTracking()
{
    GetScriptingClassesCleanups().Unregister(&ResolveAgain);
    GlobalCallbacks::sceneLoaded.Unregister(&OnSceneLoaded);
}

bool XRInputTracking::IsTrackingGateOpen()
{
    return s_TrackingGate == 1;
}

void XRInputTracking::SetTrackingGate(bool open)
{
    s_TrackingGate = open ? 1 : 0;
}

void XRInputTracking::ResolveAgain()
{
    s_ResolveAgain = true;
}

void XRInputTracking::OnDeviceConnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    const NodeUsageTable& table = GetNodeUsageTable();
    // One device can yield several nodes: role 1 matches five rows, roles 2 to 6 one each. The
    // center eye and camera rows both give node 2.
    for (const NodeUsageRow& row : table.rows)
    {
        if (row.role != device->definition.role)
            continue;
        const InputFeatureUsage* usages = row.usages->usages;
        // Rotation decides whether the node exists; a device with "LeftEyePosition" but no
        // "LeftEyeRotation" gets no left eye node. The other features are optional and keep the
        // invalid index when not found.
        const uint32_t rotation = FindFeatureByUsage(*device, usages[1]);
        if (rotation == kInvalidFeatureIndex)
            continue;
        TrackedNode& node = m_Nodes.emplace_back();
        // Nodes 0 to 3 can come from the same device, so they get a suffix, such as "Visor - Left
        // Eye". The bound matches the four entries of kNodeNames.
        if (row.node < 4)
            node.name = FormatToString("%s - %s", device->definition.name.c_str(), kNodeNames[row.node]);
        else
            node.name = device->definition.name;
        node.node = row.node;
        node.deviceId = device->definition.deviceId;
        node.device = device;
        node.rotationIndex = rotation;
        node.positionIndex = FindFeatureByUsage(*device, usages[0]);
        node.velocityIndex = FindFeatureByUsage(*device, usages[2]);
        node.angularVelocityIndex = FindFeatureByUsage(*device, usages[3]);
        node.accelerationIndex = FindFeatureByUsage(*device, usages[4]);
        node.angularAccelerationIndex = FindFeatureByUsage(*device, usages[5]);
        node.trackingStateIndex = FindFeatureByUsage(*device, table.trackingState);
        node.isTrackedIndex = FindFeatureByUsage(*device, table.isTracked);
        // Starting untracked makes the first open update report an acquired event for a node that
        // is tracked by then, after the added event queued here.
        node.tracked = false;
        m_Pending.push_back({kXRNodeAdded, row.node, node.deviceId, false});
    }
}

void XRInputTracking::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    const uint64_t id = device->definition.deviceId;
    for (size_t i = 0; i < m_Nodes.size();)
    {
        const TrackedNode& node = m_Nodes[i];
        if (node.deviceId != id)
        {
            ++i;
            continue;
        }
        // A node that was tracked reports the loss before its removal. Events carry the id and
        // node number, not the device pointer, so they can be delivered after the device is gone.
        if (node.tracked)
            m_Pending.push_back({kXRTrackingLost, node.node, id, true});
        m_Pending.push_back({kXRNodeRemoved, node.node, id, node.tracked});
        // Erasing moves the next node into slot i, so i is not advanced. The node reference must
        // not be used after this.
        m_Nodes.erase(m_Nodes.begin() + i);
    }
}

void XRInputTracking::OnInputUpdate(uint32_t)
{
    if (s_TrackingGate != 1)
        return;
    for (TrackedNode& node : m_Nodes)
    {
        // A node without an "IsTracked" feature counts as tracked. With one, a failed read counts
        // the same as false.
        bool tracked = true;
        if (node.isTrackedIndex != kInvalidFeatureIndex)
        {
            bool value = false;
            tracked = TryGetFeatureBinary(*node.device, node.isTrackedIndex, value) != 0 && value;
        }
        // Only a change makes an event, so a node that stays tracked is reported once.
        if (tracked != node.tracked)
        {
            m_Pending.push_back({tracked ? kXRTrackingAcquired : kXRTrackingLost, node.node, node.deviceId, tracked});
            node.tracked = tracked;
        }
    }
    // Counts every update that passes the gate, with or without events.
    ++m_UpdateCount;
    if (m_Pending.empty())
        return;
    // The batch is moved aside before any script runs. If a script causes a device to connect or
    // disconnect, the new events go to m_Pending and wait for the next update, leaving the array
    // being walked unchanged.
    m_Delivering.swap(m_Pending);
    m_Pending.clear();
    // The lookup is put off until there are events and a scripting manager. A class that was not
    // found is tried again with each batch; a missing method on a found class is tried again only
    // after the next cleanup.
    if ((s_ResolveAgain || m_Class == nullptr) && GetScriptingManager() != nullptr)
    {
        const XRScriptingClasses& classes = GetXRScriptingClasses();
        m_Class = classes.Class(kXR_InputTracking);
        m_Method = m_Class != nullptr ? ScriptingClassFindMethod(m_Class, "InvokeTrackingEvent", 4) : nullptr;
        s_ResolveAgain = false;
    }
    // If there is no method, the batch is discarded by the clear at the end, not kept for later.
    if (m_Method != nullptr)
    {
        for (const TrackingEvent& event : m_Delivering)
        {
            // A script's exception is logged by the invocation; the next event still goes.
            ScriptingInvocation invocation(m_Method);
            // The order must follow the script method's four parameters: event type, node, device
            // id, tracked.
            invocation.AddEnum(event.type);
            invocation.AddEnum(event.node);
            invocation.AddInt64(static_cast<int64_t>(event.deviceId));
            invocation.AddBoolean(event.tracked);
            invocation.m_LogContextInstanceID = 0;
            invocation.Invoke(nullptr);
        }
    }
    m_Delivering.clear();
}

XRInputTracking* GetXRInputTrackingIfCreated()
{
    return s_InputTracking.GetIfCreated();
}
