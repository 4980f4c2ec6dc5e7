/*
 * Turns the fields of a script class into a flat list of commands and runs such lists.
 * BuildSerializationCommands handles base classes first, filters fields through
 * ShouldTransferField and lets EmitSerializationCommandsForField pick commands from the traits of
 * the transfer kind. Nested classes are built recursively; their commands follow the parent
 * command, which stores their count. The traits sit in a process-wide array indexed by key code
 * and must be registered before lists are built for that code. RunSerializationCommands walks a
 * cursor over a list, and the helpers at the end tell a command where its field's data lies.
 */
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SerializationCommands.h"
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Core/SerializationMetaFlags.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/BinarySerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/RemapSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/SafeBinaryReadSerializationCommands.h"
#include "Runtime/Mono/SerializationBackend_DirectMemoryAccess/TypeTreeSerializationCommands.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/GetComponentScripting.h"
#include "Runtime/Scripting/ManagedReference/SerializableManagedRef.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// Element-type codes and field and type attribute bits of the managed metadata.
constexpr int32_t kTypeCodeInt64 = 10;
constexpr int32_t kTypeCodeUInt64 = 11;
constexpr int32_t kTypeCodeValueType = 17;
constexpr int32_t kTypeCodeClass = 18;
constexpr int32_t kTypeCodeGenericInstance = 21;
constexpr int32_t kTypeCodeArray = 29;
constexpr uint32_t kFieldNotTransferred = 0x10 | 0x20 | 0x80; // static, init-only, not serialized
// The access level is a number in the low three bits, not a set of flags, so it is masked and then
// compared for equality.
constexpr uint32_t kFieldAccessMask = 0x7;
constexpr uint32_t kFieldPublic = 6;
constexpr uint32_t kTypeSerializable = 0x2000;
constexpr int32_t kDepthLimit = 8;

constexpr const char* kShouldTransferFieldSource = "Runtime/Mono/SerializationBackend_DirectMemoryAccess/ShouldTransferField";
constexpr const char* kEmitCommandsSource = "Runtime/Mono/SerializationBackend_DirectMemoryAccess/EmitSerializationCommandsForField";

// Indexed by the key's code and owner of the tables it points to; a code that was not registered
// has a null slot or lies past the end. Null before Create and after Destroy.
dynamic_array<TransferFunctionScriptingTraits*>* s_Traits = nullptr;

void CreateTraitsCache(void*)
{
    TransferFunctionScriptingTraitsCache::Create();
}

void DestroyTraitsCache(void*)
{
    TransferFunctionScriptingTraitsCache::Destroy();
}

StaticInitCleanupRegistration s_TraitsRegistration(&CreateTraitsCache, &DestroyTraitsCache, 0);

template<typename TransferFunction>
TransferFunctionScriptingTraits* NewFilledTraits()
{
    // Allocated under the label that Register and Destroy use for deletion; the table passes to
    // the cache when it is registered.
    TransferFunctionScriptingTraits* traits = VZ_NEW(TransferFunctionScriptingTraits, kMemSerialization)();
    FillTransferFunctionScriptingTraits<TransferFunction>(*traits);
    return traits;
}

int32_t ClassTypeCode(ScriptingClassPtr klass)
{
    return ScriptingTypeGetTypeCode(ScriptingClassGetType(klass));
}

bool IsCorlibClass(ScriptingClassPtr klass)
{
    return ScriptingClassGetImage(klass) == ScriptingGetCorlib();
}

bool HasFieldAttribute(const SerializedFieldInfo& info, ScriptingClassPtr attribute)
{
    // A null attribute class counts as "not present", so callers can pass a class that may not
    // have been found.
    return attribute != nullptr && ScriptingFieldHasAttribute(info.field, ScriptingFieldGetParent(info.field), attribute);
}

// "ns::Class.field", or "Class.field" without a namespace.
core::string QualifiedFieldName(ScriptingFieldPtr field)
{
    ScriptingClassPtr owner = ScriptingFieldGetParent(field);
    const char* nameSpace = ScriptingClassGetNamespace(owner);
    if (nameSpace == nullptr || nameSpace[0] == '\0')
        return Format("%s.%s", ScriptingClassGetName(owner), ScriptingFieldGetName(field));
    return Format("%s::%s.%s", nameSpace, ScriptingClassGetName(owner), ScriptingFieldGetName(field));
}

