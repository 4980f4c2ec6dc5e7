// Process entry of the player: the host takes its own options off the command line, then the
// engine runtime starts on the rest and shuts down again.
#include "Platform/Host/Host.h"
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"

int main(int argc, char** argv)
{
    const char** arguments = const_cast<const char**>(argv);
    HostConsumeOptions(argc, arguments);
    EngineRuntimeInit(argc, arguments);
    EngineRuntimeShutdown();
    return 0;
}
