#pragma once
// The type registry: one static ClassType record per engine class, filled by registration, and
// the numbering that gives every class and all of its descendants one contiguous range of
// runtime type indices (a pre-order walk with siblings sorted by name). The class test is then
// one unsigned comparison: (index - base index) < base descendant count.
#include <cstddef>
#include <cstdint>
#include "Runtime/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/hash_map.h"
#include "Runtime/Threads/ReadWriteLock.h"
#include "Runtime/Utilities/dynamic_array.h"

class Object;
struct ClassType;

// The persistent class number stored in serialized files.
typedef int32_t ClassID;

// How an object is produced (Object::Produce and every class factory).
enum ObjectCreationMode : int32_t
{
    kCreateDefault = 0,           // registered under the object-creation lock
    kCreateFromLoadingThread = 1, // produced with a given ID on the loading thread: registered later, on integration
    kCreateNoLock = 2,            // registered; the caller holds the object-creation lock
};

typedef Object* (*ObjectFactory)(MemLabelId label, ObjectCreationMode mode);
typedef void (*ClassCallback)();

inline constexpr uint32_t kRuntimeTypeIndexUnassigned = 0x80000000u;
inline constexpr uint32_t kMaxRuntimeTypeCount = 1024;

// One attribute a class carries: the attribute's type (an address only) and its value.
struct TypeAttribute
{
    const ClassType* type;
    const void* value;
};

// The class test on a runtime type index.
inline bool IsRuntimeTypeInRange(uint32_t runtimeTypeIndex, const ClassType& base);

struct ClassType
{
    const ClassType* base = nullptr;
    ObjectFactory factory = nullptr;
    const char* className = "[UNREGISTERED]";
    const char* classNamespace = "";
    const char* module = "undefined";
    ClassID classID = -1;
    int32_t size = -1;
    uint32_t runtimeTypeIndex = kRuntimeTypeIndexUnassigned;
    uint32_t descendantCount = 0;
    bool isAbstract = false;
    bool extraFlag0 = false; // kept from the registration, not read
    bool extraFlag1 = false; // kept from the registration, not read
    bool isStripped = false; // known by class ID only: no name entry, no runtime type index
    const TypeAttribute* attributes = nullptr;
    uint64_t attributeCount = 0;

    bool IsDerivedFrom(const ClassType& other) const { return IsRuntimeTypeInRange(runtimeTypeIndex, other); }
    bool HasRuntimeTypeIndex() const { return runtimeTypeIndex != kRuntimeTypeIndexUnassigned; }
};

inline bool IsRuntimeTypeInRange(uint32_t runtimeTypeIndex, const ClassType& base)
{
    return runtimeTypeIndex - base.runtimeTypeIndex < base.descendantCount;
}

// What a module hands to RegisterClassType: the record's content, the record to fill and the
// optional class callbacks.
struct ClassTypeRegistration
{
    ClassType fields;
    ClassType* target = nullptr;
    ClassCallback initializeClass = nullptr;
    ClassCallback postInitializeClass = nullptr;
    ClassCallback cleanupClass = nullptr;
};

// The run-time type table: the classes by runtime type index.
struct RuntimeTypeArray
{
    int32_t count = 0;
    const ClassType* types[kMaxRuntimeTypeCount] = {};
};

// A kind of class attribute: the set of runtime type indices whose classes carry an attribute of
// the kind's type. Each kind links itself into the global list of kinds on first use.
class TypeAttributeKind
{
public:
    explicit TypeAttributeKind(const ClassType* attributeType);
    TypeAttributeKind(const TypeAttributeKind&) = delete;
    TypeAttributeKind& operator=(const TypeAttributeKind&) = delete;

    const ClassType* GetAttributeType() const { return m_AttributeType; }
    // The attribute test: whether the class carries the attribute.
    bool HasAttribute(const ClassType& type) const;
    void Set(uint32_t runtimeTypeIndex) { m_Bits[runtimeTypeIndex / 64] |= uint64_t(1) << (runtimeTypeIndex % 64); }

