/*
 * Turns the bindings of animation curves, which name their target by hashes and class ids, into
 * bound curves that values can be read and written through. Bind picks the route: a custom
 * adaptor, a script component, the active flag, an Animator or a native component. Script and
 * native fields are found in tables sorted by attribute hash, which are built from a type tree on
 * first use and kept in one global cache. That cache must be initialized before it is fetched, and
 * its script tables are dropped before the scripting domain unloads.
 */
#include "Modules/Animation/GenericAnimationBindingCache.h"
#include <algorithm>
#include <cstring>
#include "Modules/Animation/zezazor/Memory.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/Scripting.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Serialize/TransferFunctions/TypeTreeGenerator.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Utilities/Crc32.h"

namespace
{
// Meta flags of type-tree nodes read here.
constexpr uint32_t kMetaNotAnimatable = 0x800000;
// A UInt8 node binds as a boolean only with this flag; other UInt8 nodes stay unbound.
constexpr uint32_t kMetaIntegerAsBoolean = 0x100;
// Byte offsets of fields of the managed object carry bit 31.
constexpr uint32_t kManagedOffsetBit = 0x80000000u;
// The managed type code of object-class fields.
constexpr int32_t kManagedTypeClass = 18;

// Null before initialization and again after clean-up; the functions at the end of the namespace
// code set and clear it.
GenericAnimationBindingCache* s_Cache = nullptr;

// Takes and returns an unfinished state, so a text may be fed in pieces: "a", "." and "b" give the
// same state as "a.b" in one call.
uint32_t ContinueHash(uint32_t state, const char* text)
{
    return Crc32::ProcessBlock(state, text, text + std::strlen(text));
}

// May return null when no such class is registered. A comparison with a non-null type then simply
// fails, but reading the class id needs a check first.
const ClassType* AnimatorClass()
{
    return GetTypeManager().FindByName("Animator");
}

bool IsScriptClass(const ClassType& type)
{
    return type.IsDerivedFrom(MonoBehaviour::GetClassTypeStatic());
}

// Maps a node to the kind of value a float curve can write into it. The meta flag is tested first,
// so it excludes even a plain float; other type names give kBindUnbound.
int32_t NodeKind(const TypeTreeIterator& node)
{
    if ((node.GetNode().m_MetaFlag & kMetaNotAnimatable) != 0)
        return kBindUnbound;
    const char* type = node.Type();
    if (std::strcmp(type, "float") == 0)
        return kBindFloat;
    if (std::strcmp(type, "bool") == 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "UInt8") == 0 && (node.GetNode().m_MetaFlag & kMetaIntegerAsBoolean) != 0)
        return kBindFloatToBool;
    if (std::strcmp(type, "int") == 0)
        return kBindFloatToInt;
    return kBindUnbound;
}

ScriptingClassPtr NotKeyableAttributeClass()
{
    return AnimationModuleScriptingClass("VuzadEngine.Animations", "NotKeyableAttribute");
}

bool IsNotKeyable(ScriptingFieldPtr field)
{
    ScriptingClassPtr attribute = NotKeyableAttributeClass();
    // If the attribute class is not found, no field counts as not keyable.
    return attribute != nullptr && ScriptingFieldHasAttribute(field, ScriptingFieldGetParent(field), attribute);
}

// The managed field a (possibly nested) script node names: walks the names from the outermost
// field inward, moving to each field's type. notKeyable is set when any of the fields carries
// NotKeyableAttribute; a name that cannot be found ends the walk with the last field found.
ScriptingFieldPtr FindManagedField(ScriptingClassPtr klass, const dynamic_array<const char*>& names, bool& notKeyable)
{
    notKeyable = false;
    ScriptingFieldPtr field = nullptr;
    for (const char* name : names)
    {
        if (klass == nullptr)
            break;
        // The name may belong to a base class, so the whole hierarchy is searched at each level.
        ScriptingFieldPtr inner = FindManagedFieldInHierarchy(klass, name);
        if (inner == nullptr)
            break;
        field = inner;
        if (IsNotKeyable(field))
            notKeyable = true;
        // For an array the walk goes on in the class of its elements, so that names nested inside
        // the elements can still be found.
        klass = ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(field));
    }
    return field;
}

