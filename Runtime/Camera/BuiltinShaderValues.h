#pragma once
// The built-in keyword positions and the value writes that settings and light constants share:
// vectors, matrices and textures by interned name into a pass context's property sheet, keywords
// by their fixed position in the built-in keyword set.
#include <cstdint>
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Shaders/ShaderImpl/FastPropertyName.h"
#include "Runtime/Shaders/ShaderPassContext.h"

// Positions in the global built-in keyword set, in the shader keyword system's registration order.
enum BuiltinKeyword : int32_t
{
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordShadowsDepth = 5,
    kKeywordShadowsScreen = 6,
    kKeywordShadowsCube = 7,
    kKeywordShadowsSoft = 8,
    kKeywordShadowsSplitSpheres = 9,
    kKeywordShadowsSingleCascade = 10,
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDynamicLightmapOn = 13,
    kKeywordLightmapShadowMixing = 14,
    kKeywordShadowsShadowmask = 15,
    kKeywordFogLinear = 17,
    kKeywordFogExp = 18,
    kKeywordFogExp2 = 19,
    kKeywordVertexLightOn = 21,
};

inline void SetBuiltinKeyword(ShaderPassContext& context, int32_t keyword, bool enabled)
{
    if (enabled)
        context.keywords.Enable(keyword);
    else
        context.keywords.Disable(keyword);
}

// Passes read built-in names from the built-in values only: a built-in vector or matrix is also
// written there (matrices into the main-thread device's built-in state).
void SetShaderVector(ShaderPassContext& context, const FastPropertyName& name, const Vector4f& value);
void SetShaderMatrix(ShaderPassContext& context, const FastPropertyName& name, const Matrix4x4f& value);

// The texture with its dimension (2 for 2D).
inline void SetShaderTexture(ShaderPassContext& context, const FastPropertyName& name, TextureID texture, int32_t dimension)
{
    context.properties.SetTextureByID(name.index, texture, dimension, 0);
}
