#pragma once
// The fonts a dynamic font falls back to: the fallback name list, and the system's font files
// as an index from (family, style bits) to file and face, filled from the platform's list and
// by scanning the files the platform names. Main thread.
#include <vector>
#include "Modules/TextRendering/Public/DynamicFontFreeType.h"
#include "Runtime/Core/Containers/String.h"

namespace TextRendering
{
// "Arial", "Arial Unicode MS", "Helvetica Neue", "Microsoft Sans Serif", "Microsoft YaHei",
// "Malgun Gothic", "Gulim", "MS Gothic", "Nirmala UI", the platform's fallback names, then
// "LastResort"; built by the font class init.
const std::vector<core::string>& GetFallbackFontNames();
void CreateFallbackFontNames();
void DestroyFallbackFontNames();

// The platform's null-terminated fallback names, installed by the platform layer (none until it
// does).
typedef const char* const* (*PlatformFallbackFontNamesFunction)();
void SetPlatformFallbackFontNamesFunction(PlatformFallbackFontNamesFunction function);

// Opens the system's face of the key into the cache; null when the system has none.
FT_Face LoadOSFace(FontFaceCache& cache, const FontFaceKey& key);
// Frees the index and the set of scanned files.
void DestroyOSFontIndex();
}
