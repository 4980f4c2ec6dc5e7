#pragma once
// The command steps every transfer kind runs the same way, whatever its stream: serialization
// callbacks, array or list fields and the commands of nested classes.
#include <cstdint>
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"

// A callback command: reading runs only OnAfterDeserialize, writing only OnBeforeSerialize, and
// neither under kTransferNoSerializationCallbacks; an exception is logged by the invocation.
void RunSerializationCallback(const SerializationCommandData& data, const SerializationCommandState& state, bool reading, int32_t transferFlags);
// An array or list field: its element command runs with the field's array view (writing a null
// field as empty); reading stores the result back unless the view still has no array, a null
// list field receiving a new list.
void RunArrayOrListCommand(const SerializationCommandData& data, SerializationCommandState& state, bool reading);
// Splits the next count commands (a nested class's) off the state's cursor.
SerializationCommandCursor TakeChildCommands(SerializationCommandState& state, int32_t count);
