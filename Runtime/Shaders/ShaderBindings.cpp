#include "Runtime/Shaders/ShaderBindings.h"

#include <iterator>
#include "Runtime/Scripting/RegistrationTables.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

namespace
{
// The property identifier of a name (a null name reads as ""). Scripts run after start-up, so the
// table exists; the name is interned at once, never queued.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    return table != nullptr ? table->Intern(ScriptingStringToCoreString(name).c_str()) : -1;
}

const InternalCallBinding kShaderBindings[] = {
    {"VuzadEngine.Shader::PropertyToID", reinterpret_cast<const void*>(&Shader_PropertyToID)},
};
}

void AddShaderPropertyBindings()
{
    AddInternalCallBindings(kShaderBindings, std::size(kShaderBindings));
}
