#pragma once
// The player library's start-up registration, and the registration of every library.

// Binds the player's classes to the class table and its modules (core, jobs) to the module list.
void RegisterPlayerLibrary();

// Hands the player's internal-call binding lists to the internal-call table (RegisterPlayerLibrary
// does it too); test executables that start the scripting runtime without the player's classes
// call it before the start.
void AddPlayerInternalCallBindings();

// Every library's registration function, lowest library first: the first step of the engine's
// start, once, before RegisterAllClasses, ModuleRegistry::InitializeModules and the scripting
// runtime's start.
void RegisterEngineLibraries();
