// The UI module's script-callable functions: canvases, canvas groups, canvas renderers, the rect
// utility and the UI profiler samples. An instance call on a null or destroyed object raises
// NullReferenceException before any effect; object arguments arrive as their native objects, null
// when null or destroyed.
#include "Modules/UI/Canvas.h"
#include "Modules/UI/CanvasGroup.h"
#include "Modules/UI/CanvasRenderServices.h"
#include "Modules/UI/CanvasRenderer.h"
#include "Modules/UI/RectTransformUtility.h"
#include "Modules/UI/UIModule.h"
#include "Modules/UI/UIVertexStreams.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsUI.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Transform/RectTransform.h"

using UI::Canvas;
using UI::CanvasGroup;
using UI::CanvasRenderer;

namespace
{
// Converts an object argument without raising, unlike SelfOrRaise for the instance itself. A null
// result is passed on, and the called function decides what it means.
template<typename T>
T* Native(ScriptingObjectPtr object)
{
    return ObjectArgumentMarshal<T>(object).GetNative();
}

// A camera is looked up by instance ID through the canvas camera lookup, not through Native, so a
// camera that no longer resolves gives null. The null check comes first because the ID is read
// from the object.
Camera* CameraArgument(ScriptingObjectPtr camera)
{
    return camera != nullptr ? UI::ResolveCanvasCamera(ScriptingObjectGetInstanceID(camera)) : nullptr;
}
}

// ------------------------------------------------------------------------------------------
// Canvas

int32_t Canvas_get_renderMode(ScriptingObjectPtr self)
{
    // SelfOrRaise gives null after raising and native code runs on, so each instance call here
    // tests the pointer and leaves with a neutral value.
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    // The effective mode, not the stored one: a camera-mode canvas whose camera is gone reads 0
    // (overlay) instead of 1.
    return canvas != nullptr ? canvas->GetEffectiveRenderMode() : 0;
}

bool Canvas_get_isRootCanvas(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    // The && keeps a failed self from being dereferenced and makes the answer false; the other
    // bool getters do the same.
    return canvas != nullptr && canvas->IsRootCanvas();
}

float Canvas_get_scaleFactor(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr ? canvas->GetScaleFactor() : 0.0f;
}

void Canvas_set_scaleFactor(ScriptingObjectPtr self, float value)
{
    // When self is null or destroyed the write is skipped; the setters below follow the same form.
    if (Canvas* canvas = SelfOrRaise<Canvas>(self))
        canvas->SetScaleFactor(value);
}

float Canvas_get_referencePixelsPerUnit(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr ? canvas->GetReferencePixelsPerUnit() : 0.0f;
}

void Canvas_set_referencePixelsPerUnit(ScriptingObjectPtr self, float value)
{
    if (Canvas* canvas = SelfOrRaise<Canvas>(self))
        canvas->SetReferencePixelsPerUnit(value);
}

bool Canvas_get_pixelPerfect(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr && canvas->GetPixelPerfect();
}

int32_t Canvas_get_renderOrder(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr ? canvas->GetRenderOrder() : 0;
}

bool Canvas_get_overrideSorting(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr && canvas->GetOverrideSorting();
}

void Canvas_set_overrideSorting(ScriptingObjectPtr self, bool value)
{
    if (Canvas* canvas = SelfOrRaise<Canvas>(self))
        canvas->SetOverrideSorting(value);
}

int32_t Canvas_get_sortingOrder(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    // Widening keeps the sign, so a stored -25536 reads as -25536 and not as 40000.
    return canvas != nullptr ? int32_t(canvas->GetSortingOrder()) : 0;
}

// Values from -32768 to 32767 are stored as given; others keep only their low 16 bits, so 40000
// becomes -25536 and 65536 becomes 0. A script that reads the order back may therefore get another
// number than it set.
void Canvas_set_sortingOrder(ScriptingObjectPtr self, int32_t value)
{
    // The stored order is 16 bits wide.
    if (Canvas* canvas = SelfOrRaise<Canvas>(self))
        canvas->SetSortingOrder(static_cast<int16_t>(value));
}

int32_t Canvas_get_targetDisplay(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr ? canvas->GetTargetDisplay() : 0;
}

int32_t Canvas_get_sortingLayerID(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    return canvas != nullptr ? canvas->GetSortingLayerID() : 0;
}

// The layer ID passes at its full 32 bits; unlike the sorting order it must not be narrowed, or it
// would name another layer.
void Canvas_set_sortingLayerID(ScriptingObjectPtr self, int32_t value)
{
    if (Canvas* canvas = SelfOrRaise<Canvas>(self))
        canvas->SetSortingLayerID(value);
}

