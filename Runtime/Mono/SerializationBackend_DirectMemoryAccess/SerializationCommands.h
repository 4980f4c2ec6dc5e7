#pragma once
// Managed-field serialization commands: a script class becomes, once per transfer kind, a flat
// list of fixed-size command records that a transfer runs against managed objects without asking
// the managed runtime anything. This header holds the vocabulary, the per-kind command tables and
// the build of a class's list.
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

struct CoreScriptingClasses;
struct SerializationCommandData;
struct SerializationCommandState;
struct SerializationCommandCursor;
namespace SerializationCache
{
struct CacheEntry;
}

// Transfer-kind codes of the command tables.
enum SerializationCommandKindCode : uint8_t
{
    kSerializationBinaryRead = 1,
    kSerializationBinaryWrite = 3,
    kSerializationSafeBinaryRead = 5,
    kSerializationTypeTreeGenerator = 6,
    kSerializationReferenceRemap = 7,
};

struct SerializationCommandKey
{
    uint8_t code;
    // 1 only for remapping outside serialized files: the list keeps what reaches object references.
    uint8_t referencesOnly;

    bool operator==(const SerializationCommandKey& other) const { return code == other.code && referencesOnly == other.referencesOnly; }
};

typedef void (*SerializationCommandFunction)(const SerializationCommandData& data, SerializationCommandState& state);

struct BuiltinTypeCommands
{
    ScriptingClassPtr klass;
    SerializationCommandFunction fieldCommand;
    SerializationCommandFunction arrayElementCommand;
    SerializationCommandFunction fixedBufferCommand;
    uint32_t metaFlags;
    uint8_t holdsObjectReferences;
};

// The built-in value rows every command table has, in this order.
enum BuiltinTypeRow
{
    kRowInt32,
    kRowBoolean,
    kRowSingle,
    kRowString,
    kRowVector3,
    kRowVector3Int,
    kRowVector2,
    kRowVector2Int,
    kRowQuaternion,
    kRowColor,
    kRowBounds,
    kRowBoundsInt,
    kRowByte,
    kRowInt16,
    kRowInt64,
    kRowChar,
    kRowVector4,
    kRowRect,
    kRowRectInt,
    kRowMatrix4x4,
    kRowColor32,
    kRowLayerMask,
    kRowPropertyName,
    kRowSphericalHarmonicsL2,
    kRowAnimationCurve,
    kRowGradient,
    kRowRectOffset,
    kRowSByte,
    kRowUInt16,
    kRowUInt32,
    kRowUInt64,
    kRowDouble,
    kBuiltinTypeRowCount
};

struct BuiltinTypeFunctions
{
    SerializationCommandFunction fieldCommand;
    SerializationCommandFunction arrayElementCommand;
    // Used only by the rows of primitive types.
    SerializationCommandFunction fixedBufferCommand;
};

// One transfer kind's command functions.
struct TransferFunctionScriptingTraits
{
    dynamic_array<BuiltinTypeCommands> builtinTypes;
    SerializationCommandFunction callbackCommand;
    SerializationCommandFunction arrayCommand;
    BuiltinTypeCommands nestedClassCommands;
    BuiltinTypeCommands managedReferenceCommands;
    BuiltinTypeCommands objectReferenceCommands;
    // Set for a kind that reads stored fields by name: its records carry the fields' former names.
    uint8_t readsFormerNames;

    TransferFunctionScriptingTraits();
    // Appends the built-in rows with their classes and meta flags, and sets the object-reference
    // row's class; call once the scripting classes are set up.
    void AddBuiltinTypeRows(const BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount], SerializationCommandFunction objectReferenceField,
                            SerializationCommandFunction objectReferenceElement);
};

// The registered command tables by transfer-kind code.
namespace TransferFunctionScriptingTraitsCache
{
void Create();
// Fills the tables of the binary reading and writing and the type-tree kinds from the current
// scripting classes; called by the scripting manager once they are set up.
void Initialize();
// Stores the table under its code (owned from now on); a table already there is destroyed.
void Register(uint8_t code, TransferFunctionScriptingTraits* traits);
// Null when the key's code has no table.
const TransferFunctionScriptingTraits* Get(SerializationCommandKey key);
void Destroy();
}

