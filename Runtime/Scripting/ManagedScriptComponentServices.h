#pragma once
// The script component services' facts about managed classes, answered by the managed runtime;
// the implementation of the services derives from this.
#include "Runtime/BaseClasses/ScriptComponentServices.h"

class ManagedScriptComponentServices : public ScriptComponentServices
{
public:
    const char* GetClassName(ScriptingClassPtr klass) override;
    const char* GetClassNamespace(ScriptingClassPtr klass) override;
    bool IsSubclassOf(ScriptingClassPtr klass, ScriptingClassPtr base) override;
    // Null while the managed runtime is not up.
    ScriptingClassPtr GetManagedClassOfNativeType(const ClassType& type) override;
};
