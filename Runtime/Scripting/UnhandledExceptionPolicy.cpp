/*
 * Keeps the installed query in one atomic pointer.
 */
#include "Runtime/Scripting/UnhandledExceptionPolicy.h"
#include <atomic>

namespace
{
std::atomic<ManagedExceptionEndsProcessQuery> s_Query{nullptr};
}

void SetManagedExceptionPolicy(ManagedExceptionEndsProcessQuery query)
{
    s_Query.store(query, std::memory_order_release);
}

ManagedExceptionEndsProcessQuery GetManagedExceptionPolicy()
{
    return s_Query.load(std::memory_order_acquire);
}

bool ManagedExceptionEndsProcess()
{
    // Loaded once, so a query removed by another thread between the test and the call cannot cause
    // a call through null.
    const ManagedExceptionEndsProcessQuery query = GetManagedExceptionPolicy();
    return query != nullptr && query();
}
