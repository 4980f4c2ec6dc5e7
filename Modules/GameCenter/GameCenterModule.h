#pragma once
// The Game Center module: its registration by name, its internal calls, and the player-loop step
// "PostLateUpdate/ExecuteGameCenterCallbacks", which the module's initialisation fills with the
// callback queue's pump.

// Binds the module's registration and the script-callable functions (before the engine starts).
void RegisterGameCenterLibrary();
class ModuleRegistry;
// Appends the module (no engine classes) to the process's module registry, or to the given one,
// with its three callbacks.
void RegisterModule_GameCenter();
void RegisterGameCenterModule(ModuleRegistry& registry);
bool IsGameCenterModuleInitialized();
