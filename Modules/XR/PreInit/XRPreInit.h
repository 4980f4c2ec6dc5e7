#pragma once
// The XR pre-initialisation: just before a graphics device is created, the library named by the
// boot key "zizad-pre-init-library" is loaded and its export "ZIZADPreInit" called with the plug-in
// interface registry, so that a native XR plug-in can register its provider (flags, graphics
// adapter and two name lists) before the device exists. Without the key, or when the library does
// not load or lacks the export, nothing happens and the engine starts without XR. The provider is
// read and written under a recursive mutex, so its callbacks may come from any thread.
#include <cstdint>
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Threads/Mutex.h"

// The plug-in's record, five 8-byte words; each callback's status is passed back unchanged.
struct XRPreInitProvider
{
    void* userData;
    int32_t (*GetPreInitFlags)(void* userData, uint64_t* flags);
    int32_t (*GetGraphicsAdapterId)(void* userData, uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter);
    int32_t (*GetNameList1)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
    int32_t (*GetNameList2)(void* userData, uint32_t capacity, uint32_t* count, char* buffer);
};
static_assert(sizeof(XRPreInitProvider) == 40, "five words");

// The pre-init interface's function table.
struct IXRPreInitInterface
{
    void (*RegisterPreInitProvider)(const XRPreInitProvider* provider);
};

inline constexpr uint64_t kXRPreInitInterfaceFirst = 0x4E5EB567159F4848ull;
inline constexpr uint64_t kXRPreInitInterfaceSecond = 0x9969601F505A455Eull;
inline constexpr const char* kXRPreInitLibraryBootKey = "zizad-pre-init-library";
inline constexpr const char* kXRPreInitExport = "ZIZADPreInit";

class XRPreInit : public IXRPreInit
{
public:
    XRPreInit();
    ~XRPreInit() override;

    int32_t QueryPreInitFlags(uint64_t* flags) override;
    int32_t QueryGraphicsAdapter(uint32_t rendererKind, uint64_t rendererData, uint64_t* adapter) override;
    int32_t QueryNameList1(uint32_t capacity, uint32_t* count, char* buffer) override;
    int32_t QueryNameList2(uint32_t capacity, uint32_t* count, char* buffer) override;

    // Copies the record; a null one is ignored, a later one replaces the earlier.
    void SetProvider(const XRPreInitProvider* provider);
    XRPreInitProvider GetProvider();

private:
    int32_t QueryNameList(int32_t (*callback)(void*, uint32_t, uint32_t*, char*), uint32_t capacity, uint32_t* count, char* buffer);

    XRPreInitProvider m_Provider;
    Mutex m_Mutex;
};

// The process's object, created at start-up or on first use.
XRPreInit& GetXRPreInit();
// The pre-initialisation as the event before device creation runs it.
void RunXRPreInitialization();
// "<application folder>/Frameworks/<name>.bundle" when that exists, else the name itself.
core::string ResolveXRLibraryPath(const char* name);
