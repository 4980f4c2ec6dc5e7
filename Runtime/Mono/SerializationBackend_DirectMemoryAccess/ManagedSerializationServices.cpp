/*
 * Gives the command functions of the transfers their access to managed memory. An array or list
 * field is opened as a view of array and count, its elements are addressed or replaced through
 * that view, and StoreManagedArrayField puts the result back. Resizing changes only the view, so a
 * replaced array is lost unless that store follows. Object arrays travel as instance ids, read out
 * by ManagedObjectArrayToInstanceIDs and resolved one by one through InstanceIDToScriptingObject
 * on the way back. The command list helpers take a cached list or build one for a single use, then
 * run it over a whole object.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/BaseClasses/BaseObject.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCache.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/TransferBase.h"
#include "Runtime/Utilities/Word.h"

namespace
{
void ReplaceArray(SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t elementSize, int32_t count)
{
    view.array = ScriptingArrayNew(elementClass, elementSize, count);
    // A failed allocation leaves the count at -1, so the loops that run up to arrayCount do
    // nothing instead of writing through a null array.
    view.arrayCount = view.array != nullptr ? count : -1;
}
}

// The count keeps a missing array apart from an empty one: a null array field gives -1, an array
// of length zero gives 0. Callers test for a negative count to decide whether an array must be
// made.
ManagedArrayField OpenManagedArrayField(const SerializationCommandData& data, SerializationCommandState& view, bool createList)
{
    constexpr int32_t kTypeCodeArray = 29;
    ManagedArrayField field;
    view.array = nullptr;
    view.arrayCount = -1;
    const ManagedListLayout& layout = GetManagedListLayout();
    field.isList = data.typeCode != kTypeCodeArray;
    void* address = SerializationFieldAddress(data, view);
    // Returning before fieldSlot is set is the signal that there is nowhere to store;
    // StoreManagedArrayField then does nothing.
    if (address == nullptr || (field.isList && !layout.IsValid()))
        return field;
    field.fieldSlot = static_cast<ScriptingObjectPtr*>(address);
    ScriptingObjectPtr held = *field.fieldSlot;
    if (!field.isList)
    {
        if (held != nullptr)
        {
            view.array = reinterpret_cast<ScriptingArrayPtr>(held);
            view.arrayCount = ScriptingArrayGetLength(view.array);
        }
        return field;
    }
    // A list created here is held only in field.list. The managed field stays null until
    // StoreManagedArrayField writes the list into it.
    field.list = held != nullptr || !createList ? held : ScriptingObjectNewAndConstructLogged(data.fieldClass);
    if (field.list != nullptr)
    {
        char* list = reinterpret_cast<char*>(field.list);
        view.array = *reinterpret_cast<ScriptingArrayPtr*>(list + layout.itemsOffset);
        // The count comes from the list's size, not from the length of its items array, which may
        // have spare room. With 3 entries in an items array of length 4 the view counts 3, and the
        // unused last slot is not transferred.
        view.arrayCount = view.array != nullptr ? *reinterpret_cast<int32_t*>(list + layout.sizeOffset) : -1;
    }
    return field;
}

void StoreManagedArrayField(const ManagedArrayField& field, const SerializationCommandState& view)
{
    if (field.fieldSlot == nullptr)
        return;
    ScriptingObjectPtr array = reinterpret_cast<ScriptingObjectPtr>(view.array);
    if (!field.isList)
    {
        ScriptingStoreReference(field.fieldSlot, array);
        return;
    }
    // Without a list object there is nothing to hold items and size, so the field keeps its null.
    if (field.list == nullptr)
        return;
    const ManagedListLayout& layout = GetManagedListLayout();
    char* list = reinterpret_cast<char*>(field.list);
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(list + layout.itemsOffset), array);
    *reinterpret_cast<int32_t*>(list + layout.sizeOffset) = view.arrayCount;
    // This last store attaches a list that OpenManagedArrayField created; for a list the field
    // already held it writes the same reference again.
    ScriptingStoreReference(field.fieldSlot, field.list);
}

// The result may point into local, so local must outlive every use of the returned list. A list
// built here is not added to the cache.
const SerializationCommandList* FindOrBuildSerializationCommands(ScriptingClassPtr klass, MonoScriptCache* scriptCache, SerializationCommandKey key,
                                                                 SerializationCommandList& local)
{
    if (const SerializationCommandList* list = SerializationCache::CacheEntry::Find(SerializationCache::GetEntry(klass, scriptCache), key))
        return list;
    const TransferFunctionScriptingTraits* traits = TransferFunctionScriptingTraitsCache::Get(key);
    if (traits == nullptr)
        return nullptr;
    BuildSerializationCommands(SerializationBuildContext{klass, klass, &GetCoreScriptingClasses(), 0, key, traits}, local, nullptr, false, nullptr);
    return &local;
}

void RunObjectSerializationCommands(const SerializationCommandList& list, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass)
{
    // The cursor starts with first and current on the same command, and remaining must equal the
    // distance from current to end.
    SerializationCommandCursor cursor{list.commands.begin(), list.commands.begin(), list.commands.end(), static_cast<int32_t>(list.commands.size())};
    RunSerializationCommands(cursor, transfer, SerializationCommandState{1, object, klass, -1, nullptr, nullptr, nullptr, 0});
}

bool RunObjectSerializationCommands(SerializationCommandKey key, void* transfer, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                    MonoScriptCache* scriptCache)
{
    // Declared in this scope so that a list built into it is still alive while the commands run.
    SerializationCommandList local;
    const SerializationCommandList* list = FindOrBuildSerializationCommands(klass, scriptCache, key, local);
    if (list == nullptr)
        return false;
    RunObjectSerializationCommands(*list, transfer, object, klass);
    return true;
}

void ResizeManagedArrayView(SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t count)
{
    // An equal count keeps the array and its contents. A view without an array has count -1, so
    // even a request for 0 elements gives it a new empty array.
    if (view.arrayCount != count)
        ReplaceArray(view, elementClass, ScriptingClassValueSize(elementClass), count);
}

void ResizeManagedReferenceArrayView(SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t count)
{
    // The element size is that of a reference, since the array holds pointers whatever the value
    // size of the element class is.
    if (view.arrayCount != count)
        ReplaceArray(view, elementClass, sizeof(ScriptingObjectPtr), count);
}

SerializationCommandState ManagedArrayElementState(const SerializationCommandState& view, ScriptingClassPtr elementClass, int32_t index,
                                                   bool valueType, int32_t elementSize)
{
    SerializationCommandState element{1, nullptr, elementClass, -1, view.cursor, view.transfer, nullptr, 0};
    if (valueType)
    {
        element.hasObjectHeader = 0;
        element.data = view.array;
        // The offset counts from the start of the array object, so it includes the array's own
        // header. With 12-byte elements, index 2 lies 24 bytes after the first element.
        element.inlineOffset = static_cast<int32_t>(kScriptingArrayElementsOffset) + index * elementSize;
        return element;
    }
    ScriptingObjectPtr object = *ScriptingArrayObjectSlot(view.array, index);
    if (object == nullptr)
    {
        object = ScriptingObjectNewAndConstructLogged(elementClass);
        // The new object must be put into the array as well; otherwise the values transferred into
        // it would be lost with the state.
        ScriptingArraySetObjectElement(view.array, index, object);
    }
    element.data = object;
    return element;
}

ScriptingObjectPtr InstanceIDToScriptingObject(InstanceID id, ScriptingClassPtr klass, int32_t transferOptions, const TransferBase* reading,
                                               const char* field, int32_t element)
{
    if (id == kInstanceIDNone)
        return nullptr;
    ScriptingObjectPtr wrapper = nullptr;
    // The two ways differ in what may be found: without the flag the wrapper is asked for by id,
    // with it the engine object is looked up first and only a hit gets a wrapper.
    if ((transferOptions & kTransferResolveAmongLoadedObjects) == 0)
        wrapper = ScriptingWrapperForInstanceID(id);
    else if (Object* object = InstanceIDToObjectThreadSafe(id, true))
        wrapper = ScriptingWrapperFor(object);
    if (wrapper == nullptr || klass == nullptr)
        return nullptr;
    // An object of another class than the field's must not land in it.
    if (!ScriptingClassIsSubclassOf(ScriptingObjectGetClass(wrapper), klass)) [[unlikely]]
    {
        const Object* found = ScriptingObjectGetCachedPtr<Object>(wrapper);
        // The mismatch is reported only when a reading transfer was passed and the wrapper still
        // has its engine object. In the other cases the reference turns to null silently. Field
        // "targets" with element 3 is reported as "targets[3]".
        if (reading != nullptr && found != nullptr)
        {
            const core::string path = element >= 0 ? FormatToString("%s[%d]", field, element) : core::string(field);
            ReportReferenceOfAnotherClass(reading->GetTransferredObject(), path.c_str(), *found, ScriptingClassGetName(klass));
        }
        return nullptr;
    }
    return wrapper;
}

void ManagedObjectArrayToInstanceIDs(dynamic_array<InstanceID>& ids, const SerializationCommandState& view)
{
    // A count of -1 is turned into 0 here, because cast to size_t it would ask for an enormous
    // array.
    const int32_t count = view.array != nullptr && view.arrayCount > 0 ? view.arrayCount : 0;
    ids.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr element = *ScriptingArrayObjectSlot(view.array, i);
        ids[static_cast<size_t>(i)] = element != nullptr ? ScriptingObjectGetInstanceID(element) : kInstanceIDNone;
    }
}

void InstanceIDsToManagedObjectArray(const dynamic_array<InstanceID>& ids, ScriptingClassPtr elementClass, int32_t transferOptions,
                                     SerializationCommandState& view, const TransferBase* reading, const char* field)
{
    const int32_t count = static_cast<int32_t>(ids.size());
    ResizeManagedReferenceArrayView(view, elementClass, count);
    // The bound is the view's count, not the number of ids: it is -1 when the new array could not
    // be made, and the loop is then skipped.
    for (int32_t i = 0; i < view.arrayCount; ++i)
        ScriptingArraySetObjectElement(
            view.array, i, InstanceIDToScriptingObject(ids[static_cast<size_t>(i)], elementClass, transferOptions, reading, field, i));
}

void NativeStringsToManagedArray(const dynamic_array<core::string>& strings, SerializationCommandState& view, ScriptingClassPtr elementClass)
{
    ResizeManagedReferenceArrayView(view, elementClass, static_cast<int32_t>(strings.size()));
    for (int32_t i = 0; i < view.arrayCount; ++i)
        ScriptingArraySetObjectElement(
            view.array, i, reinterpret_cast<ScriptingObjectPtr>(ScriptingStringNew(strings[static_cast<size_t>(i)].c_str())));
}

void SetManagedStringField(const SerializationCommandState& state, int32_t fieldOffset, ScriptingStringPtr string)
{
    char* base = static_cast<char*>(state.data);
    // Field offsets count from the start of an object with its header, which an inline value
    // lacks, so the header size is taken off. With a 16-byte header, a value at 24 and a field
    // offset of 20 give 24 + 20 - 16 = 28 bytes from base.
    char* address = state.hasObjectHeader ? base + fieldOffset : base + state.inlineOffset + fieldOffset - kScriptingObjectHeaderSize;
    ScriptingStoreReference(reinterpret_cast<ScriptingObjectPtr*>(address), reinterpret_cast<ScriptingObjectPtr>(string));
}

void SetInvocationTargetFromState(const SerializationCommandState& state, ScriptingInvocation& invocation)
{
    if (state.hasObjectHeader)
    {
        invocation.m_Object = static_cast<ScriptingObjectPtr>(state.data);
        return;
    }
    invocation.m_Object = nullptr;
    // The address is that of the value's first byte with no header before it, so it goes into
    // m_ObjectAlt while m_Object stays null.
    invocation.m_ObjectAlt = reinterpret_cast<ScriptingObjectPtr>(static_cast<char*>(state.data) + state.inlineOffset);
}
