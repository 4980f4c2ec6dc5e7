/*
 * Runs FreeType on the engine's memory manager: the library gets a heap-allocated memory record
 * whose callbacks wrap the aligned allocation macros, and that record is made before the library
 * and freed after it.
 */
#include "Modules/TextRendering/Public/FreeTypeMemory.h"
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_MODULE_H
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
FT_Memory s_Memory = nullptr;

void* FontAllocate(FT_Memory, long size)
{
    return VZ_MALLOC_ALIGNED(kMemFont, static_cast<size_t>(size), 16);
}

void FontFree(FT_Memory, void* block)
{
    VZ_FREE(kMemFont, block);
}

void* FontReallocate(FT_Memory, long, long newSize, void* block)
{
    return VZ_REALLOC_ALIGNED(kMemFont, block, static_cast<size_t>(newSize), 16);
}
}

int InitializeFreeType(FT_Library& library)
{
    s_Memory = static_cast<FT_Memory>(VZ_MALLOC(kMemFont, sizeof(FT_MemoryRec_)));
    if (s_Memory == nullptr)
    {
        ErrorString("FT_Init_FreeType: cannot allocate memory manager");
        return FT_Err_Out_Of_Memory;
    }
    s_Memory->user = nullptr;
    s_Memory->alloc = &FontAllocate;
    s_Memory->free = &FontFree;
    s_Memory->realloc = &FontReallocate;
    const FT_Error error = FT_New_Library(s_Memory, &library);
    if (error != 0)
    {
        VZ_FREE(kMemFont, s_Memory);
        s_Memory = nullptr;
        return error;
    }
    // FT_New_Library registers no modules by itself, so without this call no font format could be
    // opened.
    FT_Add_Default_Modules(library);
    return 0;
}

void ShutdownFreeType(FT_Library library)
{
    // The library still frees its blocks through the record here, so the record goes last.
    FT_Done_Library(library);
    VZ_FREE(kMemFont, s_Memory);
    s_Memory = nullptr;
}
