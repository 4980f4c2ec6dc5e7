#pragma once
// The object model's start for a test executable whose environment registers the classes itself:
// the bound classes registered, every class numbered, the managers resolved and the messages
// initialised, as the player's start runs it after its libraries' registrations.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerTable.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Testing/TestConsoleCapture.h"

inline void StartObjectModelForTests()
{
    RegisterAllClasses();
    GetTypeManager().InitializeAllTypes();
    GetManagerContext().ResolveManagerTypes();
    TestConsoleCapture quiet;
    GetMessageHandler().Initialize(Object::GetClassTypeStatic());
    GetTypeManager().CallInitializeClass();
    GetMessageHandler().ResolveCallbacks();
}
