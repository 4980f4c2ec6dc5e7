#include "Runtime/Scripting/ScriptingLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Export/Debug/DebugBindings.h"
#include "Runtime/Export/Math/GradientBindings.h"
#include "Runtime/Export/Math/MathBindings.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/EngineValueClassBindings.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
const ClassBinding kScriptingClasses[] = {
    {"TextAsset", &TextAsset::RegisterClass},
    {"MonoScript", &MonoScript::RegisterClass},
    {"MonoManager", &MonoManager::RegisterClass},
    {"MonoBehaviour", &MonoBehaviour::RegisterClass},
};
}

void RegisterScriptingLibrary()
{
    AddClassBindings(kScriptingClasses, std::size(kScriptingClasses));
    AddEngineValueClassBindings();
    AddGradientBindings();
    AddMathBindings();
    AddDebugBindings();
    AddMonoBehaviourBindings();
}
