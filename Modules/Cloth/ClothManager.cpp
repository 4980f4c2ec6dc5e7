#include "Modules/Cloth/ClothManager.h"
#include <cstdio>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
// The lines the cloth kit's messages are reported at (plain logs and allocations), fixed so that a
// report names the same place whatever this file looks like.
constexpr int32_t kAllocationLine = 49;
constexpr int32_t kErrorLine = 71;
constexpr int32_t kAssertLine = 86;

RuntimeStatic<ClothCallbacks> s_ClothCallbacks(kMemPhysics, 16, "Physics", "ClothCallbacks", true);

// "[Cloth.NvCloth] <text>" in a buffer of kBufferSize bytes whose last byte is always 0.
void FormatClothText(char (&buffer)[ClothErrorStream::kBufferSize], const char* text)
{
    std::snprintf(buffer, sizeof(buffer), "[Cloth.NvCloth] %s", text != nullptr ? text : "");
    buffer[sizeof(buffer) - 1] = 0;
}
} // namespace

void* ClothAllocator::allocate(size_t size, const char*, const char*, int)
{
    return AllocateWithLabel(size, 16, kMemPhysics, kAllocateOptionNone, VZ_SOURCE_UNIT, kAllocationLine);
}

void ClothAllocator::deallocate(void* ptr)
{
    VZ_FREE(kMemPhysics, ptr);
}

void ClothErrorStream::reportError(physx::PxErrorCode::Enum code, const char* message, const char* file, int line)
{
    if (code == physx::PxErrorCode::eDEBUG_WARNING || code == physx::PxErrorCode::ePERF_WARNING)
        return;
    char text[kBufferSize];
    FormatClothText(text, message);
    if (code == physx::PxErrorCode::eDEBUG_INFO)
        DebugStringToFile(text, VZ_REPORT_UNIT, kErrorLine, kModeLog);
    DebugStringToFile(text, file != nullptr ? file : "", line, kModeError);
}

void ClothAssertHandler::operator()(const char* expression, const char* file, int line, bool&)
{
    char text[ClothErrorStream::kBufferSize];
    FormatClothText(text, expression);
    DebugStringToFile(text, VZ_REPORT_UNIT, kAssertLine, kModeLog);
    DebugStringToFile(text, file != nullptr ? file : "", line, kModeError);
}

ClothCallbacks& GetClothCallbacks()
{
    return *s_ClothCallbacks.Get();
}
