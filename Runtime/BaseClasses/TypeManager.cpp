/*
 * Holds the registry of class records and numbers them so that a class and its descendants occupy
 * one contiguous index range. Registration copies fields into a record owned by the caller and
 * files its address by class ID and, unless stripped, by name. Once the classes are registered,
 * InitializeAllTypes builds a name-sorted tree, assigns the indices, fills the shared type table
 * and sets the attribute bits, which are addressed by those indices. Class callbacks are kept by
 * ascending class ID and cleanup runs in reverse. The free functions at the end work on one
 * process-wide registry, which must be created before classes are registered through them.
 */
#include "Runtime/BaseClasses/TypeManager.h"
#include <algorithm>
#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// A duplicate class ID stops the process after the report (error, fatal, with the memory-report bit).
constexpr int32_t kClassIDConflictMode = kError | kFatal | kMemoryReport;

// Head of a linked list of kinds. It is constant-initialized to null, so kinds constructed during
// static initialization can link themselves in whatever order they run.
TypeAttributeKind* s_FirstAttributeKind = nullptr;

// Attribute types are never registered: their records keep the placeholder content and serve
// as addresses only.
ClassType s_ManagedObjectHostAttributeType;
ClassType s_NoReferenceScanAttributeType;

// Static storage that outlives the registry working on it; the registry's destructor sets its
// count to 0.
RuntimeTypeArray s_RuntimeTypes;
TypeManager* s_TypeManager = nullptr;
}

// ------------------------------------------------------------------------------------------
// Attribute kinds

TypeAttributeKind::TypeAttributeKind(const ClassType* attributeType)
    : m_AttributeType(attributeType)
    , m_Next(s_FirstAttributeKind)
{
    // The list stores the object's own address, so a kind must live as long as the list is walked.
    s_FirstAttributeKind = this;
}

// One bit per runtime type index, 64 to a word: index 130 is bit 2 of word 2. An index outside the
// table, as on a class not yet numbered, reads as not having the attribute.
bool TypeAttributeKind::HasAttribute(const ClassType& type) const
{
    const uint32_t index = type.runtimeTypeIndex;
    if (index >= kMaxRuntimeTypeCount)
        return false;
    return (m_Bits[index / 64] >> (index % 64)) & 1;
}

TypeAttributeKind* TypeAttributeKind::GetFirst()
{
    return s_FirstAttributeKind;
}

// A function-local static is built on first use, so a caller running during static initialization
// still gets a constructed kind.
TypeAttributeKind& GetManagedObjectHostAttributeKind()
{
    static TypeAttributeKind kind(&s_ManagedObjectHostAttributeType);
    return kind;
}

TypeAttributeKind& GetNoReferenceScanAttributeKind()
{
    static TypeAttributeKind kind(&s_NoReferenceScanAttributeType);
    return kind;
}

// Replaces the registration's attribute list instead of adding to it, and must run before the
// class is registered. The value stays null because the presence of the attribute is the whole
// message.
void MarkNoReferenceScan(ClassTypeRegistration& registration)
{
    // Static because the registration, and later the class record, keep a pointer to this array.
    static const TypeAttribute kAttributes[] = {{GetNoReferenceScanAttributeKind().GetAttributeType(), nullptr}};
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
}

namespace
{
// Touching the kinds at load time links them before any registry numbers its classes.
[[maybe_unused]] const bool s_AttributeKindsLinked = (GetManagedObjectHostAttributeKind(), GetNoReferenceScanAttributeKind(), true);
}

// ------------------------------------------------------------------------------------------
// Registration

TypeManager::TypeManager(RuntimeTypeArray& table, MemLabelId label)
    : m_Table(table)
    , m_Label(label)
    , m_ClassCallbacks(label)
    , m_NameMap(label)
    , m_ClassIDMap(label)
    , m_PlaceholderMap(label)
{
    m_Table.count = 0;
}

TypeManager::~TypeManager()
{
    // Placeholders are the only records the registry allocates itself. Registered ones belong to
    // whoever supplied them and are left alone.
    for (auto& entry : m_PlaceholderMap)
        VZ_DELETE(entry.second, m_Label);
    m_PlaceholderMap.clear();
    m_Table.count = 0;
}

