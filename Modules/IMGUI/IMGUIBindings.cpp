// The GUI's script-callable functions: the event record, style states, styles, the GUI's colour,
// changed flag, materials and mouse capture, the visible clip, the window queries and the GUI
// utility. Functions on a managed object raise ArgumentNullException "_vuzad_self" when the object
// or its native pointer is missing. Main thread.
#include <string>
#include "Modules/IMGUI/GUIContent.h"
#include "Modules/IMGUI/GUIState.h"
#include "Modules/IMGUI/GUIStyleDrawing.h"
#include "Modules/IMGUI/IMGUIModuleRegistration.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/IMGUI/GUIStyle.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsIMGUI.gen.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Shaders/Material.h"

namespace
{
// The type as the GUI state of the event's display lets it through: mouse button and drag events
// outside the visible clip read Ignore; a disabled GUI lets only Repaint, Layout and Used through.
int32_t FilterEventType(const InputEvent& event)
{
    const GUIState& state = GetGUIStateForDisplay(event.displayIndex);
    const int32_t type = event.type;
    if (state.m_Enabled != 0)
    {
        // 16 is the context click.
        const bool buttonOrDrag = type == InputEvent::kMouseDown || type == InputEvent::kMouseUp || type == InputEvent::kDragUpdated ||
                                  type == InputEvent::kDragPerform || type == 16;
        return buttonOrDrag && !const_cast<GUIState&>(state).GetClipState().IsMouseInside() ? InputEvent::kIgnore : type;
    }
    return type == InputEvent::kRepaint || type == InputEvent::kLayout || type == InputEvent::kUsed ? type : InputEvent::kIgnore;
}

std::u16string ToUTF16(ScriptingStringPtr string)
{
    const uint16_t* chars = string != nullptr ? ScriptingStringChars(string) : nullptr;
    return chars != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(chars), size_t(ScriptingStringLength(string))) : std::u16string();
}

ScriptingObjectPtr WrapMaterial(Material* material)
{
    return material != nullptr ? ScriptingWrapperFor(material) : nullptr;
}
}

// ---- Event ------------------------------------------------------------------------------------

void* Event_Internal_Create(int32_t displayIndex)
{
    return VZ_NEW(InputEvent, kMemDefault)(displayIndex);
}

void Event_Internal_Destroy(void* ptr)
{
    if (ptr != nullptr)
        VZ_DELETE(static_cast<InputEvent*>(ptr), kMemDefault);
}

// A null event, or one without its native record, takes nothing from the queue.
bool Event_PopEvent(ScriptingObjectPtr outEvent)
{
    InputEvent* event = outEvent != nullptr ? ScriptingObjectGetCachedPtr<InputEvent>(outEvent) : nullptr;
    return event != nullptr && GetGUIEventManager().PopEvent(*event);
}

void Event_Internal_SetNativeEvent(void* ptr)
{
    if (InputEvent* event = static_cast<InputEvent*>(ptr))
        GetGUIStateForDisplay(event->displayIndex).SetEvent(event);
}

uint16_t Event_get_character(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? event->character : 0;
}

ScriptingStringPtr Event_get_commandName(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? ScriptingStringNew(event->GetCommandName()) : nullptr;
}

void Event_Internal_Use(ScriptingObjectPtr self)
{
    if (InputEvent* event = PointerSelfOrRaise<InputEvent>(self))
    {
        event->type = InputEvent::kUsed;
        event->typeHigh = 0;
    }
}

void Event_get_mousePosition_Injected(ScriptingObjectPtr self, Vector2f* ret)
{
    if (const InputEvent* event = PointerSelfOrRaise<InputEvent>(self))
        *ret = event->mousePosition;
}

void Event_set_displayIndex(ScriptingObjectPtr self, int32_t value)
{
    if (InputEvent* event = PointerSelfOrRaise<InputEvent>(self))
        event->displayIndex = value;
}

