#pragma once
// The scripting library's start-up registration.

// Binds the scripting library's classes to the class table and its internal calls to the call
// table. Called before RegisterAllClasses, by RegisterEngineLibraries (Runtime/Misc/PlayerLibrary.h).
void RegisterScriptingLibrary();
