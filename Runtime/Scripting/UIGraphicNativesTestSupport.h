#pragma once
// Texture rows for managed UI code in tests and benchmarks, until the texture objects come: the
// staged white texture answers with a texture made once through the asset faces' test assembly,
// and the texel size is that of the tests' 4 x 4 textures.
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectTestSupport.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "VzTestPaths.h"

namespace UIGraphicNativesTest
{
// A new managed 2D texture of the engine's type; null when the assembly is missing.
inline ScriptingObjectPtr NewTexture(int32_t width, int32_t height)
{
    ScriptingImagePtr image = ScriptingLoadAssemblyImage(VZ_MANAGED_DIR "/AssetFaceTests.dll");
    ScriptingClassPtr klass = image != nullptr ? ScriptingClassFromName(image, "AssetFaceTests", "AssetFaces") : nullptr;
    ScriptingMethodPtr method = klass != nullptr ? ScriptingClassFindMethod(klass, "NewTexture", 2) : nullptr;
    if (method == nullptr)
        return nullptr;
    ScriptingInvocation invocation(method);
    invocation.AddInt(width);
    invocation.AddInt(height);
    ScriptingExceptionPtr exception = nullptr;
    ScriptingObjectPtr texture = invocation.Invoke(&exception);
    return exception == nullptr ? texture : nullptr;
}

inline Object* s_WhiteTexture = nullptr;

inline ScriptingObjectPtr TestWhiteTexture()
{
    if (s_WhiteTexture == nullptr)
        s_WhiteTexture = Object::Produce(nullptr, &Texture2D::GetClassTypeStatic(), kInstanceIDNone, kMemBaseObject, kCreateDefault);
    return s_WhiteTexture != nullptr ? ScriptingWrapperFor(s_WhiteTexture) : nullptr;
}

inline void TestTexelSize(ScriptingObjectPtr, Vector2f* texel)
{
    *texel = Vector2f(0.25f, 0.25f);
}

inline void RegisterTextureRows()
{
    static const bool registered = [] {
        ScriptingRegisterRawInternalCall("VuzadEngine.Texture2D::get_whiteTexture", reinterpret_cast<const void*>(&TestWhiteTexture));
        ScriptingRegisterRawInternalCall("VuzadEngine.Texture::get_texelSize_Injected", reinterpret_cast<const void*>(&TestTexelSize));
        return true;
    }();
    (void)registered;
}
} // namespace UIGraphicNativesTest
