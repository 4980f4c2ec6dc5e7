// NSLog over vsnprintf, with "%@" read as a C string.
#include "Platform/UIKit/Log.h"
#include <atomic>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
// Null stands for standard error. A thread that reads a new sink here also sees everything written
// before that sink was stored, since the release store pairs with the acquire loads.
std::atomic<NSLogSink> s_Sink{nullptr};

// The format with every "%@" turned into "%s"; "%%@" stays a literal per cent and "@".
std::string CFormat(const char* format)
{
    std::string out;
    for (const char* c = format; *c != 0; ++c)
    {
        out += *c;
        if (*c != '%')
            continue;
        // Both halves of an escaped per cent are copied in one step, so the second half cannot
        // pair with a following "@" and turn into a conversion.
        if (c[1] == '%')
            out += *++c;
        else if (c[1] == '@')
        {
            out += 's';
            ++c;
        }
    }
    return out;
}
}

void NSLogv(const char* format, va_list arguments)
{
    const std::string cFormat = CFormat(format != nullptr ? format : "");
    va_list copy;
    // Formatting uses up an argument list, so the measuring call gets a copy and the second call
    // reads the original.
    va_copy(copy, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, cFormat.c_str(), copy);
    va_end(copy);
    std::string message;
    if (length > 0)
    {
        // One more than the length, for the terminating null that vsnprintf writes; the message
        // leaves it out.
        std::vector<char> buffer(size_t(length) + 1);
        std::vsnprintf(buffer.data(), buffer.size(), cFormat.c_str(), arguments);
        message.assign(buffer.data(), size_t(length));
    }
#pragma GCC diagnostic pop
    // An empty format or a failed conversion leaves the message empty, and it goes out as a lone
    // line break.
    if (message.empty() || message.back() != '\n')
        message += '\n';
    if (NSLogSink sink = s_Sink.load(std::memory_order_acquire))
    {
        sink(message);
        return;
    }
    // Standard output first, so that lines printed there before this one come before it.
    std::fflush(stdout);
    std::fwrite(message.data(), 1, message.size(), stderr);
    std::fflush(stderr);
}

void NSLog(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    NSLogv(format, arguments);
    va_end(arguments);
}

bool NSLogSharesStandardOutput()
{
    if (s_Sink.load(std::memory_order_acquire) != nullptr)
        return false;
    struct stat out;
    struct stat err;
    if (fstat(STDOUT_FILENO, &out) != 0 || fstat(STDERR_FILENO, &err) != 0)
        return false;
    // Inode numbers are unique only within one device, so both must match.
    return out.st_dev == err.st_dev && out.st_ino == err.st_ino;
}

void SetNSLogSink(NSLogSink sink)
{
    s_Sink.store(sink, std::memory_order_release);
}

void NSAssertionFailure(const char* description)
{
    // The description is passed as an argument, not as the format, so per cent signs in it are
    // printed as they stand.
    NSLog("*** Assertion failure: %s", description != nullptr ? description : "");
}