void TypeManager::CheckClassIDConflict(ClassID classID, const char* className) const
{
    auto found = m_ClassIDMap.find(classID);
    if (found == m_ClassIDMap.end())
        return;
    VZ_REPORT(kClassIDConflictMode,
              "ClassID %d (%s) conflicts with that of another class (%s). Please resolve the conflict.",
              classID,
              className,
              found->second->className);
}

void TypeManager::RegisterClassType(const ClassTypeRegistration& registration)
{
    CheckClassIDConflict(registration.fields.classID, registration.fields.className);

    // The maps keep this address, so the target must outlive the registry. A base may be
    // registered after its derived classes, since base pointers are not followed until the tree is
    // built.
    ClassType* type = registration.target;
    *type = registration.fields;
    m_ClassIDMap[type->classID] = type;

    if (registration.initializeClass != nullptr || registration.postInitializeClass != nullptr || registration.cleanupClass != nullptr)
    {
        const ClassCallbacks callbacks = {type->classID, registration.initializeClass, registration.postInitializeClass, registration.cleanupClass};
        // Insertion at the lower bound keeps the list sorted by class ID, which fixes the callback
        // order regardless of registration order. An entry with the same ID is overwritten, so
        // callbacks are not run twice.
        auto position =
            std::lower_bound(m_ClassCallbacks.begin(), m_ClassCallbacks.end(), type->classID, [](const ClassCallbacks& entry, ClassID id) {
                return entry.classID < id;
            });
        if (position != m_ClassCallbacks.end() && position->classID == type->classID)
            *position = callbacks;
        else
            m_ClassCallbacks.insert(position, callbacks);
    }

    // A stripped class can still be found by ID but not by name.
    if (!type->isStripped)
        m_NameMap[type->className] = type;
}

// Takes the ordinary registration path, so a clash of class IDs is reported here as well.
void TypeManager::RegisterNonObjectType(ClassID classID, ClassType* type, const char* name, const char* classNamespace)
{
    ClassTypeRegistration registration;
    registration.fields.className = name;
    registration.fields.classNamespace = classNamespace;
    registration.fields.classID = classID;
    registration.fields.size = 0;
    registration.target = type;
    RegisterClassType(registration);
}

// ------------------------------------------------------------------------------------------
// Numbering