ScriptingObjectPtr Canvas_get_rootCanvas(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    // GetRootCanvas returns a reference, so there is always a canvas to wrap; for a canvas that is
    // its own root the script gets the same canvas back.
    return canvas != nullptr ? ScriptingWrapperFor(&canvas->GetRootCanvas()) : nullptr;
}

ScriptingObjectPtr Canvas_get_worldCamera(ScriptingObjectPtr self)
{
    Canvas* canvas = SelfOrRaise<Canvas>(self);
    // The lookup only tests that the camera still exists. Without it, the ID of a destroyed camera
    // would go on to the wrapper call below.
    if (canvas == nullptr || UI::ResolveCanvasCamera(canvas->GetCameraInstanceID()) == nullptr)
        return nullptr;
    // Wrapped by ID, so the Camera pointer is not needed as an Object here.
    return ScriptingWrapperForInstanceID(canvas->GetCameraInstanceID());
}

ScriptingObjectPtr Canvas_GetDefaultCanvasMaterial()
{
    // May create the material on the first call. The render pipeline is asked each time, so two
    // calls can return different materials and a caller should not rely on getting the same one.
    return ScriptingWrapperFor(GetDefaultUIMaterial());
}

ScriptingObjectPtr Canvas_GetETC1SupportedCanvasMaterial()
{
    // Same lookup with its own cache entry, so the two calls do not share a built material.
    return ScriptingWrapperFor(GetETC1SupportedUIMaterial());
}

// ------------------------------------------------------------------------------------------
// CanvasGroup

float CanvasGroup_get_alpha(ScriptingObjectPtr self)
{
    CanvasGroup* group = SelfOrRaise<CanvasGroup>(self);
    return group != nullptr ? group->GetAlpha() : 0.0f;
}

void CanvasGroup_set_alpha(ScriptingObjectPtr self, float value)
{
    // The value goes on as given; nothing is clamped to 0..1 at this level.
    if (CanvasGroup* group = SelfOrRaise<CanvasGroup>(self))
        group->SetAlpha(value);
}

bool CanvasGroup_get_interactable(ScriptingObjectPtr self)
{
    CanvasGroup* group = SelfOrRaise<CanvasGroup>(self);
    return group != nullptr && group->GetInteractable();
}

bool CanvasGroup_get_blocksRaycasts(ScriptingObjectPtr self)
{
    CanvasGroup* group = SelfOrRaise<CanvasGroup>(self);
    return group != nullptr && group->GetBlocksRaycasts();
}

bool CanvasGroup_get_ignoreParentGroups(ScriptingObjectPtr self)
{
    CanvasGroup* group = SelfOrRaise<CanvasGroup>(self);
    return group != nullptr && group->GetIgnoreParentGroups();
}

// ------------------------------------------------------------------------------------------
// CanvasRenderer

void CanvasRenderer_set_hasPopInstruction(ScriptingObjectPtr self, bool value)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetHasPopInstruction(value);
}

int32_t CanvasRenderer_get_materialCount(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self);
    return renderer != nullptr ? renderer->GetMaterialCount() : 0;
}

void CanvasRenderer_set_materialCount(ScriptingObjectPtr self, int32_t value)
{
    // The count is handed on unchanged, so any limit on it is the renderer's to apply.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetMaterialCount(value);
}

void CanvasRenderer_set_popMaterialCount(ScriptingObjectPtr self, int32_t value)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetPopMaterialCount(value);
}

int32_t CanvasRenderer_get_absoluteDepth(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self);
    // -1 and not 0 for a failed self: it is also what a renderer outside any canvas answers, so it
    // cannot be taken for a real depth.
    return renderer != nullptr ? renderer->GetAbsoluteDepth() : -1;
}

bool CanvasRenderer_get_hasMoved(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self);
    return renderer != nullptr && renderer->HasMoved();
}

bool CanvasRenderer_get_cull(ScriptingObjectPtr self)
{
    CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self);
    return renderer != nullptr && renderer->GetCull();
}

void CanvasRenderer_set_cull(ScriptingObjectPtr self, bool value)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetCull(value);
}

// Structs cross the script boundary by pointer in the _Injected calls. The colour is read only
// after self has passed the check.
void CanvasRenderer_SetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* color)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetColor(*color);
}

void CanvasRenderer_GetColor_Injected(ScriptingObjectPtr self, ColorRGBAf* ret)
{
    // Written only for a live renderer; after a raise the caller's storage keeps what it held.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        *ret = renderer->GetColor();
}

void CanvasRenderer_EnableRectClipping_Injected(ScriptingObjectPtr self, Rectf* rect)
{
    // The rect is handed on by value of its fields as given, with no change of space or order
    // here.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->EnableRectClipping(*rect);
}

void CanvasRenderer_DisableRectClipping(ScriptingObjectPtr self)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->DisableRectClipping();
}