// A null field gives false. An array of an enum counts as well, because the element class is what
// gets tested.
bool FieldIsEnum(ScriptingFieldPtr field)
{
    ScriptingClassPtr klass = field != nullptr ? ScriptingTypeGetClassOrElementClass(ScriptingFieldGetType(field)) : nullptr;
    return klass != nullptr && ScriptingClassIsEnum(klass);
}

// The record of one type-tree node of a class; false when the node gives none.
bool MakeRecord(const TypeTreeIterator& node, uint32_t hash, const dynamic_array<const char*>& names, ScriptingClassPtr managedClass,
                ClassBindingRecord& record)
{
    // This test has to come before bit 31 is looked at: -1 has all bits set and would otherwise
    // pass for a managed offset.
    const int32_t offset = node.ByteOffset();
    if (offset == -1)
        return false;
    const bool managedField = (uint32_t(offset) & kManagedOffsetBit) != 0;
    // A table holds offsets into one kind of object. Native tables keep offsets without bit 31 and
    // script tables those with it, because BindFromTable adds them all to a single base, the
    // component or the managed instance.
    if (managedField != (managedClass != nullptr))
        return false;
    const int32_t kind = NodeKind(node);
    // The region bit is stripped, so that 0x80000018 is kept as offset 24 from the start of the
    // managed object.
    record = ClassBindingRecord{hash, int32_t(uint32_t(offset) & ~kManagedOffsetBit), kind, nullptr};
    if (managedClass == nullptr)
        return kind != kBindUnbound;

    bool notKeyable = false;
    ScriptingFieldPtr field = FindManagedField(managedClass, names, notKeyable);
    if (kind != kBindUnbound)
    {
        // The attribute on an enclosing field excludes the fields nested in it too, since the walk
        // remembers it from any level.
        if (notKeyable)
            return false;
        // An enum is stored like an int but gets its own kind, which lets users of the record tell
        // discrete values from numbers that may be blended.
        if (kind == kBindFloatToInt && FieldIsEnum(field))
            record.kind = kBindDiscreteInt;
        return true;
    }
    // An object reference held by a top-level field: a field of a class type mapping to an
    // engine class other than the script classes and the base Object.
    if (names.size() != 1 || field == nullptr || notKeyable)
        return false;
    // Only the outermost level gets here, so the class looked up is the field's own type.
    ScriptingTypePtr fieldType = ScriptingFieldGetType(field);
    if (ScriptingTypeGetTypeCode(fieldType) != kManagedTypeClass)
        return false;
    const ClassType* native = ScriptingClassToClassType(ScriptingTypeGetClassOrElementClass(fieldType));
    if (native == nullptr || native == &MonoBehaviour::GetClassTypeStatic() || native == &Object::GetClassTypeStatic())
        return false;
    // The offset comes from the managed field itself, not from the type-tree node, and the engine
    // class is kept as the tag that BindFromTable returns.
    record = ClassBindingRecord{hash, ScriptingFieldGetOffset(field), kBindScriptObjectReference, native};
    return true;
}

