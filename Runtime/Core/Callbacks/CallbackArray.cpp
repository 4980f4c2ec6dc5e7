#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    // The line printed is the one this report is known by.
    DebugStringToFile("Callback registration failed. Increase kMaxCallback.", VZ_SOURCE_UNIT, 191, kModeError);
}