void ReportDepthLimit(const SerializedFieldInfo& info)
{
    core::string hierarchy;
    int32_t level = kDepthLimit;
    // Walks outwards from the refused field, so the innermost one comes first: a full chain prints
    // 8 down to 0. The chain ends early at a field inherited from a base class, because base
    // passes are built without an enclosing field.
    for (const SerializedFieldInfo* step = &info; step != nullptr; step = step->enclosingField)
        hierarchy += Format("%i: %s\n", level--, QualifiedFieldName(step->field).c_str());
    // The message gives 7, the deepest level at which class, array and list fields are still
    // taken.
    const core::string message = Format("Serialization depth limit %i exceeded at '%s'. There may be an object composition cycle in one or more "
                                        "of your serialized classes.\n\nSerialization hierarchy:\n%s",
                                        kDepthLimit - 1,
                                        QualifiedFieldName(info.field).c_str(),
                                        hierarchy.c_str());
    // The context is the script of the refused field's class; the script list is main-thread data.
    MonoScript* script = CurrentThreadIsMainThread() ? FindScriptForClass(ScriptingFieldGetParent(info.field)) : nullptr;
    DebugStringToFile(message.c_str(), kShouldTransferFieldSource, 128, kModeWarning, script != nullptr ? script->GetInstanceID() : 0);
}

// Attribute bits, dictionaries, delegates, direct self-nesting, the depth limit and the name can
// refuse a field whatever its access. Only then does access decide: a public field passes, another
// one needs SerializePrivateVariables on the class, or SerializeField or SerializeReference on
// itself.
bool ShouldTransferField(SerializationCommandList& list, ScriptingClassPtr klass, int32_t depth, SerializedFieldInfo& info)
{
    const CoreScriptingClasses& core = *info.coreClasses;
    info.metaFlags = 0;
    if ((info.attributes & kFieldNotTransferred) != 0)
        return false;
    if (IsDictionaryClass(info.fieldClass))
        return false;
    if (info.typeCode == kTypeCodeClass)
    {
        if (ScriptingClassIsSubclassOfNoInterfaces(info.fieldClass, GetCommonScriptingClasses().multicastDelegate))
            return false;
        // A class with a field of its own exact type would nest without end. Classes derived from
        // the core Object are exempt, since such fields become object references and not nested
        // commands. A longer cycle, A holding B holding A, passes here and is ended by the depth
        // limit.
        if (info.fieldClass == klass && !ScriptingClassIsSubclassOfNoInterfaces(klass, core.Class(kCore_Object)))
            return false;
    }
    // Depth is 0 for the script's own fields and grows by one per nested class. From 8 on, class,
    // array and list fields are left out, which bounds the recursion. An int or a struct field at
    // depth 8 still passes; the struct's own class fields, at depth 9, are refused in turn.
    if (depth >= kDepthLimit && (info.typeCode == kTypeCodeClass || info.typeCode == kTypeCodeArray || IsListClass(info.fieldClass)))
    {
        if (list.depthLimitReported == 0)
        {
            ReportDepthLimit(info);
            list.depthLimitReported = 1;
        }
        return false;
    }
    if (std::strchr(info.name, '.') != nullptr)
        return false;
    if ((info.attributes & kFieldAccessMask) == kFieldPublic)
        return true;
    // In a base pass klass is the base class, so the attribute on a derived class does not cover
    // private fields it inherits.
    if (core.Class(kCore_SerializePrivateVariables) != nullptr && ScriptingClassHasAttribute(klass, core.Class(kCore_SerializePrivateVariables)))
        return true;
    return HasFieldAttribute(info, core.Class(kCore_SerializeField)) || HasFieldAttribute(info, core.Class(kCore_SerializeReference));
}

// The row of the class; null for none. A 64-bit enum is reported and gets none.
const BuiltinTypeCommands* FindBuiltinTypeCommands(const TransferFunctionScriptingTraits& traits, ScriptingClassPtr klass,
                                                   const SerializedFieldInfo& info)
{
    if (ScriptingClassIsEnum(klass))
    {
        ScriptingTypePtr base = ScriptingClassEnumBaseType(klass);
        const int32_t code = ScriptingTypeGetTypeCode(base);
        if (code == kTypeCodeInt64 || code == kTypeCodeUInt64)
        {
            char* enumName = ScriptingTypeGetName(ScriptingClassGetType(klass));
            const core::string message = Format("Unsupported enum type '%s' used for field '%s' in class '%s'",
                                                enumName,
                                                info.name,
                                                ScriptingClassGetName(ScriptingFieldGetParent(info.field)));
            // The message holds its own copy of the name by now, so the runtime's string can be
            // released.
            ScriptingFree(enumName);
            DebugStringToFile(message.c_str(), kEmitCommandsSource, 152, kModeError, 0);
            return nullptr;
        }
        // From here on the enum counts as its underlying integer: an enum over byte finds the same
        // row as a byte field.
        klass = ScriptingClassFromType(base);
    }
    // Rows match by exact class. The null test keeps a row without a class from matching a null
    // klass.
    for (const BuiltinTypeCommands& row : traits.builtinTypes)
        if (row.klass != nullptr && row.klass == klass)
            return &row;
    // Classes derived from the core Object have no row of their own; they share the one for object
    // references, whichever script or engine class they are.
    if (ClassTypeCode(klass) == kTypeCodeClass && ScriptingClassIsSubclassOfNoInterfaces(klass, info.coreClasses->Class(kCore_Object)))
        return &traits.objectReferenceCommands;
    return nullptr;
}

