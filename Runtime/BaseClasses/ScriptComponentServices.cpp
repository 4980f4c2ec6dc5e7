/*
 * Keeps the installed services pointer without owning it; it starts null, so callers must check.
 */
#include "Runtime/BaseClasses/ScriptComponentServices.h"

namespace
{
ScriptComponentServices* s_Services = nullptr;
}

void SetScriptComponentServices(ScriptComponentServices* services)
{
    s_Services = services;
}

ScriptComponentServices* GetScriptComponentServices()
{
    return s_Services;
}