// Walks the target's type tree below the root, depth first, with the running attribute hash of
// each node (nested names joined with "."), and keeps the records in one labelled block.
ClassBindingTable* BuildClassBindingTable(Object& target, const ClassType& type, ScriptingClassPtr managedClass, ScriptingObjectPtr instance)
{
    // The managed instance is the generator's second region, so that its fields carry offsets
    // (bit 31 set) inside it.
    TypeTree tree;
    TypeTreeGenerator generator(tree, 0, &target, target.GetClassType()->size);
    if (instance != nullptr)
        generator.SetSecondaryRegion(instance, ScriptingClassGetInstanceSize(managedClass));
    target.VirtualRedirectTransfer(generator);
    dynamic_array<ClassBindingRecord> records(kMemTempAlloc);
    // The running hash state and the field name of each open level.
    dynamic_array<uint32_t> states(kMemTempAlloc);
    dynamic_array<const char*> names(kMemTempAlloc);
    const TypeTreeIterator root = tree.Root();
    const size_t count = tree.GetNodeCount();
    // Starts at 1 because node 0 is the root, which has no name to hash and whose depth of 0 would
    // underflow below.
    for (size_t i = 1; i < count; ++i)
    {
        const TypeTreeIterator node = root.AtIndex(int32_t(i));
        const size_t depth = node.GetNode().m_Depth;
        // Dropping to depth - 1 entries closes the levels that ended. After "a" and its child "x"
        // at depth 2, a sibling "b" at depth 1 empties both arrays, while a second child "y" keeps
        // "a" and hashes as "a.y".
        states.resize_uninitialized(depth - 1);
        names.resize_uninitialized(depth - 1);
        // The parent's state is the last entry kept. States are stored unfinished because a
        // finished hash cannot be continued with further text.
        uint32_t state = depth > 1 ? ContinueHash(states.back(), ".") : Crc32::Begin();
        state = ContinueHash(state, node.Name());
        states.push_back(state);
        names.push_back(node.Name());
        ClassBindingRecord record;
        // The hash is finished only for the record. It equals AnimationNameHash of the full dotted
        // name, which is how a binding's attribute finds it.
        if (MakeRecord(node, Crc32::Finish(state), names, managedClass, record))
            records.push_back(record);
    }
    // BindFromTable searches by bisection and depends on this order.
    std::sort(records.begin(), records.end(), [](const ClassBindingRecord& a, const ClassBindingRecord& b) { return a.attribute < b.attribute; });

    // The extra alignment of one record leaves room for padding between the table and its records.
    const size_t size = sizeof(ClassBindingTable) + alignof(ClassBindingRecord) + records.size() * sizeof(ClassBindingRecord);
    void* block = VZ_MALLOC_ALIGNED(kMemAnimation, size, 16);
    zezazor::memory::InPlaceAllocator allocator(block, size);
    // The table is allocated first in a block aligned to 16, so its address is that of the block
    // and FreeTable can free the whole by the table pointer.
    ClassBindingTable* table = static_cast<ClassBindingTable*>(allocator.Allocate(sizeof(ClassBindingTable), alignof(ClassBindingTable)));
    ClassBindingRecord* copy =
        static_cast<ClassBindingRecord*>(allocator.Allocate(records.size() * sizeof(ClassBindingRecord), alignof(ClassBindingRecord)));
    // An empty array may have no data pointer, which memcpy must not be given even for zero bytes.
    if (!records.empty())
        std::memcpy(copy, records.data(), records.size() * sizeof(ClassBindingRecord));
    *table = ClassBindingTable{managedClass, &type, uint32_t(records.size()), copy};
    return table;
}

// Looks the binding up in a table and fills the bound curve with base + offset.
const ClassType* BindFromTable(const ClassBindingTable& table, const GenericBinding& binding, Object& target, void* base, BoundCurve& bound)
{
    const ClassBindingRecord* begin = table.records;
    const ClassBindingRecord* end = begin + table.count;
    const ClassBindingRecord* found = std::lower_bound(
        begin, end, binding.attribute, [](const ClassBindingRecord& record, uint32_t attribute) { return record.attribute < attribute; });
    // Stays null when the hash is absent or the kind does not suit the curve; both cases count as
    // a failed binding.
    const ClassType* tag = nullptr;
    if (found != end && found->attribute == binding.attribute)
    {
        // The two families never mix: a float curve on an object reference finds no branch here,
        // and an object curve accepts nothing else.
        if (binding.isPPtrCurve == 0)
        {
            if (found->kind == kBindFloatToInt || found->kind == kBindDiscreteInt)
                tag = GetAnimationIntTag();
            else if (found->kind == kBindFloatToBool)
                tag = GetAnimationBoolTag();
            else if (found->kind == kBindFloat)
                tag = GetAnimationFloatTag();
        }
        else if (found->kind == kBindScriptObjectReference)
            tag = found->referencedClass;
    }
    if (tag == nullptr)
    {
        // A failed lookup clears what an earlier binding may have left, so the curve holds no
        // stale address.
        bound.targetPtr = nullptr;
        bound.targetObject = nullptr;
        bound.targetType = kBindUnbound;
        return nullptr;
    }
    bound.targetObject = &target;
    // For a script the base is the managed instance while targetObject is the component, so the
    // two need not point into the same object.
    bound.targetPtr = static_cast<char*>(base) + found->offset;
    bound.targetType = found->kind;
    return tag;
}