// One interned list of former names: the strings and the null-terminated pointers to them.
struct FormerNameList
{
    std::vector<std::string> names;
    // These point into the strings above, so that vector must not change once they are taken.
    std::vector<const char*> pointers;
};

// Lists are interned by their text and kept for the process, so records of any cache generation
// (and lists built outside the cache) point at live strings; a field's names rarely change.
const char* const* InternFormerNames(const std::vector<std::string>& names)
{
    static std::mutex s_Mutex;
    static std::map<std::vector<std::string>, FormerNameList> s_Lists;
    const std::lock_guard<std::mutex> lock(s_Mutex);
    // An unknown list of names gets a new, empty node here. Map nodes stay where they are when
    // others are added, so pointers handed out earlier remain valid.
    FormerNameList& list = s_Lists[names];
    // A finished list holds at least the closing null, so no pointers at all means the node was
    // just created.
    if (list.pointers.empty())
    {
        // All strings are stored before the first pointer is taken: a string added later could
        // move the others and leave the pointers dangling.
        list.names = names;
        for (const std::string& name : list.names)
            list.pointers.push_back(name.c_str());
        list.pointers.push_back(nullptr);
    }
    return list.pointers.data();
}

// The old names of the field's former-name attributes in their order; null when it has none.
const char* const* CollectFormerNames(const SerializedFieldInfo& info)
{
    ScriptingClassPtr attribute = info.coreClasses->Class(kCore_FormerlySerializedAsAttribute);
    if (!HasFieldAttribute(info, attribute))
        return nullptr;
    ScriptingFieldPtr oldNameField = ScriptingClassGetField(attribute, "m_oldName");
    ScriptingCustomAttrInfo* attributes = ScriptingCustomAttrsFromField(info.field, ScriptingFieldGetParent(info.field));
    // Without the m_oldName field there is nothing to read, so no instances are made, the loop
    // runs zero times and the result is null. The attribute info is still freed below.
    ScriptingArrayPtr instances = oldNameField != nullptr ? ScriptingCustomAttrsConstruct(attributes) : nullptr;
    std::vector<std::string> names;
    const int32_t count = instances != nullptr ? ScriptingArrayGetLength(instances) : 0;
    for (int32_t i = 0; i < count; ++i)
    {
        ScriptingObjectPtr instance = *ScriptingArrayObjectSlot(instances, i);
        // Attributes of other classes on the same field are passed over: reading them at
        // oldNameField's offset would yield unrelated memory.
        if (instance == nullptr || !ScriptingClassIsSubclassOfNoInterfaces(ScriptingObjectGetClass(instance), attribute))
            continue;
        // The offset counts from the start of the object, header included, so it is added to the
        // instance pointer as it is.
        const ScriptingStringPtr* oldName =
            reinterpret_cast<const ScriptingStringPtr*>(reinterpret_cast<const char*>(instance) + ScriptingFieldGetOffset(oldNameField));
        const core::string text = ScriptingStringToCoreStringFromRef(oldName);
        // For a field now called "speed" with the old names "", "speed" and "velocity", only
        // "velocity" is kept. If nothing is left, the result is null, just as for a field without
        // the attribute.
        if (!text.empty() && std::strcmp(text.c_str(), info.name) != 0)
            names.emplace_back(text.c_str());
    }
    ScriptingCustomAttrsFree(attributes);
    return names.empty() ? nullptr : InternFormerNames(names);
}

void FillSerializationFieldRecord(SerializationCommandData& data, const SerializedFieldInfo& info)
{
    // Starting from a default record clears what is not set here, such as the element command, the
    // child count and the callback flags.
    data = SerializationCommandData();
    data.field = info.field;
    data.fieldName = info.name;
    data.formerNames = info.formerNames;
    data.fieldClass = info.fieldClass;
    data.typeCode = info.typeCode;
    // This offset includes the object header, even for a field of a struct;
    // SerializationFieldAddress takes the header off again for values embedded in another object.
    data.fieldOffset = ScriptingFieldGetOffset(info.field);
    data.typeName = ScriptingClassGetName(info.fieldClass);
    data.fieldClassIsValueType = ScriptingClassIsValueType(info.fieldClass) ? 1 : 0;
    data.metaFlags = info.metaFlags;
}

// A kind without a function for the command leaves the field out of its list.
void Append(SerializationCommandList& list, SerializationCommandFunction execute, const SerializationCommandData& data)
{
    if (execute != nullptr)
        list.commands.push_back(SerializationCommand{execute, data});
}

// Builds the nested class's commands into a list of their own (depth one deeper).
void BuildNested(const SerializationBuildContext& context, ScriptingClassPtr klass, int32_t depth, const SerializedFieldInfo& info,
                 SerializationCommandList& list, SerializationCache::CacheEntry* entry, SerializationCommandList& nested)
{
    // The flag goes down into the nested list and comes back in AppendNested, so that a limit
    // already reported above is not reported again below.
    nested.depthLimitReported = list.depthLimitReported;
    const SerializationBuildContext child{klass, klass, context.coreClasses, depth + 1, context.key, context.traits};
    // The address of info links the chain of enclosing fields. It belongs to a loop variable of
    // the calling build, so the chain is valid only while that build runs and must not be stored
    // in a command.
    BuildSerializationCommands(child, nested, entry, false, &info);
}

