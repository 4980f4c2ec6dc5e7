/*
 * Walks the fields of a managed object so that a ReferenceRemapTransfer can see and replace the
 * object references in them. TransferManagedObject runs the command list of the class: plain
 * values are skipped, object references pass through the transfer as instance ids, and managed
 * references are only collected in a registry. The registry travels as the transfer's user data,
 * so it has to be set before a command runs. Once the object itself is done, the collected objects
 * are walked in id order and may add further ones. Whether the pass writes back decides if array
 * fields are stored and if after-deserialize callbacks run.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/RemapSerializationCommands.h"
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedEngineClassConversions.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedReferencesRegistry.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ManagedSerializationServices.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TransferTraitsFill.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"

namespace
{
// Element size for a new empty array of managed references, where the value size of the class
// would be wrong because the elements are pointers.
constexpr int32_t kManagedReferenceSize = 8;

ReferenceRemapTransfer& TransferOf(const SerializationCommandState& state)
{
    return *static_cast<ReferenceRemapTransfer*>(state.transfer);
}

ManagedReferencesRegistry& RegistryOf(const SerializationCommandState& state)
{
    // The cast relies on TransferManagedObject having set the user data; these commands must not
    // run on a transfer that carries anything else there.
    return *static_cast<ManagedReferencesRegistry*>(TransferOf(state).GetUserData());
}

typedef ReferenceRemapTransfer::MetaFlagScope MetaFlagsScope;

// Plain values hold no references and are left untouched.
void Nothing(const SerializationCommandData&, SerializationCommandState&) {}

// The functor's replacement for the ID, kept only when the pass writes back.
InstanceID RemapID(ReferenceRemapTransfer& transfer, InstanceID id)
{
    // The transfer works on this local reference, so a replacement reaches the caller only through
    // the returned id.
    PPtr<Object> reference(id);
    transfer.Transfer(reference, "data");
    return reference.GetInstanceID();
}

// A style's texture references of its eight states, then its font.
void RemapStyleReferences(ReferenceRemapTransfer& transfer, GUIStyle& style)
{
    for (int32_t state = 0; state < 8; ++state)
        transfer.Transfer(style.GetState(state).m_Background, "m_Background");
    transfer.Transfer(style.m_Font, "m_Font");
}

template<typename Native>
void EngineClassField(const SerializationCommandData& data, SerializationCommandState& state)
{
    const ManagedEngineClassConversion<Native>& row = kManagedEngineClassConversion<Native>;
    ScriptingObjectPtr* field = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    if (field == nullptr)
        return;
    Native value;
    ScriptingObjectPtr object = *field;
    row.toNative(data.valueClass, object, value);
    // Of the native types used here only GUIStyle has references to remap. The others are
    // converted to native form and back with nothing done in between.
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        MetaFlagsScope flags(TransferOf(state), data.metaFlags);
        RemapStyleReferences(TransferOf(state), value);
    }
    row.toManaged(data.valueClass, object, value);
    // This store does not depend on write-back, unlike the one in ArrayCommand.
    ScriptingStoreReference(field, object);
}

template<typename Native>
void EngineClassElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    const ManagedEngineClassConversion<Native>& row = kManagedEngineClassConversion<Native>;
    dynamic_array<Native> values(kMemTempAlloc);
    row.arrayToNative(values, state.array, state.arrayCount, data.valueClass);
    if constexpr (std::is_same_v<Native, GUIStyle>)
    {
        MetaFlagsScope flags(TransferOf(state), data.metaFlags);
        for (GUIStyle& style : values)
            RemapStyleReferences(TransferOf(state), style);
    }
    // state is the copy made by ArrayCommand, so an array put in place of state.array reaches the
    // field only through the store there.
    row.arrayToManaged(values, state.array, state.arrayCount, data.valueClass);
}

template<typename Native>
constexpr BuiltinTypeFunctions EngineClassFunctions()
{
    return {&EngineClassField<Native>, &EngineClassElements<Native>, nullptr};
}

void FillRows(BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount])
{
    // Every row is given the empty function first, since the caller's array starts without usable
    // values. The three assignments below must come after this loop or it would overwrite them.
    for (int row = 0; row < kBuiltinTypeRowCount; ++row)
        functions[row] = {&Nothing, &Nothing, &Nothing};
    functions[kRowAnimationCurve] = EngineClassFunctions<AnimationCurve>();
    functions[kRowGradient] = EngineClassFunctions<Gradient>();
    functions[kRowRectOffset] = EngineClassFunctions<RectOffset>();
}

void Callback(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReferenceRemapTransfer& transfer = TransferOf(state);
    // A pass that only looks at references skips the after-deserialize callback. The
    // before-serialize callback runs in both kinds of pass unless the transfer's flags forbid it.
    if (data.invokeAfterDeserialize && !transfer.IsWritingBack())
        return;
    if (data.invokeBeforeSerialize && (transfer.GetFlags() & kTransferNoSerializationCallbacks) != 0)
        return;
    if (state.data == nullptr)
        return;
    ScriptingInvocation invocation(data.callbackMethod);
    SetInvocationTargetFromState(state, invocation);
    ScriptingExceptionPtr exception = nullptr;
    invocation.Invoke(&exception);
}

// A field without an array gets a new empty one for the element command; with write-back the
// array (for a list: its items, size and the list itself) is stored into the field.
void ArrayCommand(const SerializationCommandData& data, SerializationCommandState& state)
{
    // Working on a copy keeps the opened array out of the state that the following commands of the
    // same object use.
    SerializationCommandState elements = state;
    const ManagedArrayField field = OpenManagedArrayField(data, elements, true);
    if (elements.arrayCount < 0)
    {
        // A negative count also covers a field that could not be opened, so the element command is
        // given an empty array rather than none.
        const int32_t elementSize = data.isManagedReference ? kManagedReferenceSize : ScriptingClassValueSize(data.valueClass);
        elements.array = ScriptingArrayNew(data.valueClass, elementSize, 0);
        elements.arrayCount = 0;
    }
    // The element command may replace the array in the view, so storing has to wait until it has
    // returned. Without write-back, a list or empty array made here is dropped and a null field
    // stays null.
    data.elementCommand(data, elements);
    if (TransferOf(state).IsWritingBack())
        StoreManagedArrayField(field, elements);
}

void NestedField(const SerializationCommandData& data, SerializationCommandState& state)
{
    // The scope lasts until the function returns, so the field's flags are in force for all child
    // commands and are taken back afterwards.
    MetaFlagsScope flags(TransferOf(state), data.metaFlags);
    RunChildCommands(state, data.childCommandCount, SerializationNestedChildState(data, state));
}

void NestedElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    SerializationCommandCursor& outer = *state.cursor;
    // The inner cursor covers just the child commands. With 3 children starting at command 5 it
    // spans 5 to 7, and the outer cursor goes on at 8.
    SerializationCommandCursor inner{outer.current, outer.current, outer.current + data.childCommandCount, data.childCommandCount};
    // The outer cursor is moved on before the null check: if it were not, the children of a
    // missing array would be run as commands of the parent.
    outer.current += data.childCommandCount;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    if (state.array == nullptr)
        return;
    MetaFlagsScope flags(TransferOf(state), data.metaFlags);
    ManagedArrayElementStates(
        state, data.valueClass, inner, [&](const SerializationCommandState& element) { RunSerializationCommands(inner, state.transfer, element); });
}

// The field receives the object of the (remapped) ID, whether or not the pass writes back; an
// object whose class is not the field's is never stored.
void ObjectReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReferenceRemapTransfer& transfer = TransferOf(state);
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(SerializationFieldAddress(data, state));
    if (slot == nullptr)
        return;
    // A null field is not skipped: it is offered to the transfer as the empty id, which may be
    // replaced like any other.
    InstanceID id = *slot != nullptr ? ScriptingObjectGetInstanceID(*slot) : kInstanceIDNone;
    {
        MetaFlagsScope flags(transfer, data.metaFlags);
        id = RemapID(transfer, id);
    }
    // No reading transfer is passed, so a replacement of an unsuitable class makes the field null
    // without a report.
    ScriptingStoreReference(slot, InstanceIDToScriptingObject(id, data.valueClass, transfer.GetFlags()));
}

void ObjectReferenceElements(const SerializationCommandData& data, SerializationCommandState& state)
{
    ReferenceRemapTransfer& transfer = TransferOf(state);
    dynamic_array<InstanceID> ids(kMemTempAlloc);
    ManagedObjectArrayToInstanceIDs(ids, state);
    {
        MetaFlagsScope flags(transfer, data.metaFlags);
        for (InstanceID& id : ids)
            id = RemapID(transfer, id);
    }
    // As many ids go back as were read out, so the array is kept and its elements are overwritten
    // in place, which takes effect even without write-back.
    InstanceIDsToManagedObjectArray(ids, data.valueClass, transfer.GetFlags(), state);
}

void ManagedReferenceField(const SerializationCommandData& data, SerializationCommandState& state)
{
    // Only the object is recorded here; its own fields are visited later by
    // RemapManagedReferenceRegistry. This keeps reference cycles from recursing, as an object met
    // again just gets its existing id.
    if (void* address = SerializationFieldAddress(data, state); address != nullptr)
        RegistryOf(state).Register(*static_cast<ScriptingObjectPtr*>(address));
}

void ManagedReferenceElements(const SerializationCommandData&, SerializationCommandState& state)
{
    ManagedReferencesRegistry& registry = RegistryOf(state);
    for (int32_t i = 0; state.array != nullptr && i < state.arrayCount; ++i)
        registry.Register(*ScriptingArrayObjectSlot(state.array, i));
}

// Every collected object, those collected meanwhile included, is offered to the visitor and has
// its own fields visited.
void RemapManagedReferenceRegistry(ManagedReferencesRegistry& registry, ReferenceRemapTransfer& transfer, SerializationCommandKey key)
{
    // The count is read anew on each round because running an object's commands can register more.
    // If slot 0 holds an object that refers to a new one, that one gets id 1 and is visited next;
    // its reference back to the first adds no slot, and the loop ends at 2.
    for (int32_t id = 0; id < registry.GetSlotCount(); ++id)
    {
        ScriptingObjectPtr object = registry.GetSlot(id);
        if (object == nullptr)
            continue;
        if (ManagedObjectVisitor* visitor = transfer.GetManagedObjectVisitor(); visitor != nullptr)
            visitor->VisitManagedObject(object, transfer.GetCurrentMetaFlags());
        // The class is taken from the object, not from the field that held it, so the fields of a
        // derived class are visited too.
        RunObjectSerializationCommands(key, &transfer, object, ScriptingObjectGetClass(object), nullptr);
    }
}
}

template<>
void FillTransferFunctionScriptingTraits<ReferenceRemapTransfer>(TransferFunctionScriptingTraits& traits)
{
    BuiltinTypeFunctions rows[kBuiltinTypeRowCount];
    FillRows(rows);
    // GUIStyle has no row in the table and is handed over separately; rows must have been filled
    // before this call.
    FillTransferTraits(traits, rows, EngineClassFunctions<GUIStyle>(), VZ_TRANSFER_TRAITS_ENTRIES());
}

void TransferManagedObject(ReferenceRemapTransfer& transfer, ScriptingObjectPtr object, ScriptingClassPtr klass, MonoScriptCache* scriptCache,
                           ManagedReferencesRegistry* registry)
{
    if (object == nullptr || klass == nullptr)
        return;
    const SerializationCommandKey key{kSerializationReferenceRemap, static_cast<uint8_t>((transfer.GetFlags() & kSerializedFileTransfer) == 0)};
    ManagedReferencesRegistry own;
    // A registry passed in keeps the collected objects for the caller after the call, while own
    // vanishes with it. Slots it already holds are walked as well, since the later loop starts at
    // id 0.
    ManagedReferencesRegistry& collected = registry != nullptr ? *registry : own;
    void* outer = transfer.GetUserData();
    transfer.SetUserData(&collected);
    RunObjectSerializationCommands(key, &transfer, object, klass, scriptCache);
    if (!collected.IsEmpty())
    {
        // The flag is in force for every collected object and must be popped again, or it would
        // stay on for whatever the caller transfers next.
        transfer.PushMetaFlag(1);
        RemapManagedReferenceRegistry(collected, transfer, key);
        transfer.PopMetaFlag();
    }
    // Puts back what the caller had set, so that a call made while another walk uses the same
    // transfer does not leave that walk with the wrong registry.
    transfer.SetUserData(outer);
}
