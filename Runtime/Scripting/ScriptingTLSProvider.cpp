/*
 * The release store and acquire load let a reader see a table filled in before it was set.
 */
#include "Runtime/Scripting/ScriptingTLSProvider.h"
#include <atomic>

namespace
{
std::atomic<const TLSInterface*> s_Provider{nullptr};
}

void SetScriptingTLSProvider(const TLSInterface* provider)
{
    s_Provider.store(provider, std::memory_order_release);
}

const TLSInterface* GetScriptingTLSProvider()
{
    return s_Provider.load(std::memory_order_acquire);
}
