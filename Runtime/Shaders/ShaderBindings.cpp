#include "Runtime/Shaders/ShaderBindings.h"

#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Shaders/ScriptMapper.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"

// The property identifier of a name (a null name reads as ""). Scripts run after start-up, so the
// table exists; the name is interned at once, never queued.
int32_t Shader_PropertyToID(ScriptingStringPtr name)
{
    ShaderPropertyNameTable* table = GetShaderPropertyNameTable();
    return table != nullptr ? table->Intern(ScriptingStringToCoreString(name).c_str()) : -1;
}

// The shader the build registered under the name (or its current name); null when none.
ScriptingObjectPtr Shader_Find(ScriptingStringPtr name)
{
    const ScriptMapper* mapper = GetScriptMapper();
    const core::string text = ScriptingStringToCoreString(name);
    return mapper != nullptr ? ScriptingWrapperFor(mapper->FindShader(text.c_str())) : nullptr;
}

bool Shader_get_isSupported(ScriptingObjectPtr self)
{
    const Shader* shader = SelfOrRaise<Shader>(self);
    return shader != nullptr && shader->IsSupported();
}
