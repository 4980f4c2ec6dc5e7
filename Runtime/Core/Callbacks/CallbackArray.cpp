#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Logging/LogAssert.h"

void ReportCallbackArrayFull()
{
    ErrorString("Callback registration failed. Increase kMaxCallback.");
}