void TypeManager::AddToTree(dynamic_array<TreeNode>& tree, ClassType* type)
{
    ClassType* base = const_cast<ClassType*>(type->base);
    if (base != nullptr && base->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
        AddToTree(tree, base);

    const int32_t node = static_cast<int32_t>(tree.size());
    // Links are node numbers rather than pointers, so they stay valid if the array grows.
    tree.push_back(TreeNode{type, -1, -1});
    type->runtimeTypeIndex = static_cast<uint32_t>(node);
    if (base == nullptr)
        return;

    // Children stay sorted by name: insert before the first sibling that does not sort below.
    const int32_t parent = static_cast<int32_t>(base->runtimeTypeIndex);
    int32_t previous = -1;
    int32_t sibling = tree[parent].firstChild;
    while (sibling != -1 && strcmp(tree[sibling].type->className, type->className) < 0)
    {
        previous = sibling;
        sibling = tree[sibling].nextSibling;
    }
    // Adding B between siblings A and C stops at C: B then points to C, and A to B.
    tree[node].nextSibling = sibling;
    if (previous == -1)
        tree[parent].firstChild = node;
    else
        tree[previous].nextSibling = node;
}

// Numbers a node before its children and returns the subtree size, counting the node itself. For a
// root at 0 with children A and B, where A has one child, A gets 1, its child 2 and B 3; the
// root's count is 4 and A's is 2.
uint32_t TypeManager::NumberSubtree(dynamic_array<TreeNode>& tree, int32_t node, uint32_t first)
{
    uint32_t count = 1;
    for (int32_t child = tree[node].firstChild; child != -1; child = tree[child].nextSibling)
        count += NumberSubtree(tree, child, first + count);
    tree[node].type->runtimeTypeIndex = first;
    tree[node].type->descendantCount = count;
    return count;
}

void TypeManager::InitializeAllTypes()
{
    // Unassigned means not yet in the tree; a number left from before would make AddToTree take a
    // base for one already added.
    for (auto& entry : m_ClassIDMap)
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    dynamic_array<TreeNode> tree(kMemTempAlloc);
    tree.reserve(m_ClassIDMap.size() + 1);
    // Added first so that, when this class is registered and not stripped, its subtree gets the
    // lowest indices.
    auto object = m_ClassIDMap.find(0);
    if (object != m_ClassIDMap.end())
        AddToTree(tree, object->second);
    // Apart from class ID 0, a stripped class enters the tree only as an ancestor of a class that
    // is not stripped.
    for (auto& entry : m_ClassIDMap)
        if (!entry.second->isStripped && entry.second->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            AddToTree(tree, entry.second);

    // The temporary node numbers are no longer needed. Clearing them lets the next loop recognize
    // classes without a final index.
    for (auto& entry : m_ClassIDMap)
        entry.second->runtimeTypeIndex = kRuntimeTypeIndexUnassigned;

    uint32_t total = 0;
    for (size_t node = 0; node < tree.size(); ++node)
    {
        const ClassType* type = tree[node].type;
        // Bases precede derived classes in the tree, so a class still unassigned here starts a new
        // range; the others were numbered by the recursion. A stripped root is passed over and its
        // children start ranges of their own.
        if (!type->isStripped && type->runtimeTypeIndex == kRuntimeTypeIndexUnassigned)
            total += NumberSubtree(tree, static_cast<int32_t>(node), total);
    }

    // The index lives in 11 bits of every object and indexes fixed 1024-entry tables.
    if (total > kMaxRuntimeTypeCount)
    {
        VZ_REPORT(kModeFatalError, "Too many classes registered: %u, at most %u are supported.", total, kMaxRuntimeTypeCount);
        return;
    }

    m_Table.count = static_cast<int32_t>(total);
    // Cleared first, so unused places and indices given to stripped classes hold null.
    std::fill(m_Table.types, m_Table.types + kMaxRuntimeTypeCount, nullptr);
    for (auto& entry : m_ClassIDMap)
        if (!entry.second->isStripped && entry.second->HasRuntimeTypeIndex())
            m_Table.types[entry.second->runtimeTypeIndex] = entry.second;

    SetAttributeBits();
}

// Must follow numbering because the bits are addressed by runtime type index.
void TypeManager::SetAttributeBits()
{
    hash_map<const ClassType*, TypeAttributeKind*> kinds(kMemTempAlloc);
    for (TypeAttributeKind* kind = TypeAttributeKind::GetFirst(); kind != nullptr; kind = kind->GetNext())
        kinds[kind->GetAttributeType()] = kind;

    for (auto& entry : m_ClassIDMap)
    {
        const ClassType* type = entry.second;
        if (type->isStripped || !type->HasRuntimeTypeIndex())
            continue;
        for (uint64_t i = 0; i < type->attributeCount; ++i)
        {
            auto kind = kinds.find(type->attributes[i].type);
            // An attribute type with no linked kind has no bits to set and is passed over.
            if (kind != kinds.end())
                kind->second->Set(type->runtimeTypeIndex);
        }
    }
}

// ------------------------------------------------------------------------------------------
// Lookups

const ClassType* TypeManager::FindByClassID(ClassID classID) const
{
    auto found = m_ClassIDMap.find(classID);
    return found == m_ClassIDMap.end() ? nullptr : found->second;
}

// The exact search uses the map; ignoring case scans the names and returns the first match, so
// among names differing only in case the map's order decides.
const ClassType* TypeManager::FindByName(const char* name, bool ignoreCase) const
{
    if (!ignoreCase)
    {
        auto found = m_NameMap.find(name);
        return found == m_NameMap.end() ? nullptr : found->second;
    }
    for (const auto& entry : m_NameMap)
        if (StrICmp(entry.first, name) == 0)
            return entry.second;
    return nullptr;
}

// Returns the same record for repeated requests of one ID. These records are kept apart from the
// registered classes, so FindByClassID does not return them.
const ClassType* TypeManager::GetOrCreateUnregisteredType(ClassID classID)
{
    {
        ReadWriteLockReadScope read(m_PlaceholderLock);
        auto found = m_PlaceholderMap.find(classID);
        if (found != m_PlaceholderMap.end())
            return found->second;
    }

    // The read lock is released before this one is taken, so another thread may add the same ID in
    // between. The insert then keeps the earlier record, and the new one is deleted.
    ReadWriteLockWriteScope write(m_PlaceholderLock);
    ClassType* placeholder = VZ_NEW(ClassType, m_Label)();
    placeholder->classID = classID;
    auto inserted = m_PlaceholderMap.insert(std::make_pair(classID, placeholder));
    if (!inserted.second)
        VZ_DELETE(placeholder, m_Label);
    return inserted.first->second;
}

// Appends to the list without clearing it and includes the base itself, unless it is abstract and
// abstract classes are excluded. A base without an index adds nothing.
void TypeManager::FindAllDerivedClasses(const ClassType& base, dynamic_array<const ClassType*>& out, bool onlyNonAbstract) const
{
    if (!base.HasRuntimeTypeIndex())
        return;
    out.reserve(out.size() + base.descendantCount);
    // A base at index 5 with a descendant count of 3 covers indices 5, 6 and 7.
    const uint32_t end = base.runtimeTypeIndex + base.descendantCount;
    for (uint32_t index = base.runtimeTypeIndex; index < end; ++index)
    {
        const ClassType* type = m_Table.types[index];
        // A stripped class in the middle of the tree uses up an index but has no table entry.
        if (type == nullptr || (onlyNonAbstract && type->isAbstract))
            continue;
        out.push_back(type);
    }
}

// ------------------------------------------------------------------------------------------
// Class callbacks

void TypeManager::CallInitializeClass()
{
    for (const ClassCallbacks& entry : m_ClassCallbacks)
        if (entry.initializeClass != nullptr)
            entry.initializeClass();
}

void TypeManager::CallPostInitializeClass()
{
    for (const ClassCallbacks& entry : m_ClassCallbacks)
        if (entry.postInitializeClass != nullptr)
            entry.postInitializeClass();
}

void TypeManager::CallCleanupClass()
{
    // Runs backwards so that classes initialized last are cleaned up first. Testing before the
    // decrement lets the unsigned index reach 0 without wrapping and handles an empty list.
    for (size_t i = m_ClassCallbacks.size(); i-- > 0;)
        if (m_ClassCallbacks[i].cleanupClass != nullptr)
            m_ClassCallbacks[i].cleanupClass();
}

// ------------------------------------------------------------------------------------------
// The process's registry

void CreateTypeManager()
{
    // A second call keeps the existing registry and its classes.
    if (s_TypeManager == nullptr)
        s_TypeManager = VZ_NEW(TypeManager, kMemBaseObject)(s_RuntimeTypes, kMemBaseObject);
}

void DestroyTypeManager()
{
    VZ_DELETE(s_TypeManager, kMemBaseObject);
    // The null pointer makes IsTypeManagerCreated report false and lets a new registry be created
    // later.
    s_TypeManager = nullptr;
}

// Valid only between creation and destruction; code that may run outside that span checks
// IsTypeManagerCreated first.
TypeManager& GetTypeManager()
{
    return *s_TypeManager;
}

bool IsTypeManagerCreated()
{
    return s_TypeManager != nullptr;
}

void RegisterClassType(const ClassTypeRegistration& registration)
{
    GetTypeManager().RegisterClassType(registration);
}

const ClassType* FindClassTypeByClassID(ClassID classID)
{
    return GetTypeManager().FindByClassID(classID);
}

namespace
{
struct MessageParameterType
{
    const char* name;
    ClassID classID;
};

constexpr MessageParameterType kMessageParameterTypes[] = {
    {"int", 100000},
    {"bool", 100001},
    {"float", 100002},
    {"void", 100011},
    {"Polygon2D", 100010},
    {"Vector3f", 100005},
    {"AudioMixerLiveUpdateBool", 100009},
    {"AudioMixerLiveUpdateFloat", 100008},
    {"Collision", 100004},
    {"Collision2D", 100007},
    {"MonoObject", 100003},
    {"RootMotionData", 100006},
};
constexpr size_t kMessageParameterTypeCount = sizeof(kMessageParameterTypes) / sizeof(kMessageParameterTypes[0]);

// Element i belongs to entry i of the table above. Static storage is needed because the registry
// keeps the addresses of these records.
ClassType s_MessageParameterTypeRecords[kMessageParameterTypeCount];
}

// Needs an existing registry, and runs once for each: a second call would report the IDs as
// conflicting.
void RegisterMessageParameterTypes()
{
    for (size_t i = 0; i < kMessageParameterTypeCount; ++i)
        GetTypeManager().RegisterNonObjectType(
            kMessageParameterTypes[i].classID, &s_MessageParameterTypeRecords[i], kMessageParameterTypes[i].name, "");
}
