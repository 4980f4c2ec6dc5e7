#include "Runtime/GI/GIModule.h"
#include "Platform/GIKit/GIKit.h"
#include "Runtime/Allocator/MemoryManager.h"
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

void RemoveKitHooks(void*)
{
    Geo::SetLogHandler(nullptr);
    Geo::SetAllocator(nullptr);
}

StaticInitCleanupRegistration s_KitHooksRegistration(&InstallKitHooks, &RemoveKitHooks, 0);
}

void RegisterGILibrary()
{
    InstallKitHooks(nullptr);
}