    TypeAttributeKind* GetNext() const { return m_Next; }
    static TypeAttributeKind* GetFirst();

private:
    uint64_t m_Bits[kMaxRuntimeTypeCount / 64] = {};
    const ClassType* m_AttributeType;
    TypeAttributeKind* m_Next = nullptr;
};

// Objects whose class hosts a managed object (script components, scriptable objects).
TypeAttributeKind& GetManagedObjectHostAttributeKind();
// Objects the unused-object collector marks without scanning them for references.
TypeAttributeKind& GetNoReferenceScanAttributeKind();
// Gives the class that attribute (its only one): unused-asset collection never scans its references.
void MarkNoReferenceScan(ClassTypeRegistration& registration);

class TypeManager
{
public:
    // Registrations and numbering fill table; every structure is allocated with label.
    TypeManager(RuntimeTypeArray& table, MemLabelId label);
    // Frees the placeholders and empties the table.
    ~TypeManager();
    TypeManager(const TypeManager&) = delete;
    TypeManager& operator=(const TypeManager&) = delete;

    // Before InitializeAllTypes only. A class ID that is already registered is a fatal error.
    void RegisterClassType(const ClassTypeRegistration& registration);
    void RegisterNonObjectType(ClassID classID, ClassType* type, const char* name, const char* classNamespace);
    // Numbers every class once and fills the table and the attribute sets.
    void InitializeAllTypes();

    const ClassType* FindByClassID(ClassID classID) const;
    const ClassType* FindByName(const char* name, bool ignoreCase = false) const;
    // The placeholder of a class ID that no class registered; the same record on every call.
    // Safe on the loading thread.
    const ClassType* GetOrCreateUnregisteredType(ClassID classID);
    // Every class of base's range (base included) in runtime type index order.
    void FindAllDerivedClasses(const ClassType& base, dynamic_array<const ClassType*>& out, bool onlyNonAbstract) const;

    // Initialise and post-initialise callbacks in ascending class ID order, clean-up descending.
    void CallInitializeClass();
    void CallPostInitializeClass();
    void CallCleanupClass();

    const RuntimeTypeArray& GetRuntimeTypes() const { return m_Table; }
    size_t GetRegisteredCount() const { return m_ClassIDMap.size(); }

private:
    struct ClassCallbacks
    {
        ClassID classID;
        ClassCallback initializeClass;
        ClassCallback postInitializeClass;
        ClassCallback cleanupClass;
    };
    struct TreeNode
    {
        ClassType* type;
        int32_t firstChild;
        int32_t nextSibling;
    };

    void CheckClassIDConflict(ClassID classID, const char* className) const;
    void AddToTree(dynamic_array<TreeNode>& tree, ClassType* type);
    uint32_t NumberSubtree(dynamic_array<TreeNode>& tree, int32_t node, uint32_t first);
    void SetAttributeBits();

    RuntimeTypeArray& m_Table;
    MemLabelId m_Label;
    dynamic_array<ClassCallbacks> m_ClassCallbacks; // sorted by class ID
    hash_map<const char*, ClassType*, CStringHash, CStringEqual> m_NameMap;
    hash_map<ClassID, ClassType*> m_ClassIDMap;
    mutable ReadWriteLock m_PlaceholderLock;
    hash_map<ClassID, ClassType*> m_PlaceholderMap;
};

// The process's registry, created by the object registry's start-up (CreateTypeManager) and
// destroyed at its shut-down.
void CreateTypeManager();
void DestroyTypeManager();
TypeManager& GetTypeManager();
bool IsTypeManagerCreated();

void RegisterClassType(const ClassTypeRegistration& registration);
const ClassType* FindClassTypeByClassID(ClassID classID);

// The twelve message parameter types, registered before every module's classes.
void RegisterMessageParameterTypes();