struct SerializationCommandData
{
    ScriptingFieldPtr field;
    const char* fieldName;
    // The names the field was stored under before, null-terminated and kept for the process; null
    // when it has none or the kind does not read by name.
    const char* const* formerNames;
    const char* typeName;
    ScriptingClassPtr fieldClass;
    int32_t typeCode;
    int32_t fieldOffset;
    uint8_t isManagedReference;
    uint32_t metaFlags;
    ScriptingClassPtr valueClass;
    int32_t valueTypeCode;
    const char* elementTypeName;
    SerializationCommandFunction elementCommand;
    int32_t childCommandCount;
    uint8_t fieldClassIsValueType;
    ScriptingMethodPtr callbackMethod;
    uint8_t invokeBeforeSerialize;
    uint8_t invokeAfterDeserialize;
};

struct SerializationCommand
{
    SerializationCommandFunction execute;
    SerializationCommandData data;
};

struct SerializationCommandList
{
    dynamic_array<SerializationCommand> commands{kMemDynamicArray};
    // Set once the depth-limit warning was logged for the entry being built.
    uint8_t depthLimitReported = 0;
};

struct SerializationCommandCursor
{
    const SerializationCommand* first;
    const SerializationCommand* current;
    const SerializationCommand* end;
    int32_t remaining;
};

struct SerializationCommandState
{
    uint8_t hasObjectHeader;
    void* data;
    ScriptingClassPtr klass;
    int32_t inlineOffset;
    SerializationCommandCursor* cursor;
    void* transfer;
    ScriptingArrayPtr array;
    int32_t arrayCount;
};

// What a field's transfer is decided on while its class is built.
struct SerializedFieldInfo
{
    ScriptingFieldPtr field;
    ScriptingClassPtr fieldClass;
    ScriptingTypePtr type;
    int32_t typeCode;
    uint32_t attributes;
    const char* name;
    SerializationCommandKey key;
    uint32_t metaFlags;
    int32_t depth;
    const CoreScriptingClasses* coreClasses;
    const SerializedFieldInfo* enclosingField;
    const char* const* formerNames;
};

struct SerializationBuildContext
{
    ScriptingClassPtr klass;
    ScriptingClassPtr scriptClass;
    const CoreScriptingClasses* coreClasses;
    int32_t depth;
    SerializationCommandKey key;
    const TransferFunctionScriptingTraits* traits;
};

// Appends the class's commands (its bases' fields first, callbacks around them unless it is
// built as a base class) to the list.
void BuildSerializationCommands(const SerializationBuildContext& context, SerializationCommandList& list, SerializationCache::CacheEntry* entry,
                                bool isBaseClass, const SerializedFieldInfo* enclosingField);
// Whether the class may be a nested serialized value (flag 0) or the class of a managed
// reference (flag 1): serializable and from an assembly the scripting manager lists.
bool IsSerializableClass(ScriptingClassPtr klass, bool asManagedReference);

// ---- Running lists: what every kind's command functions share --------------------------------

// Runs the cursor's commands in order against the parent state, with the kind's transfer.
void RunSerializationCommands(SerializationCommandCursor& cursor, void* transfer, const SerializationCommandState& parent);
// Splits the next count commands off the state's cursor and runs them against the child state.
void RunChildCommands(SerializationCommandState& state, int32_t count, const SerializationCommandState& child);
// Where the command's field lies in the state's object or inline value; null without data.
void* SerializationFieldAddress(const SerializationCommandData& data, const SerializationCommandState& state);

struct SerializationArrayContents
{
    ScriptingArrayPtr array;
    // The list's element count for lists, else the array's length; -1 without an array.
    int32_t count;
};
// The array or list held by the command's field; no array without data or for a null field.
SerializationArrayContents SerializationArrayViewGet(const SerializationCommandData& data, const SerializationCommandState& state);
// The state of the object the field holds; a null field gets a new instance (constructor run),
// stored into the field when store is set. Without data: {1, null, null, -1}.
SerializationCommandState SerializationGetOrCreateFieldObject(const SerializationCommandData& data, const SerializationCommandState& state,
                                                              bool store);
// The state the commands of a nested class field run with: a struct inline in its owner's
// storage, a class object (a null field gets a stored new instance), or, without data, a new
// uninitialised struct or no object.
SerializationCommandState SerializationNestedChildState(const SerializationCommandData& data, const SerializationCommandState& state);
