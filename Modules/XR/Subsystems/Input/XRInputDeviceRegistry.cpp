/*
 * Connects the subsystems that own XR devices with the listeners that react to them. A device id
 * holds its subsystem's index in the high 32 bits, so lookups and commands go straight to one
 * slot. The list of connected ids decides whether a connect or disconnect is passed on, and it is
 * replayed to listeners that arrive later. Of the two listeners here, one keeps copies of
 * definitions after devices go, and the other queues connection events and sends them to scripts
 * on the frame update. The process's registry must exist before its listeners, because their
 * constructors register with it.
 */
#include "Modules/XR/Subsystems/Input/XRInputDeviceRegistry.h"

#include <algorithm>
#include "Modules/XR/XRFrameCallbacks.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/ModuleScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The process's registry registers its updates with the hub.
struct ProcessRegistry : XRInputDeviceRegistry
{
    // A registry made without a hub updates only when UpdateInput is called directly.
    ProcessRegistry()
        : XRInputDeviceRegistry(&GetXRFrameCallbacks())
    {
    }
};

RuntimeStatic<ProcessRegistry> s_Registry(kMemVR, 16, "XR", "XRInputDeviceRegistry", true, -1);
RuntimeStatic<XRDisconnectedDeviceInfo> s_DisconnectedDeviceInfo(kMemVR, 16, "XR", "XRDisconnectedDeviceInfo", true, 0);
RuntimeStatic<XRInputDevices> s_InputDevices(kMemVR, 16, "XR", "XRInputDevices", true, 0);

template<typename T>
bool Contains(const dynamic_array<T>& array, const T& value)
{
    return std::find(array.begin(), array.end(), value) != array.end();
}

// Removes the first match and does nothing if there is none. One match is enough, since both lists
// that use it are filled only after a Contains check.
template<typename T>
void EraseValue(dynamic_array<T>& array, const T& value)
{
    T* found = std::find(array.begin(), array.end(), value);
    if (found != array.end())
        array.erase(found);
}
}

XRInputDevice::XRInputDevice()
    : featureOffsets(kMemVR)
    , state(kMemVR)
{
}

IXRInputSubsystemListener::IXRInputSubsystemListener(XRInputDeviceRegistry* registry)
    : m_Registry(registry != nullptr ? registry : &GetXRInputDeviceRegistry())
{
    // Only registers. The derived object isn't built yet at this point, so its overrides can't be
    // reached from here; that is why the replay is a separate call made by the derived
    // constructor.
    m_Registry->AddListener(this);
}

IXRInputSubsystemListener::~IXRInputSubsystemListener()
{
    // The registry holds a plain pointer to the listener, so the entry has to go with the object,
    // and the registry has to outlive its listeners.
    m_Registry->RemoveListener(this);
}

// Calls this listener only; the others have already heard of these devices. Ids that no longer
// lead to a device, for example because their subsystem was removed, are skipped.
void IXRInputSubsystemListener::ReplayConnectedDevices()
{
    const dynamic_array<uint64_t>& connected = m_Registry->GetConnectedDeviceIds();
    for (size_t i = 0; i < connected.size(); ++i)
        if (XRInputDevice* device = m_Registry->GetDevice(connected[i]))
            OnDeviceConnected(device);
}

XRInputDeviceRegistry::XRInputDeviceRegistry(XRFrameCallbacks* hub)
    : m_Hub(hub)
    , m_Subsystems(kMemVR)
    , m_Connected(kMemVR)
    , m_Listeners(kMemVR)
    , m_Enabled(1)
{
    if (m_Hub == nullptr)
        return;
    // The function and the registry pointer together identify an entry, so the destructor can take
    // out exactly what was added here.
    if (!m_Hub->onXRUpdate.IsRegistered(&UpdateFrame, this))
        m_Hub->onXRUpdate.Register(nullptr, &UpdateFrame, this);
    if (!m_Hub->onFrameStarted.IsRegistered(&UpdateBeforeRender, this))
        m_Hub->onFrameStarted.Register(nullptr, &UpdateBeforeRender, this);
}

XRInputDeviceRegistry::~XRInputDeviceRegistry()
{
    if (m_Hub == nullptr)
        return;
    m_Hub->onXRUpdate.Unregister(&UpdateFrame, this);
    m_Hub->onFrameStarted.Unregister(&UpdateBeforeRender, this);
}

