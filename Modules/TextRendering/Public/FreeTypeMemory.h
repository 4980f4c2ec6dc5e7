#pragma once
// The FreeType library instance over the engine's memory manager: every FreeType allocation is
// made under the label "Font", 16-byte aligned.
typedef struct FT_LibraryRec_* FT_Library;

// Creates the library with the default modules; 0 on success, else FreeType's error (7 when the
// memory record itself cannot be allocated).
int InitializeFreeType(FT_Library& library);
void ShutdownFreeType(FT_Library library);
