#include "Runtime/Shaders/ShaderBindings.h"

#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

// The property identifier of a name (a null name reads as ""). Scripts run after start-up, so the
// table exists; the name is interned at once, never queued.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    return table != nullptr ? table->Intern(ScriptingStringToCoreString(name).c_str()) : -1;
}
