// Wrappers created for native objects. Kept apart from the rest of the scripting API because it
// needs the object services that bind a wrapper to its native object.
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

ScriptingObjectPtr ScriptingObjectNewAndAttach(ScriptingClassPtr klass, Object* object)
{
    ScriptingObjectPtr wrapper = ScriptingObjectNew(klass);
    if (wrapper != nullptr)
        AttachScriptingWrapper(object, wrapper);
    return wrapper;
}

ScriptingObjectPtr ScriptingObjectNewAttachAndConstruct(ScriptingClassPtr klass, Object* object, ScriptingExceptionPtr* exception)
{
    if (exception != nullptr)
        *exception = nullptr;
    ScriptingObjectPtr wrapper = ScriptingObjectNewAndAttach(klass, object);
    if (wrapper == nullptr)
        return nullptr;
    ScriptingMethodPtr constructor =
        ScriptingClassFindMethodFiltered(klass, ".ctor", 0, kScriptingMethodInstanceOnly | kScriptingMethodNoBaseClasses);
    if (constructor != nullptr)
        ScriptingMethodInvoke(constructor, wrapper, nullptr, exception);
    return wrapper;
}
