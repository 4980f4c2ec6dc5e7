#include "Runtime/GI/GIModule.h"
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/GI/Enlighten/EnlightenRuntime.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
class GIKitAllocator final : public Geo::IGeoAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*) override { return VZ_MALLOC_ALIGNED(kMemGI, size, alignment); }
    void Free(void* pointer, const char*) override { VZ_FREE(kMemGI, pointer); }
};

GIKitAllocator s_KitAllocator;

void ForwardKitLog(int32_t severity, const char* message)
{
    if (severity >= Geo::kGeoLogError)
        VZ_REPORT(kModeError, "%s", message);
    else if (severity >= Geo::kGeoLogWarning)
        VZ_REPORT(kModeWarning, "%s", message);
    else
        PrintConsoleMessage("%s", message);
}

void InstallKitHooks(void*)
{
    Geo::SetAllocator(&s_KitAllocator);
    Geo::SetLogHandler(&ForwardKitLog);
}

// The kit's hooks are in place before the runtime exists and stay until it is gone.
void InitializeRuntime(void*)
{
    InstallKitHooks(nullptr);
    InitializeEnlightenRuntime();
}

void CleanupRuntime(void*)
{
    CleanupEnlightenRuntime();
    Geo::SetLogHandler(nullptr);
    Geo::SetAllocator(nullptr);
}

StaticInitCleanupRegistration s_RuntimeRegistration(&InitializeRuntime, &CleanupRuntime, 0);
}

void RegisterGILibrary()
{
    InstallKitHooks(nullptr);
}
