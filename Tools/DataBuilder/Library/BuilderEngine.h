#pragma once
// The engine as the data builder runs it, on top of the process start (memory, static
// initialisations, the virtual file system): every engine class registered, numbered and
// initialised, the manager table's classes resolved, the class-ID remap built and the persistent
// manager created, so that objects can be produced, given file identities and written. Nothing
// is loaded, rendered or run.

// Once per process; StopBuilderEngine undoes it in reverse.
void StartBuilderEngine();
void StopBuilderEngine();

// The managed runtime over the folder of the assemblies, for content with scripts; at most once
// per process, after StartBuilderEngine. StopBuilderEngine shuts it down again; every object
// that holds a managed instance must be gone by then. False after an error report.
bool StartBuilderScripting(const char* assemblyFolder);
