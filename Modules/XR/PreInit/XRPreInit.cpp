/*
 * Answers the engine's pre-init queries from one provider record that a plug-in fills in through a
 * function table. Constructing the object hooks RunXRPreInitialization to the event before device
 * creation; that run publishes the table first and only then loads the library, because the
 * library's entry point has to find the table to hand its record over. Queries whose callback is
 * null get fixed defaults.
 */
#include "Modules/XR/PreInit/XRPreInit.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/File/FileVFS.h"
#include "Runtime/Misc/Plugins.h"
#include "Runtime/PluginInterface/PluginInterfaceRegistry.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<XRPreInit> s_PreInit(kMemVR, 16, "XR", "XRPreInit", true, 0);

void RegisterPreInitProvider(const XRPreInitProvider* provider)
{
    GetXRPreInit().SetProvider(provider);
}

// The table handed to plug-ins: made once, kept for the process.
IXRPreInitInterface* s_PreInitInterface = nullptr;

void RegisterPreInitInterface()
{
    if (s_PreInitInterface == nullptr)
    {
        s_PreInitInterface = static_cast<IXRPreInitInterface*>(VZ_MALLOC(kMemVR, sizeof(IXRPreInitInterface)));
        s_PreInitInterface->RegisterPreInitProvider = &RegisterPreInitProvider;
    }
    GetPluginInterfaceRegistry().AddInterfaceByWords(kXRPreInitInterfaceFirst, kXRPreInitInterfaceSecond, s_PreInitInterface);
}

typedef void (*PreInitEntry)(IVuzadInterfaces* interfaces);
}

XRPreInit::XRPreInit()
    : m_Provider()
{
    // The check keeps a second entry for the same function out of the event.
    if (!GlobalCallbacks::beforeGfxDeviceCreated.IsRegistered(&RunXRPreInitialization))
        GlobalCallbacks::beforeGfxDeviceCreated.Register(&RunXRPreInitialization);
}

XRPreInit::~XRPreInit()
{
    // The global pointer is cleared only while it names this object, so another instance's
    // registration survives.
    if (GetIXRPreInit() == this)
        SetIXRPreInit(nullptr);
    GlobalCallbacks::beforeGfxDeviceCreated.Unregister(&RunXRPreInitialization);
}

void XRPreInit::SetProvider(const XRPreInitProvider* provider)
{
    if (provider == nullptr)
        return;
    MutexAutoLock lock(m_Mutex);
    // The record is copied, so a plug-in may pass one from its stack. What userData points at is
    // not copied and must outlive the queries.
    m_Provider = *provider;
}

XRPreInitProvider XRPreInit::GetProvider()
{
    MutexAutoLock lock(m_Mutex);
    return m_Provider;
}

int32_t XRPreInit::QueryPreInitFlags(uint64_t* flags)
{
    MutexAutoLock lock(m_Mutex);
    // The callback runs with the mutex held, so a SetProvider on another thread waits until it
    // returns.
    if (m_Provider.GetPreInitFlags != nullptr)
        return m_Provider.GetPreInitFlags(m_Provider.userData, flags);
    if (flags != nullptr)
        *flags = 0;
    return 1;
}

int32_t XRPreInit::QueryGraphicsAdapter(uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter)
{
    MutexAutoLock lock(m_Mutex);
    if (m_Provider.GetGraphicsAdapterId != nullptr)
        return m_Provider.GetGraphicsAdapterId(m_Provider.userData, rendererKind, rendererData, adapter);
    // Without a callback the answer is adapter 0 with status 0, whereas the flags and name-list
    // defaults return status 1.
    if (adapter != nullptr)
        *adapter = 0;
    return 0;
}

// The caller must hold m_Mutex, so that callback and userData come from the same record. Without a
// callback, capacity 64 with a buffer gives count 1 and an empty string; capacity 0 gives count 0.
int32_t XRPreInit::QueryNameList(int32_t (*callback)(void*, uint32_t, uint32_t*, char*), uint32_t capacity, uint32_t* count, char* buffer)
{
    if (callback != nullptr)
        return callback(m_Provider.userData, capacity, count, buffer);
    // No list: one empty name when there is room for its NUL, none otherwise.
    if (capacity != 0 && buffer != nullptr)
    {
        buffer[0] = 0;
        if (count != nullptr)
            *count = 1;
    }
    else if (count != nullptr)
        *count = 0;
    return 1;
}

int32_t XRPreInit::QueryNameList1(uint32_t capacity, uint32_t* count, char* buffer)
{
    MutexAutoLock lock(m_Mutex);
    return QueryNameList(m_Provider.GetNameList1, capacity, count, buffer);
}

int32_t XRPreInit::QueryNameList2(uint32_t capacity, uint32_t* count, char* buffer)
{
    MutexAutoLock lock(m_Mutex);
    return QueryNameList(m_Provider.GetNameList2, capacity, count, buffer);
}

XRPreInit& GetXRPreInit()
{
    return *s_PreInit.Get();
}

core::string ResolveXRLibraryPath(const char* name)
{
    const core::string bundle = AppendPathNameExtension(AppendPathName(AppendPathName(GetApplicationPath(), "Frameworks"), name), "bundle");
    return PathExists(bundle) ? bundle : core::string(name, kMemString);
}

void RunXRPreInitialization()
{
    GetXRPreInit();
    RegisterPreInitInterface();
    const BootConfigData& boot = GetBootConfig();
    if (!boot.HasKey(kXRPreInitLibraryBootKey))
        return;
    const char* name = boot.GetValue(kXRPreInitLibraryBootKey, 0);
    if (name == nullptr)
        return;
    const core::string path = ResolveXRLibraryPath(name);
    void* library = PluginLoad(path.c_str(), true);
    if (library == nullptr)
        return;
    // The library is not unloaded here: the registered provider's function pointers lead into its
    // code.
    if (PreInitEntry entry = reinterpret_cast<PreInitEntry>(PluginLookupSymbol(library, kXRPreInitExport)))
        entry(&GetPluginInterfaceRegistry());
}
