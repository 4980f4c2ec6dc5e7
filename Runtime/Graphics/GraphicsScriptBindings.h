#pragma once
// The script calls of the immediate-mode matrix stack (GL.PushMatrix, GL.PopMatrix,
// GL.LoadOrtho) and of Graphics (blits, the immediate-mode GUI's texture draw, the instance limit
// of instanced mesh drawing). Main thread.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector4.h"

// The argument record of Graphics.Internal_DrawTexture, laid out as its managed struct.
struct DrawTextureArguments
{
    Rectf screenRect;
    Rectf sourceRect;
    int32_t leftBorder;
    int32_t rightBorder;
    int32_t topBorder;
    int32_t bottomBorder;
    ColorRGBAf color;
    Vector4f borderWidths;
    Vector4f cornerRadiuses;
    int32_t pass;
    int32_t reserved;
    ScriptingObjectPtr texture;
    ScriptingObjectPtr material;
};
static_assert(sizeof(DrawTextureArguments) == 120, "the draw-texture record crosses to scripts as 120 bytes");

void AddGraphicsScriptBindings();
