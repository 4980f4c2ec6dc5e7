// Process entry of the player: starts the engine runtime, then shuts it down again.
#include "PlatformDependent/rEvoveZovize/LibEntryPoint.h"

int main(int argc, char** argv)
{
    EngineRuntimeInit(argc, const_cast<const char**>(argv));
    EngineRuntimeShutdown();
    return 0;
}