void AppendNested(SerializationCommandList& list, SerializationCommandFunction execute, SerializationCommandData& data,
                  SerializationCommandList& nested)
{
    // Without a parent command the children are dropped as well; on their own they would run
    // against the outer object, with offsets that belong to the nested class.
    if (execute == nullptr)
        return;
    // Must be set before Append copies the record. The count covers all levels, as the nested list
    // is already flat: a class with an int and a serializable struct of two floats gives 4, and
    // the struct's own command within it stores 2.
    data.childCommandCount = static_cast<int32_t>(nested.commands.size());
    Append(list, execute, data);
    for (const SerializationCommand& command : nested.commands)
        list.commands.push_back(command);
    list.depthLimitReported |= nested.depthLimitReported;
}

ScriptingClassPtr ArrayElementClass(const SerializedFieldInfo& info)
{
    if (info.typeCode == kTypeCodeArray)
        return ScriptingTypeGetClassOrElementClass(info.type);
    // A list's element class is read from the type of its items field, which is an array: for a
    // List<int> that is an int[], so the result is int.
    ScriptingFieldPtr items = GetListItemsField(info.fieldClass);
    return items != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(items)) : nullptr;
}

// Tries a built-in row, then a managed reference, then a nested class; an element type that fits
// none leaves the field out. One array command stands for the field and carries the element
// command in its record. For nested classes the element's commands follow it once, whatever the
// length of the array.
void EmitArrayCommands(const SerializationBuildContext& context, const SerializedFieldInfo& info, SerializationCommandList& list,
                       SerializationCache::CacheEntry* entry)
{
    const TransferFunctionScriptingTraits& traits = *context.traits;
    const bool referencesOnly = context.key.referencesOnly != 0;
    ScriptingClassPtr element = ArrayElementClass(info);
    if (element == nullptr)
        return;
    SerializationCommandData data;
    FillSerializationFieldRecord(data, info);
    data.valueClass = element;
    data.valueTypeCode = ClassTypeCode(element);
    if (const BuiltinTypeCommands* row = FindBuiltinTypeCommands(traits, element, info); row != nullptr && row->arrayElementCommand != nullptr)
    {
        // A references-only list keeps just the rows that can hold object references: an int array
        // is left out, an array of objects derived from the core Object stays.
        if (referencesOnly && row->holdsObjectReferences == 0)
            return;
        data.metaFlags |= row->metaFlags;
        data.elementCommand = row->arrayElementCommand;
        Append(list, traits.arrayCommand, data);
        return;
    }
    // Arrays of arrays and lists of lists end here: the elements of an int[][] have the array
    // code, those of a List<List<int>> the generic-instance code.
    if (data.valueTypeCode != kTypeCodeValueType && data.valueTypeCode != kTypeCodeClass)
        return;
    data.elementTypeName = ScriptingClassGetName(element);
    if (HasFieldAttribute(info, info.coreClasses->Class(kCore_SerializeReference)))
    {
        if (!IsSerializableClass(element, true) || referencesOnly)
            return;
        data.isManagedReference = 1;
        data.elementCommand = traits.managedReferenceCommands.arrayElementCommand;
        Append(list, traits.arrayCommand, data);
        return;
    }
    // Unlike the managed-reference check above, this one refuses abstract classes and interfaces,
    // as a nested element is built from its declared type.
    if (!IsSerializableClass(element, false))
        return;
    SerializationCommandList nested;
    BuildNested(context, element, info.depth, info, list, entry, nested);
    // A references-only list drops the array when the element class produced no command at all; a
    // full list keeps it even then.
    if (referencesOnly && nested.commands.empty())
        return;
    data.elementCommand = traits.nestedClassCommands.arrayElementCommand;
    AppendNested(list, traits.arrayCommand, data, nested);
}

bool IsExposedReference(ScriptingClassPtr klass, const CoreScriptingClasses& core)
{
    // Compared by name because each instantiation of a generic type has a class pointer of its
    // own, which would not equal the one looked up.
    return core.Class(kCore_ExposedReference) != nullptr &&
           std::strcmp(ScriptingClassGetName(klass), ScriptingClassGetName(core.Class(kCore_ExposedReference))) == 0;
}

