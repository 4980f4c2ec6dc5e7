#include "Modules/XR/XRSubsystemManager.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/Scripting/ModuleScriptingInvokers.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRSubsystemManager> s_Manager(kMemVR, 16, "XR", "XRSubsystemManager", true, 0);

// The empty device stand-in cameras' XR queries would reach; it does nothing.
struct IVRDeviceShim
{
};
RuntimeStatic<IVRDeviceShim> s_DeviceShim(kMemVR, 16, "XR", "IVRDeviceShim", true, 0);
}

XRLibrary::~XRLibrary()
{
    handle = nullptr;
    entryPoints = nullptr;
}

XRPluginRecord::XRPluginRecord()
    : name(kMemVR)
    , identifier(kMemVR)
    , libraryName(kMemVR)
    , version(kMemVR)
    , settings(kMemVR)
{
}

XRSubsystemManager::XRSubsystemManager()
    : plugins(kMemVR)
    , ownedObjects(kMemVR)
    , providers(kMemVR)
    , descriptors(kMemVR)
    , descriptorsToClear(kMemVR)
    , instances(kMemVR)
    , lastEntries(kMemVR)
{
}

XRSubsystemManager::~XRSubsystemManager()
{
    if (GetScriptingManager() != nullptr)
        InvokeScriptingClearManagedInstances();
    for (IXRSubsystemInstance* instance : instances)
        instance->Stop();
    for (IXRSubsystemInstance* instance : instances)
    {
        instance->ClearRunningRecord();
        VZ_DELETE(instance, kMemVR);
    }
    instances.clear();
    state = 0;
    for (IXRSubsystemDescriptor* descriptor : descriptors)
        descriptor->Shutdown();
    for (XRPluginRecord* plugin : plugins)
        VZ_DELETE(plugin, kMemVR);
    plugins.clear();
    for (IXROwnedObject* provider : providers)
        VZ_DELETE(provider, kMemVR);
    providers.clear();
    descriptors.clear();
    descriptorsToClear.clear();
    if (GetScriptingManager() != nullptr)
        InvokeScriptingClearManagedDescriptors();
    for (IXROwnedObject* object : ownedObjects)
        VZ_DELETE(object, kMemVR);
    ownedObjects.clear();
}

XRSubsystemManager& GetXRSubsystemManager()
{
    return *s_Manager.Get();
}
