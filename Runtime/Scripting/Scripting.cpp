#include "Runtime/Scripting/Scripting.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ManagedGCHandle.h"

ScriptingObjectPtr AttachScriptingWrapper(Object* object, ScriptingObjectPtr wrapper)
{
    ObjectCreationLock lock;
    if (ScriptingObjectPtr live = object->GetManagedWrapper().Resolve())
        return live;
    *reinterpret_cast<Object**>(reinterpret_cast<char*>(wrapper) + kScriptingCachedPtrOffset) = object;
    object->SetCachedScriptingObject(wrapper);
    return wrapper;
}