// The order of the tests matters. The structs behind fixed buffers and types such as Vector3 are
// value types as well and would be taken for nested classes if those were tried first.
void EmitSerializationCommandsForField(const SerializationBuildContext& context, SerializedFieldInfo& info, SerializationCommandList& list,
                                       SerializationCache::CacheEntry* entry)
{
    const TransferFunctionScriptingTraits& traits = *context.traits;
    const bool referencesOnly = context.key.referencesOnly != 0;
    if (info.typeCode == kTypeCodeArray || IsListClass(info.fieldClass))
    {
        EmitArrayCommands(context, info, list, entry);
        return;
    }
    SerializationCommandData data;
    FillSerializationFieldRecord(data, info);
    data.valueClass = info.fieldClass;
    data.valueTypeCode = ClassTypeCode(info.fieldClass);
    ScriptingClassPtr fixedBufferAttribute = GetCommonScriptingClasses().fixedBufferAttribute;
    // The struct type of a fixed buffer has a FixedElementField whose type is the element type,
    // and that selects the row. The test asks for an enclosing field, so the script's own
    // top-level fields do not take this branch.
    if (info.typeCode == kTypeCodeValueType && info.enclosingField != nullptr && HasFieldAttribute(info, fixedBufferAttribute))
    {
        ScriptingFieldPtr elementField = ScriptingClassGetField(info.fieldClass, "FixedElementField");
        ScriptingClassPtr element = elementField != nullptr ? ScriptingClassFromType(ScriptingFieldGetType(elementField)) : nullptr;
        for (const BuiltinTypeCommands& row : traits.builtinTypes)
        {
            if (element == nullptr || row.klass != element)
                continue;
            // A fixed buffer is settled within this branch: with no matching row, or a row without
            // a buffer command, the field is left out and not tried as a nested struct.
            if (row.fixedBufferCommand == nullptr)
                return;
            data.metaFlags = info.metaFlags | row.metaFlags | kMetaFixedBuffer;
            Append(list, row.fixedBufferCommand, data);
            return;
        }
        return;
    }
    // A row without a field command does not end the search; the field goes on to the tests below.
    if (const BuiltinTypeCommands* row = FindBuiltinTypeCommands(traits, info.fieldClass, info); row != nullptr && row->fieldCommand != nullptr)
    {
        data.metaFlags |= row->metaFlags;
        if (referencesOnly && row->holdsObjectReferences == 0)
            return;
        Append(list, row->fieldCommand, data);
        return;
    }
    // Of the types with the generic-instance code, only ExposedReference is let through; a field
    // of another generic type gets no command.
    const bool nestedType = info.typeCode == kTypeCodeValueType || info.typeCode == kTypeCodeClass ||
                            (info.typeCode == kTypeCodeGenericInstance && IsExposedReference(info.fieldClass, *info.coreClasses));
    if (!nestedType)
        return;
    // Comes before the IsSerializableClass check, which would turn away a field declared as an
    // interface or abstract class. References-only lists take this command too, provided the kind
    // has one.
    if (HasFieldAttribute(info, info.coreClasses->Class(kCore_SerializeReference)))
    {
        data.isManagedReference = 1;
        Append(list, traits.managedReferenceCommands.fieldCommand, data);
        return;
    }
    if (!IsSerializableClass(info.fieldClass, false))
        return;
    SerializationCommandList nested;
    // The nested list stays apart until it is known whether it has any commands and how many; the
    // parent command must precede them and carry their number.
    BuildNested(context, info.fieldClass, info.depth, info, list, entry, nested);
    if (referencesOnly && nested.commands.empty())
        return;
    AppendNested(list, traits.nestedClassCommands.fieldCommand, data, nested);
}

void EmitSerializationCallbackCommand(const SerializationBuildContext& context, SerializationCommandList& list, bool beforeSerialize)
{
    const CoreScriptingClasses& core = *context.coreClasses;
    // This test has to consider interfaces, unlike the NoInterfaces variant used for delegates and
    // object references, because the receiver is an interface itself.
    if (core.Class(kCore_ISerializationCallbackReceiver) == nullptr ||
        !ScriptingClassIsSubclassOf(context.klass, core.Class(kCore_ISerializationCallbackReceiver)))
        return;
    ScriptingMethodPtr interfaceMethod = beforeSerialize ? core.Method(kCore_ISerializationCallbackReceiver_OnBeforeSerialize)
                                                         : core.Method(kCore_ISerializationCallbackReceiver_OnAfterDeserialize);
    // The instance serves only to resolve the interface method to the class's own implementation.
    // The command keeps the method; the instance is not stored.
    ScriptingObjectPtr instance = interfaceMethod != nullptr ? ScriptingObjectNew(context.klass) : nullptr;
    ScriptingMethodPtr method = instance != nullptr ? ScriptingObjectGetVirtualMethod(instance, interfaceMethod) : nullptr;
    if (method == nullptr)
        return;
    SerializationCommandData data = SerializationCommandData();
    data.callbackMethod = method;
    // Exactly one of the two flags is set, so RunSerializationCallback lets the command act in one
    // direction and ignores it in the other.
    data.invokeBeforeSerialize = beforeSerialize ? 1 : 0;
    data.invokeAfterDeserialize = beforeSerialize ? 0 : 1;
    Append(list, context.traits->callbackCommand, data);
}
}

