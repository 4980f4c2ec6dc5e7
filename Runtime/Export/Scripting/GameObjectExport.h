#pragma once
// Adding a component of a managed type to a game object and creating named game objects, as the
// game object's script calls do them. Refusals are log entries and a null result. Main thread.
#include "Runtime/BaseClasses/ScriptingTypes.h"

class GameObject;

// The wrapper of the new component, or null after logging why none was added.
ScriptingObjectPtr MonoAddComponentWithType(GameObject& gameObject, ScriptingObjectPtr systemType);
// A new game object with a Transform; a null name gives "New Game Object", "" stays empty.
GameObject& CreateGameObjectNamed(const char* name);

// Hands the game object's internal calls over by name.
void AddGameObjectExportBindings();
