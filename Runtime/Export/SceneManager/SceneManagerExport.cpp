#include "Runtime/Export/SceneManager/SceneManagerExport.h"

#include "Runtime/Export/Scripting/AsyncOperationExport.h"
#include "Runtime/SceneManager/LoadSceneOperation.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/SceneManager/VuzadScene.h"
#include "Runtime/Scripting/ScriptingExceptions.h"

const char* SceneNameFromHandle(int32_t handle)
{
    RuntimeSceneManager* manager = GetSceneManager();
    VuzadScene* scene = manager != nullptr ? manager->GetSceneByHandle(handle) : nullptr;
    return scene != nullptr ? scene->GetName().c_str() : nullptr;
}

int32_t GetActiveSceneHandle()
{
    RuntimeSceneManager* manager = GetSceneManager();
    const VuzadScene* scene = manager != nullptr ? manager->GetActiveScene() : nullptr;
    return scene != nullptr ? scene->GetHandle() : 0;
}

int32_t GetSceneHandleAt(int32_t index, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    RuntimeSceneManager* manager = GetSceneManager();
    const int32_t count = manager != nullptr ? manager->GetSceneCount() : 0;
    if (index < 0 || index >= count)
    {
        *exception = CreateIndexOutOfRangeException("Scene index \"%d\" is out of range.", index);
        return 0;
    }
    return manager->GetSceneAt(index)->GetHandle();
}

ScriptingObjectPtr LoadSceneAsyncFromScripting(const core::string& name, int32_t buildIndex, const LoadSceneParameters& parameters,
                                               bool mustCompleteNextFrame, ScriptingExceptionPtr* exception)
{
    *exception = nullptr;
    RuntimeSceneManager* manager = GetSceneManager();
    LoadSceneOperation* operation =
        manager != nullptr ? manager->LoadSceneAsyncByNameOrIndex(name, buildIndex, parameters, mustCompleteNextFrame) : nullptr;
    return operation != nullptr ? CreateManagedAsyncOperation(operation) : nullptr;
}
