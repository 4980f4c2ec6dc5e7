// The script-callable renderer, line-renderer and trail-renderer calls, each forwarded to the
// component; the width and colour setters edit the renderer's own copy of its parameters.
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsRendering.gen.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"

// When SelfOrRaise gives no renderer, *ret is left unwritten.
void Renderer_get_bounds_Injected(ScriptingObjectPtr self, AABB* ret)
{
    if (Renderer* renderer = SelfOrRaise<Renderer>(self))
        *ret = renderer->GetWorldAABB();
}

// Goes through GetMaterialInstance for slot 0, whereas the setter below assigns a shared material
// by its ID.
ScriptingObjectPtr Renderer_GetMaterial(ScriptingObjectPtr self)
{
    Renderer* renderer = SelfOrRaise<Renderer>(self);
    return renderer != nullptr ? ScriptingWrapperFor(renderer->GetMaterialInstance(0)) : nullptr;
}

// A null material is valid input: it assigns kInstanceIDNone, which empties the reference.
void Renderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr m)
{
    if (Renderer* renderer = SelfOrRaise<Renderer>(self))
    {
        Material* material = ObjectArgumentMarshal<Material>(m).GetNative();
        renderer->SetSharedMaterial(material != nullptr ? material->GetInstanceID() : kInstanceIDNone);
    }
}

// Collects GetMaterialInstance for each slot, so array positions match slot indices.
ScriptingArrayPtr Renderer_GetMaterialArray(ScriptingObjectPtr self)
{
    Renderer* renderer = SelfOrRaise<Renderer>(self);
    if (renderer == nullptr)
        return nullptr;
    // Native pointers are gathered in temporary memory first, since the managed array is made in
    // one call from a contiguous block.
    dynamic_array<Object*> materials(kMemTempAlloc);
    for (int32_t i = 0; i < renderer->GetMaterialCount(); ++i)
        materials.push_back(renderer->GetMaterialInstance(i));
    ScriptingArrayPtr array = MakeManagedArrayOfObjects(materials.data(), materials.size(), FindManagedClassForNativeType("Material", "Core"));
    // A null array is reported to the script as out of memory; null is still returned afterwards.
    if (array == nullptr)
        RaiseOutOfMemoryException();
    return array;
}

void Renderer_set_enabled(ScriptingObjectPtr self, bool value)
{
    if (Renderer* renderer = SelfOrRaise<Renderer>(self))
        renderer->SetEnabled(value);
}

// The renderer holds a layer value, while scripts see the layer's unique ID, so the tag manager
// translates. The result is 0 when either the renderer or the tag manager is absent.
int32_t Renderer_get_sortingLayerID(ScriptingObjectPtr self)
{
    Renderer* renderer = SelfOrRaise<Renderer>(self);
    const TagManager* tags = GetTagManager();
    return renderer != nullptr && tags != nullptr ? int32_t(tags->GetSortingLayerUniqueIDFromValue(renderer->GetSortingLayer())) : 0;
}

int32_t Renderer_get_sortingOrder(ScriptingObjectPtr self)
{
    Renderer* renderer = SelfOrRaise<Renderer>(self);
    return renderer != nullptr ? renderer->GetSortingOrder() : 0;
}

// Keeps the low 16 bits, so values outside the 16-bit range wrap and are not clamped: 40000
// (0x9C40) becomes -25536, and 65536 becomes 0.
void Renderer_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    if (Renderer* renderer = SelfOrRaise<Renderer>(self))
        renderer->SetSortingOrder(int16_t(uint16_t(uint32_t(value) & 0xFFFF)));
}

void LineRenderer_set_startWidth(ScriptingObjectPtr self, float value)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->GetWritableParameters().SetStartWidth(value);
}

void LineRenderer_set_endWidth(ScriptingObjectPtr self, float value)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->GetWritableParameters().SetEndWidth(value);
}

// The colour arrives by pointer and is dereferenced unchecked, so callers must pass a valid one.
void LineRenderer_set_startColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->GetWritableParameters().SetStartColor(*value);
}

void LineRenderer_set_endColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->GetWritableParameters().SetEndColor(*value);
}

// The component checks the count: a negative one logs an error and leaves no points. Growing keeps
// the existing points and adds new ones at the origin.
void LineRenderer_set_positionCount(ScriptingObjectPtr self, int32_t value)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->SetPositionsCount(value);
}

// An index at or past the position count is refused by the component with a console error, so the
// count has to be raised before new points are set.
void LineRenderer_SetPosition_Injected(ScriptingObjectPtr self, int32_t index, Vector3f* position)
{
    if (LineRenderer* line = SelfOrRaise<LineRenderer>(self))
        line->SetPosition(index, *position);
}

// A missing trail reads as 0, which a caller cannot tell from a lifetime of 0 by the value alone.
float TrailRenderer_get_time(ScriptingObjectPtr self)
{
    TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self);
    return trail != nullptr ? trail->GetTime() : 0.0f;
}

void TrailRenderer_set_time(ScriptingObjectPtr self, float value)
{
    if (TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self))
        trail->SetTime(value);
}

// Reads the parameters in place; only the setters ask for the writable block, so polling a width
// causes no copy.
float TrailRenderer_get_startWidth(ScriptingObjectPtr self)
{
    TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self);
    return trail != nullptr ? trail->GetParameters().GetStartWidth() : 0.0f;
}

void TrailRenderer_set_startWidth(ScriptingObjectPtr self, float value)
{
    if (TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self))
        trail->GetWritableParameters().SetStartWidth(value);
}

float TrailRenderer_get_endWidth(ScriptingObjectPtr self)
{
    TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self);
    return trail != nullptr ? trail->GetParameters().GetEndWidth() : 0.0f;
}

// Must go through the writable block: a geometry job may still hold the current one and has to
// keep seeing the widths it started with.
void TrailRenderer_set_endWidth(ScriptingObjectPtr self, float value)
{
    if (TrailRenderer* trail = SelfOrRaise<TrailRenderer>(self))
        trail->GetWritableParameters().SetEndWidth(value);
}
