#pragma once
// What the managed-field command functions of every transfer kind share beyond the command
// lists: resizing the array an element command works on, the states of array elements, object
// references as instance IDs, strings, and callback targets. Every reference stored into managed
// memory goes through the runtime's write barrier.
#include <cstdint>
#include "Runtime/Serialize/InstanceID.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Core/Containers/String.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/dynamic_array.h"

class ScriptingInvocation;
class TransferBase;
struct MonoScriptCache;

// The pair {array, count} an element command works on is the state's array and arrayCount.
// When the count differs, a new managed array of the element class with that length (elements
// not copied) replaces the array; element size from the class's value size.
void ResizeManagedArrayView(SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t count);
// The same with reference elements (managed references).
void ResizeManagedReferenceArrayView(SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t count);

// The state element index of the view's array is transferred with: value-type elements (of
// elementSize bytes) inline in the array, class elements as their object, a null class element
// first replaced (in the array) by a new object whose parameterless constructor ran.
SerializationCommandState ManagedArrayElementState(const SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t index,
                                                   bool valueType, int32_t elementSize);
// Runs function(elementState) for every element of the view in order; the cursor is set back to
// its beginning before each element.
template<typename Function>
void ManagedArrayElementStates(const SerializationCommandState& view, ScriptingClassPtr elementClass, SerializationCommandCursor& cursor,
                               Function function)
{
    const bool valueType = ScriptingClassIsValueType(elementClass);
    const int32_t elementSize = valueType ? ScriptingClassValueSize(elementClass) : 0;
    for (int32_t index = 0; index < view.arrayCount; ++index)
    {
        cursor.current = cursor.first;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.first);
        function(ManagedArrayElementState(view, elementClass, index, valueType, elementSize));
    }
}

// An array or list field behind an array view: where the field keeps its array, and for lists the
// list object.
struct ManagedArrayField
{
    ScriptingObjectPtr* fieldSlot = nullptr;
    ScriptingObjectPtr list = nullptr;
    bool isList = false;
};
// Sets the view's array and count (-1: none) from the field; a null list field gets a new list
// (constructor run) when createList is set. No field slot without data or list layout.
ManagedArrayField OpenManagedArrayField(const SerializationCommandData& data, SerializationCommandState& view, bool createList);
// Stores the view's array into the field; for a list its items, size and the list itself (nothing
// for a list field without a list object).
void StoreManagedArrayField(const ManagedArrayField& field, const SerializationCommandState& view);

// The class's command list of the key: the cached one, else one built into local; null when the
// key has no table.
const SerializationCommandList* FindOrBuildSerializationCommands(ScriptingClassPtr klass, MonoScriptCache* scriptCache, SerializationCommandKey key,
                                                                 SerializationCommandList& local);
// Runs the list over the object of the class as a top-level object (with its header, not inline).
void RunObjectSerializationCommands(const SerializationCommandList& list, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass);
// The class's list of the key (cached, else built for this use) run over the object; false when
// the key has no table.
bool RunObjectSerializationCommands(SerializationCommandKey key, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                    MonoScriptCache* scriptCache);

// The managed wrapper of the object with the ID for a field of the class: null for 0, for an ID
// that resolves to nothing, and for an object whose wrapper is not of the class. While loading
// (kTransferResolveAmongLoadedObjects) only registered or loader-produced objects are taken. A
// reading kind (reading) reports an object of another class, naming the object it reads and the
// field (its element "field[element]" when element is not negative).
ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID id, ScriptingClassPtr klass, int32_t transferOptions, const TransferBase* reading = nullptr,
                                               const char* field = nullptr, int32_t element = -1);
// ids receives one instance ID per element of the view (0 for null elements).
void ManagedObjectArrayToInstanceIDs(dynamic_array<InstanceID>& ids, const SerializationCommandState& view);
// The view receives the objects of the IDs (a new array when the counts differ); a reading kind
// reports the elements of another class as InstanceIDToScriptingObject does.
void InstanceIDsToManagedObjectArray(const dynamic_array<InstanceID>& ids, ScriptingClassPtr elementClass, int32_t transferOptions,
                                     SerializationCommandState& view, const TransferBase* reading = nullptr, const char* field = nullptr);

// The view receives one new managed string per engine string (a new array when the counts
// differ); each is made from the UTF-8 bytes up to the first zero byte, invalid sequences
// becoming U+FFFD, so no element is left null.
void NativeStringsToManagedArray(const dynamic_array<core::string>& strings, SerializationCommandState& view, ScriptingClassPtr elementClass);
// Stores the string into the field at the offset of the state's object or inline value.
void SetManagedStringField(const SerializationCommandState& state, int32_t fieldOffset, ScriptingStringPtr string);

// The state's object as the invocation's target; a value stored inline is called on its
// storage, without an object.
void SetInvocationTargetFromState(const SerializationCommandState& state, ScriptingInvocation& invocation);
