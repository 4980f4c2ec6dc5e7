#pragma once
// The shell of the XR subsystem manager: the plug-in records, providers, descriptors and
// subsystem instances that a subsystem manifest would bring. This program reads no manifest, so
// the arrays stay empty; what is fixed is the order in which the manager's destruction tears them
// down and tells the managed side (only while the managed runtime is up).
#include <cstdint>
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Utilities/dynamic_array.h"

// A plug-in library's handle and entry-point table; destroying it clears both and leaves the
// library loaded.
class XRLibrary
{
public:
    XRLibrary() = default;
    ~XRLibrary();
    XRLibrary(const XRLibrary&) = delete;
    XRLibrary& operator=(const XRLibrary&) = delete;

    void* handle = nullptr;
    void* entryPoints = nullptr;
};

struct XRPluginRecord
{
    XRPluginRecord();

    core::string name;
    core::string identifier;
    core::string libraryName;
    core::string version;
    struct Setting
    {
        core::string key;
        core::string value;
    };
    dynamic_array<Setting> settings;
    XRLibrary library;
};

class IXRSubsystemInstance
{
public:
    virtual ~IXRSubsystemInstance() = default;
    virtual void Stop() = 0;
    // Forgets that the subsystem runs.
    virtual void ClearRunningRecord() = 0;
};

class IXRSubsystemDescriptor
{
public:
    virtual ~IXRSubsystemDescriptor() = default;
    virtual void Shutdown() = 0;
};

// Providers and the other objects the manager owns.
class IXROwnedObject
{
public:
    virtual ~IXROwnedObject() = default;
};

class XRSubsystemManager
{
public:
    XRSubsystemManager();
    // The teardown: managed instances cleared; every instance stopped, then each cleared and
    // destroyed; the state cleared and every descriptor shut down; the plug-in records, then the
    // providers destroyed (with the descriptor arrays emptied); managed descriptors cleared; the
    // remaining owned objects destroyed.
    ~XRSubsystemManager();
    XRSubsystemManager(const XRSubsystemManager&) = delete;
    XRSubsystemManager& operator=(const XRSubsystemManager&) = delete;

    // Each takes ownership (memory label "VR").
    dynamic_array<XRPluginRecord*> plugins;
    dynamic_array<IXROwnedObject*> ownedObjects;
    dynamic_array<IXROwnedObject*> providers;
    dynamic_array<IXRSubsystemDescriptor*> descriptors;
    dynamic_array<IXRSubsystemDescriptor*> descriptorsToClear;
    dynamic_array<IXRSubsystemInstance*> instances;
    dynamic_array<void*> lastEntries;
    int32_t state = 0;
};

XRSubsystemManager& GetXRSubsystemManager();