// The records lie in the same block as the table, so one call frees both.
void FreeTable(ClassBindingTable* table)
{
    if (table != nullptr)
        VZ_FREE(kMemAnimation, table);
}

// The script component on the game object that runs the script asset.
MonoBehaviour* FindScriptComponent(GameObject& gameObject, InstanceID script)
{
    // Without this test an id that resolves to nothing could match a component whose own script
    // reference is equally empty.
    if (PPtr<MonoScript>(script).Get() == nullptr)
        return nullptr;
    for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        Vuzad::Component& component = gameObject.GetComponentAtIndex(i);
        if (!component.GetClassType()->IsDerivedFrom(MonoBehaviour::GetClassTypeStatic()))
            continue;
        MonoBehaviour& behaviour = static_cast<MonoBehaviour&>(component);
        // With several components of the same script the first in component order is taken.
        if (behaviour.GetScriptReference().GetScript() == script)
            return &behaviour;
    }
    return nullptr;
}

void ClearScriptTablesCallback()
{
    if (s_Cache != nullptr)
        s_Cache->ClearScriptTables();
}

// floor(v + 0.5) as the curve writes integers: a negative sum moves down by just under one
// before truncation. The step is taken in double: in float, -1.0 - 0.99999994 rounds to -2.0 and
// -1.5 would land on -2.
int32_t RoundToInt(float value)
{
    const float shifted = value + 0.5f;
    // Halves go up on both sides of zero: 2.5 gives 3.0 and so 3, while -1.5 gives -1.0, then
    // -1.99999994, truncated to -1. For -1.6 the sum is -1.1, then about -2.1, which gives -2.
    return shifted >= 0.0f ? int32_t(shifted) : int32_t(double(shifted) - double(0.99999994f));
}

bool IsBeyondThreshold(float value)
{
    // Values from -0.001 to 0.001 inclusive count as false, which absorbs the small remainders of
    // blending; negative values beyond that are true.
    return value < -0.001f || value > 0.001f;
}

// T must be the type really stored at the address. The result tells whether memory changed. A NaN
// is unequal even to itself, so writing one is reported as a change each time.
template<typename T>
bool StoreIfChanged(void* address, T value)
{
    T& stored = *static_cast<T*>(address);
    if (stored == value)
        return false;
    stored = value;
    return true;
}
}

ScriptingClassPtr AnimationModuleScriptingClass(const char* nameSpace, const char* name)
{
    return GetScriptingClassByName("VuzadEngine.AnimationModule.dll", nameSpace, name);
}

ScriptingFieldPtr FindManagedFieldInHierarchy(ScriptingClassPtr klass, const char* name)
{
    // The most derived class is asked first, so a field that hides one of the same name in a base
    // class wins.
    for (; klass != nullptr; klass = ScriptingClassGetParent(klass))
        if (ScriptingFieldPtr field = ScriptingClassGetField(klass, name))
            return field;
    return nullptr;
}

// Uses the same steps as the table builder, so a path or dotted attribute hashed in one go equals
// its running hash.
uint32_t AnimationNameHash(const char* text)
{
    return Crc32::Finish(ContinueHash(Crc32::Begin(), text));
}

const ClassType* GetAnimationFloatTag()
{
    return GetTypeManager().FindByName("float");
}
const ClassType* GetAnimationIntTag()
{
    return GetTypeManager().FindByName("int");
}
const ClassType* GetAnimationBoolTag()
{
    return GetTypeManager().FindByName("bool");
}

