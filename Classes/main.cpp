// Process entry of the player: the processor is checked first (the rest of the program is built
// for x86-64-v2; this unit for plain x86-64), then the host takes its own options off the command
// line, then the engine runtime starts on the rest and shuts down again.
#include <cstdio>
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"

int main(int argc, char** argv)
{
    if (const char* missing = HostMissingProcessorFeature())
    {
        fprintf(stderr, "This processor lacks %s; the program needs an x86-64-v2 processor (SSE4.2, POPCNT).\n", missing);
        return 1;
    }
    const char** arguments = const_cast<const char**>(argv);
    HostConsumeOptions(argc, arguments);
    EngineRuntimeInit(argc, arguments);
    EngineRuntimeShutdown();
    return 0;
}
