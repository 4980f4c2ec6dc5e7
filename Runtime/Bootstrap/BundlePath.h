#pragma once
// The application bundle: the folder holding the player's "Data" folder. On Linux it is the
// folder given by the host option "--host-bundle=DIR" on the process's command line, else the
// folder of the executable.
#include <cstddef>

// Looked up once and kept; never allocates from the engine heap (usable before memory exists).
const char* GetBundlePath();

// The lookup itself: the last "--host-bundle=DIR" among arguments, else the folder part of
// executablePath ("." when it has none). An empty DIR, or one that does not fit into out, is
// reported as an error and the executable's folder is used instead. False when even that does
// not fit into out.
bool FindBundlePath(int argc, const char* const* argv, const char* executablePath, char* out, size_t outSize);
