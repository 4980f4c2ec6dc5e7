#include "Tools/DataBuilder/Library/BuilderEngine.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/Misc/PlayerLibrary.h"
#include "Runtime/Serialize/PathNamePersistentManager.h"
#include "Runtime/Serialize/SerializedFile.h"

void StartBuilderEngine()
{
    RegisterEngineLibraries();
    RegisterAllClasses();
    TypeManager& types = GetTypeManager();
    types.InitializeAllTypes();
    GetManagerContext().ResolveManagerTypes();
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    types.CallInitializeClass();
    GetMessageHandler().ResolveCallbacks();
    types.CallPostInitializeClass();
    ClassIDRemap::Build();
    CreatePathNamePersistentManager();
}

void StopBuilderEngine()
{
    DestroyPersistentManager();
    ClassIDRemap::Clear();
    GetTypeManager().CallCleanupClass();
}
