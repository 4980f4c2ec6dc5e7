// Process entry of the player: starts the engine runtime, then shuts it down again.
#include "Runtime/Bootstrap/EngineRuntimeInit.h"

int main(int argc, char** argv)
{
    EngineRuntimeInit(argc, const_cast<const char**>(argv));
    EngineRuntimeShutdown();
    return 0;
}