// A null function means that the kind lacks the command, and Append then leaves the field out. A
// kind therefore fills in just what it supports.
TransferFunctionScriptingTraits::TransferFunctionScriptingTraits()
    : builtinTypes(kMemDynamicArray)
    , callbackCommand(nullptr)
    , arrayCommand(nullptr)
    , nestedClassCommands()
    , managedReferenceCommands()
    , objectReferenceCommands()
    , readsFormerNames(0)
{
}

void TransferFunctionScriptingTraits::AddBuiltinTypeRows(const BuiltinTypeFunctions (&functions)[kBuiltinTypeRowCount],
                                                         SerializationCommandFunction objectReferenceField,
                                                         SerializationCommandFunction objectReferenceElement)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Position is the only link between a class and its functions: Vector3, at index 4, takes
    // functions[4]. The order must match the kRow constants, and an entry inserted in the middle
    // shifts every later one.
    const ScriptingClassPtr classes[kBuiltinTypeRowCount] = {common.int32,
                                                             common.boolean,
                                                             common.single,
                                                             common.string,
                                                             core.Class(kCore_Vector3),
                                                             core.Class(kCore_Vector3Int),
                                                             core.Class(kCore_Vector2),
                                                             core.Class(kCore_Vector2Int),
                                                             core.Class(kCore_Quaternion),
                                                             core.Class(kCore_Color),
                                                             core.Class(kCore_Bounds),
                                                             core.Class(kCore_BoundsInt),
                                                             common.byte,
                                                             common.int16,
                                                             common.int64,
                                                             common.character,
                                                             core.Class(kCore_Vector4),
                                                             core.Class(kCore_Rect),
                                                             core.Class(kCore_RectInt),
                                                             core.Class(kCore_Matrix4x4),
                                                             core.Class(kCore_Color32),
                                                             core.Class(kCore_LayerMask),
                                                             core.Class(kCore_PropertyName),
                                                             core.Class(kCore_SphericalHarmonicsL2),
                                                             core.Class(kCore_AnimationCurve),
                                                             core.Class(kCore_Gradient),
                                                             core.Class(kCore_RectOffset),
                                                             common.sByte,
                                                             common.uInt16,
                                                             common.uInt32,
                                                             common.uInt64,
                                                             common.doubleClass};
    for (int32_t row = 0; row < kBuiltinTypeRowCount; ++row)
    {
        // Fixed buffers have primitive elements, so other rows get no buffer command even if one
        // was passed in. The last comparison covers every row from kRowSByte to the end, including
        // any added there later.
        const bool primitive = row == kRowInt32 || row == kRowBoolean || row == kRowSingle || row == kRowByte || row == kRowInt16 ||
                               row == kRowInt64 || row == kRowChar || row >= kRowSByte;
        uint32_t metaFlags = 0;
        if (row == kRowBoolean)
            metaFlags = kMetaIntegerAsBoolean;
        else if (row == kRowChar)
            metaFlags = kMetaCharacter;
        builtinTypes.push_back(BuiltinTypeCommands{classes[row],
                                                   functions[row].fieldCommand,
                                                   functions[row].arrayElementCommand,
                                                   primitive ? functions[row].fixedBufferCommand : nullptr,
                                                   metaFlags,
                                                   0});
    }
    // The closing 1 marks this row as holding object references. The rows above carry 0, which is
    // what drops them from references-only lists.
    objectReferenceCommands = BuiltinTypeCommands{core.Class(kCore_Object), objectReferenceField, objectReferenceElement, nullptr, 0, 1};
}

namespace TransferFunctionScriptingTraitsCache
{
void Create()
{
    // Register calls this as well, so a table can be registered before the start-up function runs;
    // the second call then does nothing.
    if (s_Traits == nullptr)
        s_Traits = VZ_NEW(dynamic_array<TransferFunctionScriptingTraits*>, kMemSerialization)(kMemSerialization);
}

void Initialize()
{
    // Running this again replaces all five tables and deletes the former ones, so a pointer
    // obtained from Get must not be kept across it.
    Register(kSerializationBinaryRead, NewFilledTraits<BinaryReadTransfer>());
    Register(kSerializationBinaryWrite, NewFilledTraits<BinaryWriteTransfer>());
    Register(kSerializationTypeTreeGenerator, CreateTypeTreeTransferTraits());
    Register(kSerializationReferenceRemap, NewFilledTraits<ReferenceRemapTransfer>());
    Register(kSerializationSafeBinaryRead, NewFilledTraits<SafeBinaryRead>());
}

void Register(uint8_t code, TransferFunctionScriptingTraits* traits)
{
    Create();
    // Slots added by the growth start as null: code 7 registered into an empty array gives 8 slots
    // with only the last one set.
    if (s_Traits->size() <= code)
        s_Traits->resize_initialized(code + 1u, nullptr);
    if ((*s_Traits)[code] != nullptr)
        VZ_DELETE((*s_Traits)[code], kMemSerialization);
    (*s_Traits)[code] = traits;
}

const TransferFunctionScriptingTraits* Get(SerializationCommandKey key)
{
    // Only the code selects the table. Keys {7, 0} and {7, 1} share one and differ in which fields
    // the build keeps. On null, BuildCommandsForKey refuses the key and uses up no slot.
    return s_Traits != nullptr && key.code < s_Traits->size() ? (*s_Traits)[key.code] : nullptr;
}

void Destroy()
{
    if (s_Traits == nullptr)
        return;
    for (TransferFunctionScriptingTraits* traits : *s_Traits)
        if (traits != nullptr)
            VZ_DELETE(traits, kMemSerialization);
    VZ_DELETE(s_Traits, kMemSerialization);
    // With the pointer reset, Get answers null, and a later Create or Register starts with a new
    // array.
    s_Traits = nullptr;
}
}

