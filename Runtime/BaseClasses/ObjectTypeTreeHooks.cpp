#include "Runtime/BaseClasses/ObjectTypeTreeHooks.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/GameObjectQueries.h"
#include "Runtime/Serialize/TypeTreeCache.h"

namespace
{
const TypeTreeCacheObjectHooks kHooks = {
    [](const Object& object) { return object.GetClassType()->classID; },
    [](const Object& object) { return object.GetClassType()->size; },
    [](const Object& object) { return GetIManagedObjectHost(const_cast<Object*>(&object)) != nullptr; },
    [](Object& object, TypeTreeGenerator& generator) { object.VirtualRedirectTransfer(generator); },
};
}

void InstallObjectTypeTreeHooks()
{
    SetTypeTreeCacheObjectHooks(&kHooks);
}