int32_t Event_get_modifiers(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? event->modifiers : 0;
}

int32_t Event_get_rawType(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? event->type : InputEvent::kIgnore;
}

int32_t Event_get_type(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? FilterEventType(*event) : InputEvent::kIgnore;
}

int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? event->keyCode : 0;
}

// ---- GUIStyleState ----------------------------------------------------------------------------

void* GUIStyleState_Init()
{
    return VZ_NEW(GUIStyleState, kMemDefault)();
}

void GUIStyleState_Cleanup(ScriptingObjectPtr self)
{
    if (GUIStyleState* state = PointerSelfOrRaise<GUIStyleState>(self))
        VZ_DELETE(state, kMemDefault);
}

void GUIStyleState_set_textColor_Injected(ScriptingObjectPtr self, ColorRGBAf* value)
{
    if (GUIStyleState* state = PointerSelfOrRaise<GUIStyleState>(self))
        state->m_TextColor = *value;
}

// ---- GUIStyle ---------------------------------------------------------------------------------

void* GUIStyle_Internal_Create(ScriptingObjectPtr)
{
    return VZ_NEW(GUIStyle, kMemDefault)();
}

void GUIStyle_Internal_Destroy(void* self)
{
    if (self != nullptr)
        VZ_DELETE(static_cast<GUIStyle*>(self), kMemDefault);
}

ScriptingStringPtr GUIStyle_get_name(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr ? ScriptingStringNew(style->m_Name.c_str()) : nullptr;
}

void GUIStyle_set_name(ScriptingObjectPtr self, ScriptingStringPtr value)
{
    if (GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self))
        style->m_Name = StringArgumentMarshal(value).ToCoreString();
}

int32_t GUIStyle_get_imagePosition(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr ? style->m_ImagePosition : 0;
}

bool GUIStyle_get_wordWrap(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr && style->m_WordWrap;
}

float GUIStyle_get_fixedWidth(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr ? style->m_FixedWidth : 0.0f;
}

float GUIStyle_get_fixedHeight(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr ? style->m_FixedHeight : 0.0f;
}

bool GUIStyle_get_stretchWidth(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr && style->m_StretchWidth;
}

bool GUIStyle_get_stretchHeight(ScriptingObjectPtr self)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr && style->m_StretchHeight;
}

void GUIStyle_set_stretchHeight(ScriptingObjectPtr self, bool value)
{
    if (GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self))
        style->m_StretchHeight = value;
}

// Indices past the states or offsets answer null.
void* GUIStyle_GetStyleStatePtr(ScriptingObjectPtr self, int32_t idx)
{
    GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr && idx >= 0 && idx < GUIStyle::kStateCount ? &style->GetState(idx) : nullptr;
}

void* GUIStyle_GetRectOffsetPtr(ScriptingObjectPtr self, int32_t idx)
{
    GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    if (style == nullptr || idx < 0 || idx > 3)
        return nullptr;
    RectOffset* offsets[4] = {&style->m_Border, &style->m_Margin, &style->m_Padding, &style->m_Overflow};
    return offsets[idx];
}

void GUIStyle_Internal_Draw_Injected(ScriptingObjectPtr self, Rectf* screenRect, ScriptingObjectPtr content, bool isHover, bool isActive, bool on,
                                     bool hasKeyboardFocus)
{
    if (const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self))
        DrawGUIStyle(*style, GetGUIState(), *screenRect, GUIContentFromManaged(content), isHover, isActive, on, hasKeyboardFocus);
}

void GUIStyle_Internal_Draw2_Injected(ScriptingObjectPtr self, Rectf* position, ScriptingObjectPtr content, int32_t controlID, bool on)
{
    if (const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self))
        DrawGUIStyleWithControlID(*style, GetGUIState(), *position, GUIContentFromManaged(content), controlID, on);
}

