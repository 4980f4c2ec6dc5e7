/*
 * Turns a tag name into its number, with failures reported both by -1 and through an optional
 * exception slot.
 */
#include "Runtime/Scripting/TagScripting.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

namespace
{
// Managed exceptions are made only while the managed runtime is up.
bool IsManagedRuntimeUp()
{
    return GetCoreScriptingClasses().Class(kCore_Object) != nullptr;
}
}

int32_t StringToTagThrowing(const core::string& name, ScriptingExceptionPtr* exception)
{
    // Cleared up front, so an exception from an earlier call cannot pass for a failure of this
    // one.
    if (exception != nullptr)
        *exception = nullptr;
    if (name.empty())
    {
        if (exception != nullptr && IsManagedRuntimeUp())
            *exception = CreateArgumentException("%s", kEmptyTagMessage);
        // Returned even when no exception could be made, so callers can still tell.
        return -1;
    }
    const uint32_t tag = LookUpTag(name);
    if (tag == TagManager::kUnknownTag)
    {
        if (exception != nullptr && IsManagedRuntimeUp())
            *exception = CreateVuzadException(kUnknownTagFormat, name.c_str());
        return -1;
    }
    return int32_t(tag);
}
