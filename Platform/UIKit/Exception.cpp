// The uncaught-exception hook over std::set_terminate.
#include "Platform/UIKit/Exception.h"
#include <atomic>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <execinfo.h>
#include <mutex>
#include <typeinfo>

namespace
{
// Atomic because the handler may be set on one thread and read on whichever thread terminates.
std::atomic<NSUncaughtExceptionHandler> s_Handler{nullptr};
std::terminate_handler s_PreviousTerminate = nullptr;
std::once_flag s_HookOnce;

std::string Demangled(const char* name)
{
    int status = 0;
    // The returned buffer comes from malloc and is freed here. On failure the mangled name is used
    // instead; freeing null is harmless.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string result = status == 0 && readable != nullptr ? readable : name;
    std::free(readable);
    return result;
}

std::vector<std::string> CallStack()
{
    void* frames[64];
    const int count = backtrace(frames, 64);
    std::vector<std::string> symbols;
    // The array and its strings are one allocation, so they are copied first and a single free
    // releases them.
    if (char** names = backtrace_symbols(frames, count))
    {
        symbols.assign(names, names + count);
        std::free(names);
    }
    return symbols;
}

[[noreturn]] void Terminate()
{
    // Termination can also happen without an exception, for instance when a joinable std::thread
    // is destroyed; the handler is then skipped.
    if (NSUncaughtExceptionHandler handler = s_Handler.load(std::memory_order_acquire); handler != nullptr && std::current_exception())
        handler(DescribeCurrentException());
    if (s_PreviousTerminate != nullptr)
        s_PreviousTerminate();
    // Reached when there is no earlier handler or it returned; a terminate handler must not
    // return.
    std::abort();
}
}

NSException DescribeCurrentException()
{
    NSException exception;
    const std::exception_ptr current = std::current_exception();
    if (!current)
        return exception;
    const std::type_info* type = abi::__cxa_current_exception_type();
    exception.name = type != nullptr ? Demangled(type->name()) : "unknown";
    try
    {
        // Rethrowing is how the what() text is reached from an exception pointer. For a type not
        // derived from std::exception the reason stays empty: a thrown 5 gives the name "int" and
        // no reason.
        std::rethrow_exception(current);
    }
    catch (const std::exception& thrown)
    {
        exception.reason = thrown.what();
    }
    catch (...)
    {
    }
    exception.callStackSymbols = CallStack();
    return exception;
}

NSUncaughtExceptionHandler NSGetUncaughtExceptionHandler()
{
    return s_Handler.load(std::memory_order_acquire);
}

void NSSetUncaughtExceptionHandler(NSUncaughtExceptionHandler handler)
{
    // Hooked once only: a second set_terminate would return Terminate itself as the earlier
    // handler, and it would then call itself without end.
    std::call_once(s_HookOnce, [] { s_PreviousTerminate = std::set_terminate(&Terminate); });
    s_Handler.store(handler, std::memory_order_release);
}