bool IsSerializableClass(ScriptingClassPtr klass, bool asManagedReference)
{
    if (klass == nullptr)
        return false;
    // The flag is required with one exception: an interface used as a managed reference, since
    // interfaces can't be marked serializable. As a plain nested field, an interface or abstract
    // class is refused even with the flag, because no instance of the declared type can be made.
    if ((ScriptingClassGetFlags(klass) & kTypeSerializable) != 0)
    {
        if (!asManagedReference && (ScriptingClassIsAbstract(klass) || ScriptingClassIsInterface(klass)))
            return false;
    }
    else if (!asManagedReference || !ScriptingClassIsInterface(klass))
        return false;
    // Library types such as DateTime are refused although they carry the flag. The primitives and
    // strings are not affected, as their built-in rows are tried before this check.
    if (IsCorlibClass(klass))
        return false;
    MonoManager* manager = GetMonoManagerPtr();
    // A negative index means that the manager does not know the assembly, and classes from such
    // assemblies are not transferred.
    return manager != nullptr && manager->GetAssemblyIndexFromImage(ScriptingClassGetImage(klass)) >= 0;
}

void BuildSerializationCommands(const SerializationBuildContext& context, SerializationCommandList& list, SerializationCache::CacheEntry* entry,
                                bool isBaseClass, const SerializedFieldInfo* enclosingField)
{
    const CoreScriptingClasses& core = *context.coreClasses;
    // The callbacks frame the whole object: the before command comes ahead of all inherited fields
    // and the after command follows the last own field. Base passes skip both; otherwise a class
    // with two script bases would be called three times.
    if (!isBaseClass)
        EmitSerializationCallbackCommand(context, list, true);
    ScriptingClassPtr parent = ScriptingClassGetParent(context.klass);
    // The climb ends below MonoBehaviour, ScriptableObject, the core Object and dictionaries, so
    // their fields are not listed; otherwise it ends at the class without a parent.
    if (parent != nullptr && parent != core.Class(kCore_MonoBehaviour) && parent != core.Class(kCore_ScriptableObject) &&
        parent != core.Class(kCore_Object) && !IsDictionaryClass(parent))
    {
        SerializationBuildContext base = context;
        base.klass = parent;
        // Appends to the same list at the same depth before the class's own fields are read: for C
        // deriving from B deriving from A, the fields come in the order A, B, C.
        BuildSerializationCommands(base, list, entry, true, nullptr);
    }
    dynamic_array<ScriptingFieldPtr> fields(kMemTempAlloc);
    ScriptingClassGetFields(context.klass, fields);
    for (ScriptingFieldPtr field : fields)
    {
        SerializedFieldInfo info;
        info.field = field;
        info.type = ScriptingFieldGetType(field);
        info.fieldClass = ScriptingClassFromType(info.type);
        info.typeCode = ScriptingTypeGetTypeCode(info.type);
        info.attributes = ScriptingFieldGetFlags(field);
        info.name = ScriptingFieldGetName(field);
        info.key = context.key;
        info.metaFlags = 0;
        info.depth = context.depth;
        info.coreClasses = context.coreClasses;
        info.enclosingField = enclosingField;
        info.formerNames = nullptr;
        if (!ShouldTransferField(list, context.klass, context.depth, info))
            continue;
        // Done after the filter and only for kinds that read the names, as collecting them
        // constructs the field's attribute objects.
        if (context.traits->readsFormerNames != 0)
            info.formerNames = CollectFormerNames(info);
        EmitSerializationCommandsForField(context, info, list, entry);
    }
    // A remap list that is not references-only gets no after-deserialize command; the
    // references-only one does.
    if (!isBaseClass && !(context.key.code == kSerializationReferenceRemap && context.key.referencesOnly == 0))
        EmitSerializationCallbackCommand(context, list, false);
}