uint32_t XRInputDeviceRegistry::AddSubsystem(IXRInputSubsystem* subsystem)
{
    m_Subsystems.push_back(subsystem);
    return static_cast<uint32_t>(m_Subsystems.size() - 1);
}

void XRInputDeviceRegistry::RemoveSubsystem(IXRInputSubsystem* subsystem)
{
    // The slot is emptied, not erased: erasing slot 0 would move slot 1 down, and an id such as
    // 0x100000002 would then miss its subsystem. Connected ids are left alone, and GetDevice
    // returns null for them from now on.
    for (IXRInputSubsystem*& entry : m_Subsystems)
        if (entry == subsystem)
            entry = nullptr;
}

void XRInputDeviceRegistry::ConnectDevice(XRInputDevice* device)
{
    const uint64_t id = device->definition.deviceId;
    if (Contains(m_Connected, id))
        return;
    // Listed before the listeners are told, so a listener that connects the same id again from its
    // callback stops at the check above.
    m_Connected.push_back(id);
    // A listener may add or remove listeners; the list is read again each time.
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnDeviceConnected(device);
}

void XRInputDeviceRegistry::DisconnectDevice(XRInputDevice* device)
{
    const uint64_t id = device->definition.deviceId;
    if (!Contains(m_Connected, id))
        return;
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnDeviceDisconnected(device);
    // Searched for again by value, because a listener may have changed the list during the calls
    // above.
    EraseValue(m_Connected, id);
}

void XRInputDeviceRegistry::AddListener(IXRInputSubsystemListener* listener)
{
    // A listener listed twice would hear everything twice, and RemoveListener would take out only
    // one of the entries.
    if (!Contains(m_Listeners, listener))
        m_Listeners.push_back(listener);
}

void XRInputDeviceRegistry::RemoveListener(IXRInputSubsystemListener* listener)
{
    EraseValue(m_Listeners, listener);
}

XRInputDevice* XRInputDeviceRegistry::GetDevice(uint64_t deviceId) const
{
    // For 0x100000002 the index is 1, and the subsystem still gets the whole id. The comparison is
    // made in 64 bits, so a high half beyond the list is caught and not cut down to a valid index.
    const uint64_t index = deviceId >> 32;
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return nullptr;
    return m_Subsystems[index]->FindDevice(deviceId);
}

int32_t XRInputDeviceRegistry::SendDeviceCommand(uint32_t command, uint64_t deviceId, void* buffer, uint32_t size) const
{
    const uint64_t index = deviceId >> 32;
    // 1 is not 0, so under the interface's rule the command counts as not handled.
    if (index >= m_Subsystems.size() || m_Subsystems[index] == nullptr)
        return 1;
    return m_Subsystems[index]->HandleDeviceCommand(command, deviceId, buffer, size);
}

void XRInputDeviceRegistry::UpdateInput(uint32_t updateKind)
{
    // Subsystems go first so that a device connected inside UpdateDevices has its event queued
    // before the listeners' turn, and a frame update can send it to scripts in the same pass.
    for (size_t i = 0; i < m_Subsystems.size(); ++i)
        if (m_Subsystems[i] != nullptr)
            m_Subsystems[i]->UpdateDevices(updateKind);
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnInputUpdate(updateKind);
}

void XRInputDeviceRegistry::ResetListeners()
{
    for (size_t i = 0; i < m_Listeners.size(); ++i)
        m_Listeners[i]->OnInputReset();
}

// The hub calls a plain function with a user pointer; the pointer is the registry passed at
// registration.
void XRInputDeviceRegistry::UpdateFrame(void* registry)
{
    static_cast<XRInputDeviceRegistry*>(registry)->UpdateInput(kXRInputUpdateFrame);
}

void XRInputDeviceRegistry::UpdateBeforeRender(void* registry)
{
    static_cast<XRInputDeviceRegistry*>(registry)->UpdateInput(kXRInputUpdateBeforeRender);
}

XRInputDeviceRegistry& GetXRInputDeviceRegistry()
{
    return *s_Registry.Get();
}

XRInputDeviceRegistry* GetXRInputDeviceRegistryIfCreated()
{
    return s_Registry.GetIfCreated();
}

