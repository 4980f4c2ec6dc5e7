#pragma once
// The object model library's start-up registration.

// Binds the object model's classes to the class table. Called before RegisterAllClasses; the
// engine's start calls it through RegisterEngineLibraries (Runtime/Misc/PlayerLibrary.h).
void RegisterObjectModelLibrary();