void RunSerializationCommands(SerializationCommandCursor& cursor, void* transfer, const SerializationCommandState& parent)
{
    // The parent's state is copied, so the caller keeps its own cursor and transfer. The commands
    // of this run share the copy by reference, so what one of them changes there is visible to the
    // next.
    SerializationCommandState state = parent;
    state.cursor = &cursor;
    state.transfer = transfer;
    while (cursor.current != cursor.end)
    {
        // The cursor moves on before the command runs, so a command with children finds it at the
        // first child. In the list struct, float, float, int, the struct runs with the cursor at
        // index 1 and takes two commands, and the loop resumes at index 3 with the int.
        const SerializationCommand* command = cursor.current++;
        cursor.remaining = static_cast<int32_t>(cursor.end - cursor.current);
        command->execute(command->data, state);
    }
}

void RunChildCommands(SerializationCommandState& state, int32_t count, const SerializationCommandState& child)
{
    SerializationCommandCursor& outer = *state.cursor;
    SerializationCommandCursor inner{outer.current, outer.current, outer.current + count, count};
    // The outer cursor passes the children before they run, so they are not executed a second time
    // as commands of the parent. Each call takes count further commands; call it once per parent
    // command.
    outer.current += count;
    outer.remaining = static_cast<int32_t>(outer.end - outer.current);
    RunSerializationCommands(inner, state.transfer, child);
}

void* SerializationFieldAddress(const SerializationCommandData& data, const SerializationCommandState& state)
{
    if (state.data == nullptr)
        return nullptr;
    char* base = static_cast<char*>(state.data);
    if (state.hasObjectHeader)
        return base + data.fieldOffset;
    // For an embedded struct, data still points at the object that holds it and inlineOffset tells
    // where the struct begins. With a 16-byte header, a struct at offset 24 and its field at
    // recorded offset 20 give 24 + 20 - 16 = 28.
    return base + state.inlineOffset + data.fieldOffset - kScriptingObjectHeaderSize;
}

SerializationArrayContents SerializationArrayViewGet(const SerializationCommandData& data, const SerializationCommandState& state)
{
    void* address = SerializationFieldAddress(data, state);
    ScriptingObjectPtr held = address != nullptr ? *static_cast<ScriptingObjectPtr*>(address) : nullptr;
    // A count of -1 stands for no array or list at all, as distinct from 0 for an empty one.
    if (held == nullptr)
        return {nullptr, -1};
    if (data.typeCode == kTypeCodeArray)
    {
        ScriptingArrayPtr array = reinterpret_cast<ScriptingArrayPtr>(held);
        return {array, ScriptingArrayGetLength(array)};
    }
    // Every instantiation of the list class shares the layout looked up at start-up.
    const ManagedListLayout& layout = GetManagedListLayout();
    if (!layout.IsValid())
        return {nullptr, -1};
    char* list = reinterpret_cast<char*>(held);
    // The count is the list's own size and not the length of its items array, which may have spare
    // room: 3 items in an array of 8 give 3.
    return {*reinterpret_cast<ScriptingArrayPtr*>(list + layout.itemsOffset), *reinterpret_cast<int32_t*>(list + layout.sizeOffset)};
}

SerializationCommandState SerializationGetOrCreateFieldObject(const SerializationCommandData& data, const SerializationCommandState& state,
                                                              bool store)
{
    void* address = SerializationFieldAddress(data, state);
    // Null data passes the absence on: SerializationFieldAddress then yields null for each field
    // below.
    if (address == nullptr)
        return SerializationCommandState{1, nullptr, nullptr, -1, nullptr, nullptr, nullptr, 0};
    ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(address);
    ScriptingObjectPtr object = *slot;
    if (object == nullptr)
    {
        object = ScriptingObjectNewAndConstructLogged(data.fieldClass);
        // With store false the new object is only handed back and the field remains null. If
        // creation failed, nothing is stored and the returned state has null data.
        if (store && object != nullptr)
            ScriptingStoreReference(slot, object);
    }
    return SerializationCommandState{1, object, data.fieldClass, -1, nullptr, nullptr, nullptr, 0};
}

SerializationCommandState SerializationNestedChildState(const SerializationCommandData& data, const SerializationCommandState& state)
{
    // A struct lies inside its holder, so no object is made: data stays the same and only the
    // offset moves inwards. With a 16-byte header, a struct at 24 that holds another at recorded
    // offset 32 gives 32 + 24 - 16 = 40.
    if (state.data != nullptr && data.fieldClassIsValueType)
    {
        const int32_t offset = state.hasObjectHeader ? data.fieldOffset : data.fieldOffset + state.inlineOffset - kScriptingObjectHeaderSize;
        return SerializationCommandState{0, state.data, data.fieldClass, offset, nullptr, nullptr, nullptr, 0};
    }
    // A class field has an object of its own. Because store is true, a field that was null holds
    // the new object afterwards.
    if (state.data != nullptr)
        return SerializationGetOrCreateFieldObject(data, state, true);
    // Without data, a value type gets a new boxed instance, so its commands have memory to work
    // on, header included. A class gets null, and its fields then have null addresses.
    ScriptingObjectPtr value = data.fieldClassIsValueType ? ScriptingObjectNew(data.fieldClass) : nullptr;
    return SerializationCommandState{1, value, data.fieldClass, -1, nullptr, nullptr, nullptr, 0};
}
