/*
 * Implements the steps that transfer functions share: invoking a managed callback, moving an array
 * or list through its element command, and cutting a nested class's commands off the cursor.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommandSteps.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Scripting/ScriptingInvocation.h"

void RunSerializationCallback(const SerializationCommandData& data, const SerializationCommandState& state, bool reading, int32_t transferFlags)
{
    const bool runs = reading ? data.invokeAfterDeserialize : data.invokeBeforeSerialize;
    if (!runs || (transferFlags & kTransferNoSerializationCallbacks) != 0 || state.data == nullptr)
        return;
    ScriptingInvocation invocation(data.callbackMethod);
    SetInvocationTargetFromState(state, invocation);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

void RunArrayOrListCommand(const SerializationCommandData& data, SerializationCommandState& state, bool reading)
{
    // The copy takes the array view, so the caller's state stays as it was for the commands that
    // follow. Both copies point at one cursor, so child commands taken by the element command are
    // skipped for the caller too.
    SerializationCommandState elements = state;
    // Reading fills a new list when the field holds none; it is stored with its contents.
    const ManagedArrayField field = OpenManagedArrayField(data, elements, reading);
    if (!reading && elements.arrayCount < 0)
    {
        elements.array = nullptr;
        elements.arrayCount = 0;
    }
    data.elementCommand(data, elements);
    if (reading && elements.arrayCount >= 0)
        StoreManagedArrayField(field, elements);
}

SerializationCommandCursor TakeChildCommands(SerializationCommandState& state, int32_t count)
{
    SerializationCommandCursor& outer = *state.cursor;
    SerializationCommandCursor inner{outer.current, outer.current, outer.current + count, count};
    // With 10 commands left and a count of 3, the inner cursor covers the next 3 and the outer one
    // goes on with 7.
    outer.current += count;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    return inner;
}
