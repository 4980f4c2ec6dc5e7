#include "Runtime/Scripting/ScriptingManagedProxySupport.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
constexpr size_t kInitialProxyCapacity = 128;
}

ScriptingProxyRegistry::ScriptingProxyRegistry()
    : m_Entries(kMemScriptingNativeRuntime)
{
    m_Entries.reserve(kInitialProxyCapacity);
}

void ScriptingProxyRegistry::Register(const char* name, ProxyFunction resolve, ProxyFunction cleanup)
{
    m_Entries.push_back(Entry{name, resolve, cleanup});
}

void ScriptingProxyRegistry::ResolveAll()
{
    for (const Entry& entry : m_Entries)
        if (entry.resolve != nullptr)
            entry.resolve();
}

void ScriptingProxyRegistry::CleanupAll()
{
    for (const Entry& entry : m_Entries)
        if (entry.cleanup != nullptr)
            entry.cleanup();
}

ScriptingProxyRegistry& GetScriptingProxyRegistry()
{
    static ScriptingProxyRegistry registry;
    return registry;
}

namespace
{
// Order -1: the registry exists (with its 128 entries reserved) before the proxies' order-0 nodes
// register, and gives its storage back after them at the static cleanup, while the memory manager
// that owns it still frees.
StaticInitCleanupRegistration s_RegistryNode([](void*) { GetScriptingProxyRegistry(); }, [](void*) { GetScriptingProxyRegistry().FreeStorage(); },
                                             kScriptingProxyRegistryInitOrder);
}