// The adaptors have one slot for each custom kind, all empty. The native tables get a slot for
// each type known by now, or none if the type manager does not exist yet; BindNative enlarges them
// as needed.
GenericAnimationBindingCache::GenericAnimationBindingCache()
    : m_Registrations(kMemDynamicArray)
    , m_Adaptors(size_t(kBindCustomKindCount), nullptr, kMemDynamicArray)
    , m_NativeTables(size_t(IsTypeManagerCreated() ? GetTypeManager().GetRuntimeTypes().count : 0), nullptr, kMemDynamicArray)
    , m_ScriptTables(kMemDynamicArray)
    , m_IsActiveHash(AnimationNameHash("m_IsActive"))
{
}

GenericAnimationBindingCache::~GenericAnimationBindingCache()
{
    for (ClassBindingTable* table : m_NativeTables)
        FreeTable(table);
    ClearScriptTables();
}

void GenericAnimationBindingCache::RegisterIAnimationBinding(const ClassType& type, int32_t kind, IAnimationBinding* binding)
{
    // Kinds outside the range are ignored, because the kind is used directly as an index.
    if (kind < 0 || kind >= kBindCustomKindCount)
        return;
    // A kind has a single adaptor slot, so a later registration replaces the adaptor of an earlier
    // one, and null empties the slot.
    m_Adaptors[size_t(kind)] = binding;
    if (binding != nullptr)
    {
        m_Registrations.push_back(Registration{&type, kind});
        return;
    }
    // A class's module takes its adaptor back at its clean-up: its registration goes too.
    m_Registrations.erase(
        std::remove_if(m_Registrations.begin(), m_Registrations.end(), [&](const Registration& r) { return r.type == &type && r.kind == kind; }),
        m_Registrations.end());
}

IAnimationBinding* GenericAnimationBindingCache::GetIAnimationBinding(int32_t kind) const
{
    return kind >= 0 && kind < kBindCustomKindCount ? m_Adaptors[size_t(kind)] : nullptr;
}

// Returns the class the adaptor requires when the binding's class does not derive from it, and
// null when it fits or when there is no adaptor to compare with.
const ClassType* GenericAnimationBindingCache::FindCustomBindingMisfit(const GenericBinding& binding) const
{
    if (GetIAnimationBinding(binding.customType) == nullptr)
        return nullptr;
    // The latest registration of the kind is the one its adaptor came with.
    for (size_t i = m_Registrations.size(); i-- > 0;)
        if (m_Registrations[i].kind == int32_t(binding.customType))
        {
            const ClassType* registered = m_Registrations[i].type;
            const ClassType* type = FindClassTypeByClassID(binding.typeID);
            // A class id that resolves to no type counts as a misfit.
            return type != nullptr && type->IsDerivedFrom(*registered) ? nullptr : registered;
        }
    return nullptr;
}

void GenericAnimationBindingCache::CreateGenericBinding(const core::string& path, const ClassType& type, InstanceID script,
                                                        const core::string& attribute, bool pptrCurve, GenericBinding& outBinding) const
{
    // Starting from a fresh binding clears whatever the caller's object held before, such as an
    // older custom type.
    outBinding = GenericBinding();
    outBinding.path = AnimationNameHash(path.c_str());
    outBinding.attribute = AnimationNameHash(attribute.c_str());
    outBinding.typeID = type.classID;
    outBinding.isPPtrCurve = pptrCurve ? 1 : 0;
    outBinding.script.SetInstanceID(script);

    if (!pptrCurve && IsScriptClass(type))
    {
        MonoScript* asset = PPtr<MonoScript>(script).Get();
        ScriptingClassPtr klass = asset != nullptr ? asset->GetScriptClass() : nullptr;
        // The whole attribute is looked up as one field name, so a dotted name like "a.b" finds no
        // field and leaves the flag at 0.
        ScriptingFieldPtr field = klass != nullptr ? FindManagedFieldInHierarchy(klass, attribute.c_str()) : nullptr;
        outBinding.isIntCurve = FieldIsEnum(field) ? 1 : 0;
    }

    // Adaptors are tried in registration order and the first to accept the attribute wins. If none
    // does, the binding keeps its default custom type and is later bound through the type-tree
    // tables or the special cases in Bind.
    for (const Registration& registration : m_Registrations)
    {
        if (!type.IsDerivedFrom(*registration.type))
            continue;
        IAnimationBinding* adaptor = m_Adaptors[size_t(registration.kind)];
        // The adaptor may fill in the binding itself, which is why it runs after the general
        // fields are set.
        if (adaptor != nullptr && adaptor->GenerateBinding(attribute, pptrCurve, outBinding))
        {
            outBinding.customType = uint8_t(registration.kind);
            return;
        }
    }
}

