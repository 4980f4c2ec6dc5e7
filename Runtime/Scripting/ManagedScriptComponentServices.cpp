/*
 * Forwards questions about managed classes to the scripting backend, and maps a native type to its
 * managed class by class name and module.
 */
#include "Runtime/Scripting/ManagedScriptComponentServices.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

const char* ManagedScriptComponentServices::GetClassName(ScriptingClassPtr klass)
{
    return ScriptingClassGetName(klass);
}

const char* ManagedScriptComponentServices::GetClassNamespace(ScriptingClassPtr klass)
{
    return ScriptingClassGetNamespace(klass);
}

bool ManagedScriptComponentServices::IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base)
{
    return ScriptingClassIsSubclassOf(klass, base);
}

ScriptingClassPtr ManagedScriptComponentServices::GetManagedClassOfNativeType(const ClassType& type)
{
    // A null kCore_Object slot is taken to mean the managed runtime is not up, so the name lookup
    // is skipped.
    if (GetCoreScriptingClasses().Class(kCore_Object) == nullptr)
        return nullptr;
    return FindManagedClassForNativeType(type.className, type.module);
}
