#pragma once
// The script-callable calls of the GameObject, Object, TextAsset, Scene and AsyncOperation
// classes: component queries, layer, activation, tags, lookups by name, names, cloning and the
// small asset and scene reads. Main thread.
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

class GameObject;

// Whether the game object's transform and its ancestors carry the "/"-separated names of the
// path, the last name being the game object's own; an absolute path must end at a root.
bool GameObjectMatchesPath(GameObject& gameObject, const core::string& path, bool absolute);
// The first active game object, tagged ones first, whose path matches; a leading "/" makes the
// path absolute; an empty remainder finds nothing.
GameObject* FindGameObjectByPath(const core::string& path);

// Hands the internal calls of these classes over by name.
void AddGameObjectBindings();
