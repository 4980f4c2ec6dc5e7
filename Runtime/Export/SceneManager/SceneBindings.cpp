// The script-callable scene queries (a loaded scene's name, the scene count, the active scene, the
// scene at an index) and the asynchronous scene load.
#include "Runtime/Export/SceneManager/SceneManagerExport.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

// Null when no loaded scene has the handle.
ScriptingStringPtr Scene_GetNameInternal(int32_t sceneHandle)
{
    const char* name = SceneNameFromHandle(sceneHandle);
    return name != nullptr ? ScriptingStringNew(name) : nullptr;
}

int32_t SceneManager_get_sceneCount()
{
    RuntimeSceneManager* manager = GetSceneManager();
    return manager != nullptr ? manager->GetSceneCount() : 0;
}

void SceneManager_GetActiveScene_Injected(int32_t* ret)
{
    *ret = GetActiveSceneHandle();
}

// The handle is written (0 out of range) before the exception is raised.
void SceneManager_GetSceneAt_Injected(int32_t index, int32_t* ret)
{
    ExceptionSlot exception;
    *ret = GetSceneHandleAt(index, exception.Get());
}

// The load's operation, or null when the scene manager refused it.
ScriptingObjectPtr SceneManager_LoadSceneAsyncNameIndexInternal_Injected(ScriptingStringPtr sceneName, int32_t sceneBuildIndex,
                                                                         LoadSceneParameters* parameters, bool mustCompleteNextFrame)
{
    ExceptionSlot exception;
    const core::string name = ScriptingStringToCoreString(sceneName);
    return LoadSceneAsyncFromScripting(name, sceneBuildIndex, *parameters, mustCompleteNextFrame, exception.Get());
}
