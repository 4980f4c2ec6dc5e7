#pragma once
// The managed wrapper of a handler: a weak handle that a new wrapper replaces, with the handler
// told before the old one is released and after the new one is attached.
#include "Runtime/BaseClasses/ManagedGCHandle.h"

template<typename Handler>
void SetHandlerScriptingObject(Handler& handler, ManagedGCHandle& slot, ScriptingObjectPtr wrapper)
{
    if (slot.HasTarget())
    {
        handler.OnDetachScripting();
        slot.Release();
    }
    if (wrapper != nullptr)
    {
        slot.Acquire(wrapper, kGCHandleWeak);
        handler.OnAttachScripting(wrapper);
    }
}
