/*
 * Turns the script calls for screen capture into calls of the native capture functions, converting
 * arguments and the returned texture on the way; no capture logic lives here.
 */
#include "Modules/ScreenCapture/CaptureScreenshot.h"
#include "Modules/ScreenCapture/Public/CaptureScreenshot.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"

ScriptingObjectPtr ScreenCapture_CaptureScreenshotAsTexture(int32_t superSize, int32_t stereoCaptureMode)
{
    Texture2D* texture = CaptureScreenshotAsTexture(superSize, stereoCaptureMode);
    // Without a texture the script gets a null object, not a wrapper around nothing.
    return texture != nullptr ? ScriptingWrapperFor(texture) : nullptr;
}

void ScreenCapture_CaptureScreenshot(ScriptingStringPtr filename, int32_t superSize, int32_t stereoCaptureMode)
{
    // The file need not exist when this returns.
    RequestScreenshotFile(ScriptingStringToCoreString(filename), superSize, stereoCaptureMode);
}

void ScreenCapture_CaptureScreenshotIntoRenderTexture(ScriptingObjectPtr renderTexture)
{
    CaptureScreenshotIntoRenderTexture(ObjectArgumentMarshal<RenderTexture>(renderTexture).GetNative());
}
