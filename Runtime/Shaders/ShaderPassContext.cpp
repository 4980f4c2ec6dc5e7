/*
 * Holds one file-wide context pointer and the deep copy between contexts. CreateGlobalPassContext
 * has to run before GetGlobalPassContext, which dereferences the pointer. DestroyGlobalPassContext
 * resets it to null, so a context can be created again afterwards.
 */
#include "Runtime/Shaders/ShaderPassContext.h"

#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
ShaderPassContext* s_GlobalPassContext = nullptr;
}

void ShaderPassContext::CopyFrom(const ShaderPassContext& source)
{
    keywords = source.keywords;
    properties.CopyFrom(source.properties);
    applyStencilState = source.applyStencilState;
    replayFlag = source.replayFlag;
}

void CreateGlobalPassContext()
{
    VZ_ASSERT(s_GlobalPassContext == nullptr, "the global pass context is created once");
    // A second call that gets past the assertion keeps the existing context and its values.
    if (s_GlobalPassContext == nullptr)
        s_GlobalPassContext = VZ_NEW(ShaderPassContext, kMemShader)(kMemShader);
}

void DestroyGlobalPassContext()
{
    VZ_DELETE(s_GlobalPassContext, kMemShader);
    s_GlobalPassContext = nullptr;
}

bool HasGlobalPassContext()
{
    return s_GlobalPassContext != nullptr;
}

ShaderPassContext& GetGlobalPassContext()
{
    VZ_ASSERT(s_GlobalPassContext != nullptr, "the global pass context exists");
    return *s_GlobalPassContext;
}
