#pragma once
// What variant selection asks of the shader-compiler extension plug-ins: whether a keyword set
// holds a keyword one of them reserved, and whether one of them handles a program stage. The
// player library, which keeps the extensions' configuration, installs its answers at start-up;
// without them both answers are false, as without plug-ins.
#include <cstdint>
#include "Runtime/Shaders/ShaderKeywordSet.h"

class IShaderCompilerExtensions
{
public:
    virtual ~IShaderCompilerExtensions() = default;
    virtual bool IsAnyReservedKeywordEnabled(const ShaderKeywordSet& keywords) = 0;
    // Stage: the program's stage index (0 to 5).
    virtual bool HandlesStage(int32_t stage) = 0;
};

// The installed answers, or null. Null removes them.
IShaderCompilerExtensions* GetShaderCompilerExtensions();
void SetShaderCompilerExtensions(IShaderCompilerExtensions* extensions);
