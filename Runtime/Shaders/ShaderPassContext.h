#pragma once
// What a pass needs besides the material: the globally enabled keywords and the global shader
// property values. One global context lives from graphics start-up to shutdown; render loops take
// copies of it.
#include "Runtime/Shaders/ShaderKeywordSet.h"
#include "Runtime/Shaders/ShaderPropertySheet.h"

class ShaderPassContext
{
public:
    explicit ShaderPassContext(MemLabelId label = kMemShader)
        : properties(label)
    {
    }

    void CopyFrom(const ShaderPassContext& source);

    ShaderKeywordSet keywords;
    ShaderPropertySheet properties;
    // Set: pass application binds each pass's stencil state with its reference; clear: only the
    // reference reaches the device's global stencil reference bits.
    bool applyStencilState = true;
    // 1 while a command buffer replays into the context (the replay saves and restores it).
    uint8_t replayFlag = 0;
};

// The global context: created during graphics start-up, destroyed at shutdown.
void CreateGlobalPassContext();
void DestroyGlobalPassContext();
bool HasGlobalPassContext();
ShaderPassContext& GetGlobalPassContext();