const ClassType* GenericAnimationBindingCache::BindGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    return Bind(binding, target, bound, false);
}

const ClassType* GenericAnimationBindingCache::BindPPtrGeneric(const GenericBinding& binding, Transform& target, BoundCurve& bound)
{
    return Bind(binding, target, bound, true);
}

const ClassType* GenericAnimationBindingCache::Bind(const GenericBinding& binding, Transform& target, BoundCurve& bound, bool objectReference)
{
    GameObject* gameObject = target.GetGameObject();
    const ClassType* type = FindClassTypeByClassID(binding.typeID);
    if (gameObject == nullptr || type == nullptr)
        return nullptr;
    // Custom bindings go first, whatever their class, since an adaptor may also serve scripts and
    // game objects.
    if (binding.customType != 0)
        return BindCustom(binding, *type, *gameObject, bound);
    // Scripts need no test of objectReference here: the table lookup separates the two sorts of
    // curve by the binding's own isPPtrCurve.
    if (IsScriptClass(*type))
        return BindScript(binding, *gameObject, bound);
    // Object references are bound on script fields only.
    if (objectReference)
        return nullptr;
    if (type == &GameObject::GetClassTypeStatic())
    {
        // The root's own active flag is never animated.
        if (binding.attribute != m_IsActiveHash || binding.path == 0)
            return nullptr;
        // There is no address to write to. The kind alone tells the value functions to go through
        // the game object's active state.
        bound.targetObject = gameObject;
        bound.targetPtr = nullptr;
        bound.targetType = kBindGameObjectActive;
        bound.customBinding = nullptr;
        return GetAnimationBoolTag();
    }
    // Only the value type is reported and bound is left as it came, so a caller must not expect a
    // target in it.
    if (type == AnimatorClass())
        return GetAnimationFloatTag();
    return BindNative(binding, *type, *gameObject, bound);
}

const ClassType* GenericAnimationBindingCache::BindCustom(const GenericBinding& binding, const ClassType& type, GameObject& gameObject,
                                                          BoundCurve& bound)
{
    // An adaptor binds components of the class it was registered for only: it uses the target as
    // one.
    IAnimationBinding* adaptor = GetIAnimationBinding(binding.customType);
    if (adaptor == nullptr || FindCustomBindingMisfit(binding) != nullptr)
        return nullptr;
    // Script components are told apart by their script asset, because the class alone would match
    // any MonoBehaviour; other components are found by class.
    Object* target = IsScriptClass(type) ? static_cast<Object*>(FindScriptComponent(gameObject, binding.script.GetInstanceID()))
                                         : static_cast<Object*>(gameObject.FindComponentOfType(type));
    if (target == nullptr)
        return nullptr;
    // The adaptor works on a separate curve, so the caller's stays untouched if it refuses.
    BoundCurve prepared;
    prepared.targetObject = target;
    prepared.targetPtr = nullptr;
    prepared.targetType = binding.customType;
    prepared.customBinding = adaptor;
    const ClassType* tag = adaptor->BindValue(*target, binding, prepared);
    if (tag != nullptr)
        bound = prepared;
    return tag;
}

const ClassType* GenericAnimationBindingCache::BindNative(const GenericBinding& binding, const ClassType& type, GameObject& gameObject,
                                                          BoundCurve& bound)
{
    Vuzad::Component* component = gameObject.FindComponentOfType(type);
    // The runtime index is the key into m_NativeTables, so a type without one cannot have a table.
    if (component == nullptr || !type.HasRuntimeTypeIndex())
        return nullptr;
    const size_t classCount = size_t(GetTypeManager().GetRuntimeTypes().count);
    // More types may have been registered since the cache was built.
    if (m_NativeTables.size() < classCount)
        m_NativeTables.resize_initialized(classCount, nullptr);
    // The reference is taken after the resize, which could have moved the storage it points into.
    ClassBindingTable*& table = m_NativeTables[type.runtimeTypeIndex];
    // The first component bound serves as the model for the table. Only offsets are kept, so later
    // bindings of the type add them to their own component.
    if (table == nullptr)
        table = BuildClassBindingTable(*component, type, nullptr, nullptr);
    return BindFromTable(*table, binding, *component, component, bound);
}

