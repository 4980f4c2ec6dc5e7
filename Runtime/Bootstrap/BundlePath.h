#pragma once
// The application bundle: the folder holding the player's "Data" folder. On Linux it is the
// folder given by the host option "--host-bundle=DIR" (taken from the command line by the host
// kit at the top of main), else the folder of the executable.
#include <cstddef>
#include "Platform/Host/Host.h"

// Looked up once and kept; never allocates from the engine heap (usable before memory exists).
const char* GetBundlePath();

// The lookup itself: the host's bundle folder for these options and executablePath. An empty DIR,
// or one that does not fit into out, is reported as an error and the executable's folder is used
// instead. False when even that does not fit into out.
bool FindBundlePath(const HostOptions& options, const char* executablePath, char* out, size_t outSize);

// The error text for a host folder option that the host kit refused ("host-bundle", "host-home"):
// it names the option, the limit of an over-long folder and what is used instead. False, and
// nothing to report, for HostOptionFault::kNone.
bool FormatRefusedHostFolder(char* out, size_t outSize, const char* option, HostOptionFault fault, size_t limit, const char* instead);
