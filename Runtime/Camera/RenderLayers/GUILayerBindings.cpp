/*
 * Carries two script calls to native code, unwrapping the script objects on the way in and
 * wrapping the element found on the way out.
 */
#include "Runtime/Camera/RenderLayers/GUILayerBindings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Camera/RenderLayers/GUITexture.h"
#include "Runtime/Graphics/GraphicsScriptBindings.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Scripting/Scripting.h"

ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, Vector2f* screenPosition)
{
    GUILayer* layer = SelfOrRaise<GUILayer>(self);
    if (layer == nullptr)
        return nullptr;
    // Only elements already taken in by a layer render can be found here.
    GUIElement* hit = GUILayer::HitTest(*layer, *screenPosition);
    // A miss returns null to the script without asking for a wrapper.
    return hit != nullptr ? ScriptingWrapperFor(hit) : nullptr;
}

void Graphics_Internal_DrawTexture(DrawTextureArguments* args)
{
    if (args == nullptr)
        return;
    // Texture and material may be null here: DrawGUITexture reports a null texture and draws
    // nothing, and replaces a null material with its default.
    DrawGUITexture(args->screenRect,
                   ObjectArgumentMarshal<Texture>(args->texture).GetNative(),
                   args->sourceRect,
                   args->leftBorder,
                   args->rightBorder,
                   args->topBorder,
                   args->bottomBorder,
                   ColorRGBA32(args->color),
                   args->borderWidths,
                   args->cornerRadiuses,
                   ObjectArgumentMarshal<Material>(args->material).GetNative(),
                   args->pass);
}
