#include "Runtime/Scripting/ScriptingLibrary.h"
#include <iterator>
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Scripting/TextAsset.h"

namespace
{
const ClassBinding kScriptingClasses[] = {
    {"TextAsset", &TextAsset::RegisterClass},
};
}

void RegisterScriptingLibrary()
{
    AddClassBindings(kScriptingClasses, std::size(kScriptingClasses));
}
