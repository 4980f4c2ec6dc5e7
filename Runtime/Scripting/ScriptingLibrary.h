#pragma once
// The scripting library's start-up registration.

// Binds the scripting library's classes to the class table. Called before RegisterAllClasses,
// by RegisterEngineLibraries (Runtime/Misc/PlayerLibrary.h).
void RegisterScriptingLibrary();