void CanvasRenderer_SetMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    // Self is checked before the material is converted. A null or destroyed material does not
    // raise: it reaches the renderer as null together with the index.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetMaterial(Native<Material>(material), index);
}

void CanvasRenderer_SetPopMaterial(ScriptingObjectPtr self, ScriptingObjectPtr material, int32_t index)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetPopMaterial(Native<Material>(material), index);
}

void CanvasRenderer_SetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // Converted as a plain Object, so the kind of texture is not told apart here; null is passed
    // on like any other value.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetTexture(Native<Object>(texture));
}

void CanvasRenderer_SetAlphaTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetAlphaTexture(Native<Object>(texture));
}

void CanvasRenderer_SetMesh(ScriptingObjectPtr self, ScriptingObjectPtr mesh)
{
    // Also typed as a plain Object, with null passed on to the renderer.
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->SetMesh(Native<Object>(mesh));
}

void CanvasRenderer_Clear(ScriptingObjectPtr self)
{
    if (CanvasRenderer* renderer = SelfOrRaise<CanvasRenderer>(self))
        renderer->Clear();
}

// A static call: there is no self to check, and the script's list objects go on unconverted. The
// braces fill the stream set by position (positions, colours, four UV sets, normals, tangents).
// All share one type, so a swapped pair would still compile and put data into the wrong stream.
void CanvasRenderer_SplitUIVertexStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0S, ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S, ScriptingObjectPtr uv3S,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents)
{
    UI::SplitUIVertexStreams(verts, {positions, colors, {uv0S, uv1S, uv2S, uv3S}, normals, tangents});
}

// Fills the index list with 0, 1, 2 and so on, one per vertex: three vertices give 0,1,2.
void CanvasRenderer_SplitIndicesStreamsInternal(ScriptingObjectPtr verts, ScriptingObjectPtr indices)
{
    UI::SplitIndicesStreams(verts, indices);
}

// The way back: one output record per index, so the indices 2,0,2 give three records, the first
// and last alike. An index past the streams raises an argument exception and leaves the target
// list alone. The stream order in the braces must match the one used for splitting.
void CanvasRenderer_CreateUIVertexStreamInternal(ScriptingObjectPtr verts, ScriptingObjectPtr positions, ScriptingObjectPtr colors,
                                                 ScriptingObjectPtr uv0S, ScriptingObjectPtr uv1S, ScriptingObjectPtr uv2S, ScriptingObjectPtr uv3S,
                                                 ScriptingObjectPtr normals, ScriptingObjectPtr tangents, ScriptingObjectPtr indices)
{
    UI::CreateUIVertexStream(verts, {positions, colors, {uv0S, uv1S, uv2S, uv3S}, normals, tangents}, indices);
}

// ------------------------------------------------------------------------------------------
// RectTransformUtility

void RectTransformUtility_PixelAdjustPoint_Injected(Vector2f* point, ScriptingObjectPtr elementTransform, ScriptingObjectPtr canvas, Vector2f* ret)
{
    *ret = UI::RectTransformUtility::PixelAdjustPoint(*point, Native<Transform>(elementTransform), Native<Canvas>(canvas));
}

// No self here, so null or destroyed arguments do not raise at this level; they go to the utility
// as null, and its result is written to ret in every case.
void RectTransformUtility_PixelAdjustRect_Injected(ScriptingObjectPtr rectTransform, ScriptingObjectPtr canvas, Rectf* ret)
{
    *ret = UI::RectTransformUtility::PixelAdjustRect(Native<UI::RectTransform>(rectTransform), Native<Canvas>(canvas));
}

bool RectTransformUtility_PointInRectangle_Injected(Vector2f* screenPoint, ScriptingObjectPtr rect, ScriptingObjectPtr cam)
{
    // The camera takes the lookup by instance ID while the rect is converted directly. A missing
    // camera and one that no longer resolves look the same to the utility: both are null.
    return UI::RectTransformUtility::PointInRectangle(*screenPoint, Native<UI::RectTransform>(rect), CameraArgument(cam));
}

// ------------------------------------------------------------------------------------------
// UISystemProfilerApi: the UI's samples have no effect in this program.

void UISystemProfilerApi_BeginSample(int32_t) {}

// Does nothing, like its counterpart above, so unbalanced begin and end calls leave no state
// behind.
void UISystemProfilerApi_EndSample(int32_t) {}

void UISystemProfilerApi_AddMarker(ScriptingStringPtr name, ScriptingObjectPtr obj)
{
    // The name and the object are still converted as in the other calls, but both results are
    // dropped.
    StringArgumentMarshal marker(name);
    marker.ToCoreString();
    Native<Object>(obj);
}