const ClassType* GenericAnimationBindingCache::BindScript(const GenericBinding& binding, GameObject& gameObject, BoundCurve& bound)
{
    MonoBehaviour* behaviour = FindScriptComponent(gameObject, binding.script.GetInstanceID());
    if (behaviour == nullptr)
        return nullptr;
    // A component without a managed instance has no fields to point at, so the binding fails.
    ScriptingObjectPtr instance = behaviour->GetInstance();
    if (instance == nullptr)
        return nullptr;
    ScriptingClassPtr klass = ScriptingObjectGetClass(instance);
    ClassBindingTable* table = nullptr;
    // The key is the class of the live instance. A plain search is enough to find it, and each
    // class is added once, on its first binding.
    for (ClassBindingTable* candidate : m_ScriptTables)
        if (candidate->key == klass)
            table = candidate;
    if (table == nullptr)
    {
        table = BuildClassBindingTable(*behaviour, MonoBehaviour::GetClassTypeStatic(), klass, instance);
        m_ScriptTables.push_back(table);
    }
    // Offsets in a script table count from the managed instance, so that is the base, while the
    // component remains the target object.
    return BindFromTable(*table, binding, *behaviour, instance, bound);
}

// The tables hold managed class pointers and field offsets that become invalid with their domain.
// BindScript builds them again when next needed.
void GenericAnimationBindingCache::ClearScriptTables()
{
    for (ClassBindingTable* table : m_ScriptTables)
        FreeTable(table);
    m_ScriptTables.clear();
}

// Only looks: null means that the type has no runtime index or that no binding has built its table
// yet.
const ClassBindingTable* GenericAnimationBindingCache::GetNativeTable(const ClassType& type) const
{
    return type.HasRuntimeTypeIndex() && type.runtimeTypeIndex < m_NativeTables.size() ? m_NativeTables[type.runtimeTypeIndex] : nullptr;
}

void InitializeGenericAnimationBindingCache()
{
    // A repeated call does nothing, which keeps the callback from being registered twice and the
    // first cache from being lost.
    if (s_Cache != nullptr)
        return;
    s_Cache = VZ_NEW(GenericAnimationBindingCache, kMemAnimation)();
    GlobalCallbacks::Get().beforeDomainUnload.Register(&ClearScriptTablesCallback);
}

void CleanupGenericAnimationBindingCache()
{
    if (s_Cache == nullptr)
        return;
    // The callback is withdrawn before the cache is deleted, and the pointer is cleared last so
    // that a later initialization starts afresh.
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(&ClearScriptTablesCallback);
    VZ_DELETE(s_Cache, kMemAnimation);
    s_Cache = nullptr;
}

// Requires an initialized cache, as the pointer is dereferenced without a check. Code that may run
// earlier or later should ask IsGenericAnimationBindingCacheCreated first.
GenericAnimationBindingCache& GetGenericAnimationBindingCache()
{
    return *s_Cache;
}

bool IsGenericAnimationBindingCacheCreated()
{
    return s_Cache != nullptr;
}

// The attribute is a number chosen by the caller and stored as it is, not a name hash as in
// CreateGenericBinding.
void CreateTransformGenericBinding(const core::string& path, int32_t attribute, GenericBinding& outBinding)
{
    outBinding = GenericBinding();
    outBinding.path = AnimationNameHash(path.c_str());
    outBinding.attribute = uint32_t(attribute);
    outBinding.typeID = Transform::GetClassTypeStatic().classID;
}

bool IsTransformBinding(const GenericBinding& binding)
{
    // Looked up once and kept. The comparison is by exact id, so a class derived from Transform
    // does not match.
    static const ClassID transformID = Transform::GetClassTypeStatic().classID;
    return binding.typeID == transformID;
}

