#pragma once
// The class registration of the engine's modules, run at start-up after the object registry
// exists and before the type registry numbers the classes.

// The classes of the core module, registered with the module name "Core".
void RegisterCoreModuleClasses();
// The message parameter types first, then every module's classes.
void RegisterAllClasses();
