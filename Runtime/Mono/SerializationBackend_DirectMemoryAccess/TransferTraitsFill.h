#pragma once
// The one way every transfer kind's command table is filled from its command functions: the
// built-in rows, the GUI module's style row when that module is installed (its interface names
// the style class), and the generic entries.
#include "Runtime/BaseClasses/ModuleInterfaces.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"

// The generic entries' functions, in table order: object references (field, elements), the
// serialization callback, array or list fields, nested objects (field, elements) and managed
// references (field, elements).
struct TransferTraitsEntries
{
    SerializationCommandFunction objectReferenceField;
    SerializationCommandFunction objectReferenceElements;
    SerializationCommandFunction callback;
    SerializationCommandFunction array;
    SerializationCommandFunction nestedField;
    SerializationCommandFunction nestedElements;
    SerializationCommandFunction managedReferenceField;
    SerializationCommandFunction managedReferenceElements;
};

// The entries of a kind whose command functions carry the usual names (ObjectReferenceField ...
// ManagedReferenceElements), each followed by the given template arguments when there are any.
#define VZ_TRANSFER_TRAITS_ENTRIES(...)                                                                                                              \
    TransferTraitsEntries                                                                                                                            \
    {                                                                                                                                                \
        &ObjectReferenceField __VA_ARGS__, &ObjectReferenceElements __VA_ARGS__, &Callback __VA_ARGS__, &ArrayCommand __VA_ARGS__,                   \
            &NestedField __VA_ARGS__, &NestedElements __VA_ARGS__, &ManagedReferenceField __VA_ARGS__, &ManagedReferenceElements __VA_ARGS__         \
    }

// Empties the table's rows and fills it; the style row uses the style functions' field and
// element functions, without a fixed buffer.
inline void FillTransferTraits(TransferFunctionScriptingTraits& traits, const BuiltinTypeFunctions (&rows)[kBuiltinTypeRowCount],
                               const BuiltinTypeFunctions& style, const TransferTraitsEntries& entries)
{
    traits.builtinTypes.clear();
    traits.AddBuiltinTypeRows(rows, entries.objectReferenceField, entries.objectReferenceElements);
    if (GetIIMGUI() != nullptr)
        traits.builtinTypes.push_back(BuiltinTypeCommands{GetIMGUIStyleClass(), style.fieldCommand, style.arrayElementCommand, nullptr, 0, 1});
    traits.callbackCommand = entries.callback;
    traits.arrayCommand = entries.array;
    traits.nestedClassCommands = BuiltinTypeCommands{nullptr, entries.nestedField, entries.nestedElements, nullptr, 0, 0};
    traits.managedReferenceCommands = BuiltinTypeCommands{nullptr, entries.managedReferenceField, entries.managedReferenceElements, nullptr, 0, 0};
}
