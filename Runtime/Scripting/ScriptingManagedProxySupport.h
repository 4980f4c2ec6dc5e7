#pragma once
// The registry of generated managed proxies: each registers its name ("::Scripting::" + the
// managed full name with "::" separators + "Proxy") with a resolve and a clean-up function,
// called in registration order at every scripting start and end.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

class ScriptingProxyRegistry
{
public:
    typedef void (*ProxyFunction)();

    struct Entry
    {
        const char* name;
        ProxyFunction resolve;
        ProxyFunction cleanup;
    };

    ScriptingProxyRegistry();

    void Register(const char* name, ProxyFunction resolve, ProxyFunction cleanup);
    // Every non-null function, in registration order.
    void ResolveAll();
    void CleanupAll();
    // Forgets every entry and releases the list's storage (process end).
    void FreeStorage() { m_Entries.free_storage(); }

    const dynamic_array<Entry>& GetEntries() const { return m_Entries; }

private:
    dynamic_array<Entry> m_Entries;
};

// The static initialisation order of the registry's node; the proxies register at order 0.
constexpr int32_t kScriptingProxyRegistryInitOrder = -1;

// Exists from static initialisation on, before any proxy registers itself.
ScriptingProxyRegistry& GetScriptingProxyRegistry();
