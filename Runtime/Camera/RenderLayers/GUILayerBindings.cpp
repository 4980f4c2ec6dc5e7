#include "Runtime/Camera/RenderLayers/GUILayerBindings.h"
#include "Runtime/Camera/RenderLayers/GUILayer.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsGfxDevice.gen.h"
#include "Runtime/Scripting/Scripting.h"

ScriptingObjectPtr GUILayer_HitTest_Injected(ScriptingObjectPtr self, Vector2f* screenPosition)
{
    GUILayer* layer = SelfOrRaise<GUILayer>(self);
    if (layer == nullptr)
        return nullptr;
    GUIElement* hit = GUILayer::HitTest(*layer, *screenPosition);
    return hit != nullptr ? ScriptingWrapperFor(hit) : nullptr;
}
