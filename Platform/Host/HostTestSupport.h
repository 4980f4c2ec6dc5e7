#pragma once
// Test helper: host options read from an argument list, as main's arguments would give them.
#include <vector>
#include "Platform/Host/Host.h"

inline HostOptions HostOptionsOf(std::vector<const char*> argv)
{
    HostOptions options;
    int argc = int(argv.size());
    options.Consume(argc, argv.data());
    return options;
}
