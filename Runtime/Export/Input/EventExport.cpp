// The script-callable functions of the queued user-interface event record: a managed event owns
// one engine input event, into which the next event of the GUI event queue is popped. Main thread.
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Input/GUIEventManager.h"
#include "Runtime/Misc/InputEvent.h"
#include "Runtime/Scripting/Bindings/BindingSupport.h"
#include "Runtime/Scripting/Bindings/InternalCallsPlayer.gen.h"

void* Event_Internal_Create(int32_t displayIndex)
{
    return VZ_NEW(InputEvent, kMemDefault)(displayIndex);
}

void Event_Internal_Destroy(void* ptr)
{
    if (ptr != nullptr)
        VZ_DELETE(static_cast<InputEvent*>(ptr), kMemDefault);
}

bool Event_PopEvent(ScriptingObjectPtr outEvent)
{
    InputEvent* event = PointerSelfOrRaise<InputEvent>(outEvent);
    return event != nullptr && GetGUIEventManager().PopEvent(*event);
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
    return event != nullptr ? event->type : InputEvent::kIgnore;
}

int32_t Event_get_keyCode(ScriptingObjectPtr self)
{
    const InputEvent* event = PointerSelfOrRaise<InputEvent>(self);
    return event != nullptr ? event->keyCode : 0;
}
