/*
 * Holds the one installed table of delayed calls, null until one is set.
 */
#include "Runtime/Scripting/ScriptDelayedCalls.h"

namespace
{
const ScriptDelayedCalls* s_Calls = nullptr;
}

void SetScriptDelayedCalls(const ScriptDelayedCalls* calls)
{
    s_Calls = calls;
}

const ScriptDelayedCalls* GetScriptDelayedCalls()
{
    return s_Calls;
}