bool IsMuscleBinding(const GenericBinding& binding)
{
    const ClassType* animator = AnimatorClass();
    // The class alone is not enough, since parameter curves also target the Animator; the custom
    // type tells them apart.
    return animator != nullptr && binding.typeID == animator->classID && binding.customType == kBindMuscle;
}

float GetBoundCurveFloatValue(const BoundCurve& bound)
{
    switch (bound.targetType)
    {
        case kBindFloat: return *static_cast<const float*>(bound.targetPtr);
        // Booleans are stored as one byte, and any non-zero byte reads as 1.
        case kBindFloatToBool: return *static_cast<const uint8_t*>(bound.targetPtr) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive: return static_cast<GameObject*>(bound.targetObject)->IsActive() ? 1.0f : 0.0f;
        case kBindFloatToInt:
        // A float holds integers exactly only up to 16777216, so 16777217 reads back as 16777216.
        case kBindDiscreteInt: return float(*static_cast<const int32_t*>(bound.targetPtr));
        // Kinds without a direct read depend on the adaptor; an unbound curve without one reads as
        // 0.
        default: return bound.customBinding != nullptr ? bound.customBinding->GetFloatValue(bound) : 0.0f;
    }
}

// Returns true only when a value was written straight to memory and differed from the old one.
// Changes made through the game object or an adaptor give false, as those calls handle the object
// themselves.
bool SetBoundCurveFloatValue(const BoundCurve& bound, float value)
{
    switch (bound.targetType)
    {
        case kBindFloatToBool: return StoreIfChanged<uint8_t>(bound.targetPtr, IsBeyondThreshold(value) ? 1 : 0);
        case kBindFloat: return StoreIfChanged<float>(bound.targetPtr, value);
        case kBindFloatToInt:
        // Enum fields are rounded exactly like plain integers, so a value between two members goes
        // to the nearest whole number.
        case kBindDiscreteInt: return StoreIfChanged<int32_t>(bound.targetPtr, RoundToInt(value));
        case kBindGameObjectActive: static_cast<GameObject*>(bound.targetObject)->SetActive(IsBeyondThreshold(value)); return false;
        default:
            if (bound.customBinding != nullptr)
                bound.customBinding->SetFloatValue(bound, value);
            return false;
    }
}

InstanceID GetBoundCurveInstanceID(const BoundCurve& bound)
{
    if (bound.targetType == kBindScriptObjectReference)
    {
        ScriptingObjectPtr stored = *static_cast<ScriptingObjectPtr*>(bound.targetPtr);
        // An empty reference reads as the id for none, the same value that clears the field when
        // it is set.
        return stored != nullptr ? ScriptingObjectGetInstanceID(stored) : kInstanceIDNone;
    }
    return bound.customBinding != nullptr ? bound.customBinding->GetPPtrValue(bound) : kInstanceIDNone;
}

bool SetBoundCurveInstanceID(const BoundCurve& bound, InstanceID id)
{
    if (bound.targetType == kBindScriptObjectReference)
    {
        ScriptingObjectPtr* slot = static_cast<ScriptingObjectPtr*>(bound.targetPtr);
        // The id for none becomes a null reference; other ids are turned into the managed object
        // standing for the engine object.
        ScriptingObjectPtr wrapper = id != kInstanceIDNone ? ScriptingWrapperForInstanceID(id) : nullptr;
        if (*slot == wrapper)
            return false;
        // The slot lies inside a managed object, so the reference is stored through the scripting
        // call and not by plain assignment, which the garbage collector might not notice.
        ScriptingStoreReference(slot, wrapper);
        return true;
    }
    // An adaptor gets the id itself, and the result is false even if its value changed.
    if (bound.customBinding != nullptr)
        bound.customBinding->SetPPtrValue(bound, id);
    return false;
}

void BoundCurveValueAwake(const BoundCurve& bound)
{
    // Values written straight into memory bypass the object's setters, so this call lets it react
    // to them. A curve that failed to bind has no target and is skipped.
    if (bound.targetObject != nullptr)
        bound.targetObject->AwakeFromLoad(AwakeFromLoadMode(16));
}