// ---- Snapshots of disconnected devices --------------------------------------------------------

XRDisconnectedDeviceInfo::XRDisconnectedDeviceInfo(XRInputDeviceRegistry* registry)
    : IXRInputSubsystemListener(registry)
    , m_Definitions(kMemDynamicArray)
{
    // Runs once m_Definitions is built. Replayed connects only remove snapshots, so the list is
    // still empty afterwards.
    ReplayConnectedDevices();
}

void XRDisconnectedDeviceInfo::RemoveDefinition(uint64_t deviceId)
{
    for (size_t i = 0; i < m_Definitions.size(); ++i)
    {
        if (m_Definitions[i].deviceId == deviceId)
        {
            m_Definitions.erase(m_Definitions.begin() + i);
            return;
        }
    }
}

void XRDisconnectedDeviceInfo::OnDeviceConnected(XRInputDevice* device)
{
    if (device != nullptr)
        RemoveDefinition(device->definition.deviceId);
}

void XRDisconnectedDeviceInfo::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device == nullptr)
        return;
    // An older snapshot of the same id goes first, which keeps one per id, and the newest is last.
    // A copy is stored because the device belongs to its subsystem.
    RemoveDefinition(device->definition.deviceId);
    m_Definitions.push_back(SnapshotDefinition(*device));
}

// ---- Connection events for scripts ------------------------------------------------------------

bool XRInputDevices::s_ResolveAgain = false;

XRInputDevices::XRInputDevices(XRInputDeviceRegistry* registry)
    : IXRInputSubsystemListener(registry)
    , m_Pending(kMemVR)
    , m_Delivering(kMemVR)
{
    if (!GetScriptingClassesCleanups().IsRegistered(&ResolveAgain))
        GetScriptingClassesCleanups().Register(&ResolveAgain);
    // Queues one connect event per device already present, so scripts hear of those too.
    ReplayConnectedDevices();
}

XRInputDevices::~XRInputDevices()
{
    GetScriptingClassesCleanups().Unregister(&ResolveAgain);
}

void XRInputDevices::ResolveAgain()
{
    // Sets only a flag. The lookup runs in OnInputUpdate, on a frame update that has events and
    // finds a scripting manager.
    s_ResolveAgain = true;
}

void XRInputDevices::OnDeviceConnected(XRInputDevice* device)
{
    if (device != nullptr)
        m_Pending.push_back({1, device->definition.deviceId});
}

void XRInputDevices::OnDeviceDisconnected(XRInputDevice* device)
{
    if (device != nullptr)
        m_Pending.push_back({0, device->definition.deviceId});
}

void XRInputDevices::OnInputUpdate(uint32_t updateKind)
{
    if (updateKind != kXRInputUpdateFrame || m_Pending.empty())
        return;
    // An event raised by a script during the loop below lands in m_Pending and goes out at the
    // next frame update, without disturbing the list being walked.
    m_Delivering.swap(m_Pending);
    m_Pending.clear();
    // While the class isn't found, m_Class stays null and each frame update with events tries
    // again.
    if ((s_ResolveAgain || m_Class == nullptr) && GetScriptingManager() != nullptr)
    {
        m_Class = GetXRScriptingClasses().Class(kXR_InputDevices);
        m_Method = m_Class != nullptr ? ScriptingClassFindMethod(m_Class, "InvokeConnectionEvent", 2) : nullptr;
        s_ResolveAgain = false;
    }
    if (m_Method != nullptr)
    {
        for (const ConnectionEvent& event : m_Delivering)
        {
            ScriptingInvocation invocation(m_Method);
            // Arguments go in parameter order, id first. The cast keeps the bits: 0x100000002
            // arrives as 4294967298.
            invocation.AddInt64(static_cast<int64_t>(event.deviceId));
            invocation.AddBoolean(event.connected != 0);
            // A script's exception is logged by the invocation; the next event still goes.
            invocation.m_LogContextInstanceID = 0;
            invocation.Invoke(nullptr);
        }
    }
    m_Delivering.clear();
}

XRInputDevices* GetXRInputDevicesIfCreated()
{
    return s_InputDevices.GetIfCreated();
}

XRDisconnectedDeviceInfo* GetXRDisconnectedDeviceInfoIfCreated()
{
    return s_DisconnectedDeviceInfo.GetIfCreated();
}
