#pragma once
// The scene queries and the asynchronous scene load behind the scene-manager script calls.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"

struct LoadSceneParameters;

// The name of the loaded scene with that handle; null when there is none.
const char* SceneNameFromHandle(int32_t handle);
// The explicitly active scene, else the last loaded one; 0 when there is none.
int32_t GetActiveSceneHandle();
// The handle of the loaded scene at the index; 0 and IndexOutOfRangeException in the slot for an
// index outside the loaded scenes.
int32_t GetSceneHandleAt(int32_t index, ScriptingExceptionPtr* exception);
// Registers the scene-manager script calls.
void AddSceneManagerBindings();
// Starts the load; its managed operation, or null when the scene manager refused it.
ScriptingObjectPtr LoadSceneAsyncFromScripting(const core::string& name, int32_t buildIndex, const LoadSceneParameters& parameters,
                                               bool mustCompleteNextFrame, ScriptingExceptionPtr* exception);
