#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"

ScriptingObjectPtr ScreenCapture_CaptureScreenshotAsTexture(int32_t superSize, int32_t stereoCaptureMode)
{
    Texture2D* texture = CaptureScreenshotAsTexture(superSize, stereoCaptureMode);
    return texture != nullptr ? ScriptingWrapperFor(texture) : nullptr;
}

void ScreenCapture_CaptureScreenshotIntoRenderTexture(ScriptingObjectPtr renderTexture)
{
    CaptureScreenshotIntoRenderTexture(ObjectArgumentMarshal<RenderTexture>(renderTexture).GetNative());
}