void GUIStyle_Internal_CalcSizeWithConstraints_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* maxSize, Vector2f* ret)
{
    if (const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self))
        *ret = CalcGUIStyleSizeWithConstraints(*style, GetGUIState(), GUIContentFromManaged(content), *maxSize);
}

float GUIStyle_Internal_CalcHeight(ScriptingObjectPtr self, ScriptingObjectPtr content, float width)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    return style != nullptr ? CalcGUIStyleHeight(*style, GetGUIState(), GUIContentFromManaged(content), width) : 0.0f;
}

void GUIStyle_Internal_CalcMinMaxWidth_Injected(ScriptingObjectPtr self, ScriptingObjectPtr content, Vector2f* ret)
{
    const GUIStyle* style = PointerSelfOrRaise<GUIStyle>(self);
    if (style == nullptr)
        return;
    float minWidth = 0.0f, maxWidth = 0.0f;
    CalcGUIStyleMinMaxWidth(*style, GetGUIState(), GUIContentFromManaged(content), minWidth, maxWidth);
    *ret = Vector2f(minWidth, maxWidth);
}

void GUIStyle_SetMouseTooltip_Injected(ScriptingStringPtr tooltip, Rectf*)
{
    GetGUIState().m_MouseTooltip = ToUTF16(tooltip);
}

void GUIStyle_SetDefaultFont(ScriptingObjectPtr font)
{
    Object* native = font != nullptr ? ScriptingObjectGetCachedPtr<Object>(font) : nullptr;
    SetGUIScriptDefaultFont(native != nullptr ? native->GetInstanceID() : kInstanceIDNone);
}

// ---- GUI, GUIClip, GUILayoutUtility -----------------------------------------------------------

void GUI_get_color_Injected(ColorRGBAf* ret)
{
    *ret = GetGUIState().m_Color;
}

void GUI_set_changed(bool value)
{
    GetGUIState().SetChanged(value ? 1 : 0);
}

ScriptingObjectPtr GUI_get_blendMaterial()
{
    return WrapMaterial(GetGUIBlendMaterial());
}

ScriptingObjectPtr GUI_get_blitMaterial()
{
    return WrapMaterial(GetGUIBlitMaterial());
}

ScriptingObjectPtr GUI_get_roundedRectMaterial()
{
    return WrapMaterial(GetGUIRoundedRectMaterial());
}

void GUI_GrabMouseControl(int32_t id)
{
    GrabMouseControl(id);
}

bool GUI_HasMouseControl(int32_t controlId)
{
    return HasMouseControl(controlId);
}

void GUI_ReleaseMouseControl()
{
    ReleaseMouseControl();
}

void GUIClip_get_visibleRect_Injected(Rectf* ret)
{
    *ret = GetGUIState().GetClipState().GetVisibleRect();
}

// No script-callable function makes GUI windows: every window query finds none.
void GUILayoutUtility_Internal_GetWindowRect_Injected(int32_t, Rectf* ret)
{
    *ret = Rectf(0.0f, 0.0f, 0.0f, 0.0f);
}

void GUILayoutUtility_Internal_MoveWindow_Injected(int32_t, Rectf*) {}

// ---- GUIUtility -------------------------------------------------------------------------------

float GUIUtility_get_pixelsPerPoint()
{
    return GetGUIState().m_PixelsPerPoint;
}

int32_t GUIUtility_get_guiDepth()
{
    return GetGUIState().m_OnGUIDepth;
}

int32_t GUIUtility_GetControlID_Injected(int32_t hint, int32_t focusType, Rectf* rect)
{
    return GetGUIState().GetControlID(hint, focusType, rect);
}

int32_t GUIUtility_Internal_GetKeyboardControl()
{
    return GetGUIState().m_KeyboardControl;
}

ScriptingObjectPtr GUIUtility_Internal_GetDefaultSkin(int32_t skinMode)
{
    return GetDefaultGUISkin(skinMode);
}

void GUIUtility_Internal_ExitGUI() {}
