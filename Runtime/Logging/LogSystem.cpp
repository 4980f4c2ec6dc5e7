#include "Runtime/Logging/LogSystem.h"

LogSystem& GetLogSystem()
{
    // Constant-initialised: usable by reports made during static construction.
    static constinit LogSystem s_LogSystem;
    return s_LogSystem;
}
