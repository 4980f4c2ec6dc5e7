// The kit's allocation and log hooks, and the input stream's read-everything operation.
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>
#include "Platform/GIKit/GIKit.h"

namespace Geo
{
namespace
{
class CLibraryAllocator final : public IGeoAllocator
{
public:
    void* Allocate(size_t size, size_t alignment, const char*) override
    {
        // posix_memalign refuses alignments smaller than a pointer, so a request for 4 is raised
        // to 8 on a 64-bit target.
        if (alignment < sizeof(void*))
            alignment = sizeof(void*);
        void* pointer = nullptr;
        // A zero size asks for one byte, so null means failure and nothing else.
        return posix_memalign(&pointer, alignment, size == 0 ? 1 : size) == 0 ? pointer : nullptr;
    }
    void Free(void* pointer, const char*) override { free(pointer); }
};

CLibraryAllocator s_CLibraryAllocator;
IGeoAllocator* s_Allocator = &s_CLibraryAllocator;
GeoLogHandler s_LogHandler = nullptr;
}

// Null restores the default, so s_Allocator is never null. Switch only when no kit memory is live:
// blocks are freed through the current allocator, not the one that made them.
void SetAllocator(IGeoAllocator* allocator)
{
    s_Allocator = allocator != nullptr ? allocator : &s_CLibraryAllocator;
}

IGeoAllocator& GetAllocator()
{
    return *s_Allocator;
}

void* GeoAlignedMalloc(size_t size, size_t alignment, const char* label)
{
    return s_Allocator->Allocate(size, alignment, label);
}

void GeoAlignedFree(void* pointer, const char* label)
{
    if (pointer != nullptr)
        s_Allocator->Free(pointer, label);
}

void SetLogHandler(GeoLogHandler handler)
{
    s_LogHandler = handler;
}

// Text beyond 1023 characters is cut off. No newline is added.
void GeoLog(int32_t severity, const char* format, ...)
{
    char message[1024];
    va_list arguments;
    va_start(arguments, format);
    vsnprintf(message, sizeof(message), format, arguments);
    va_end(arguments);
    if (s_LogHandler != nullptr)
        s_LogHandler(severity, message);
    else
        fputs(message, stderr);
}

std::vector<uint8_t> IGeoInputStream::ReadAll()
{
    std::vector<uint8_t> bytes;
    bytes.reserve(1024);
    uint8_t block[1024];
    while (!IsEof())
    {
        // Short reads are fine; a zero read ends the loop, so a stream that fails before its end
        // cannot spin forever.
        const size_t read = Read(block, 1, sizeof(block));
        if (read == 0)
            break;
        bytes.insert(bytes.end(), block, block + read);
    }
    return bytes;
}
}
