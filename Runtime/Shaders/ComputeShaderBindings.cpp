#include "Runtime/Shaders/ComputeShaderBindings.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGraphics.gen.h"
#include "Runtime/Shaders/ComputeShader.h"

// The kernel's index by name, -1 (logged) when the shader's variant has none of that name.
int32_t ComputeShader_FindKernel(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    ComputeShader* shader = SelfOrRaise<ComputeShader>(self);
    if (shader == nullptr)
        return -1;
    StringArgumentMarshal text(name);
    return shader->FindKernel(FastPropertyName(text.ToCoreString().c_str()));
}
