#pragma once
// The attributes scripts put on their classes, as the engine reads them: which components a
// script requires, which class in its chain allows only one component per game object, and its
// default execution order. Answers are cached per managed class until ClearCaches; a throwing
// attribute constructor is reported and the attribute treated as absent. Main thread only.
#include <cstdint>
#include "Runtime/BaseClasses/ManagedGCHandle.h"
#include "Runtime/BaseClasses/ScriptingTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

// The fields of System.AttributeUsageAttribute, looked up by name when the scripting classes are
// set up; all null (with an error report) when the core library has none of the known name sets.
struct AttributeUsageFields
{
    ScriptingFieldPtr validOn;
    ScriptingFieldPtr inherited;
    ScriptingFieldPtr allowMultiple;
};
void SetupAttributeUsageFields();
const AttributeUsageFields& GetAttributeUsageFields();

// Target bits of AttributeTargets.
enum AttributeTargetBits : int32_t
{
    kAttributeTargetsClassLike = 0x41c, // class, struct, enum, interface
    kAttributeTargetsMethodOrConstructor = 0x60,
    kAttributeTargetsClass = 4,
};

struct AttributeUsage
{
    bool allowMultiple;
    bool inherited;
    int32_t validOn;
};

// The attribute classes asked for, with their usage; lives on the caller's stack.
struct AttributeQuery
{
    static constexpr int32_t kMaxClasses = 16;
    enum Flags : int32_t
    {
        kSearchClass = 1,
        kSearchMethods = 2,
    };

    int32_t flags = kSearchClass;
    int32_t count = 0;
    ScriptingClassPtr classes[kMaxClasses] = {};
    AttributeUsage usage[kMaxClasses] = {};

    // Appends the attribute class and reads its usage; false (nothing added) for null or a full query.
    bool Add(ScriptingClassPtr attributeClass);
    // The usage of classes[index]: the AttributeUsage of the class or its nearest base below
    // System.Attribute; without one, valid on everything, inherited, not multiple.
    void ReadUsage(int32_t index);
    // The flags without the searches no requested class can be found by.
    int32_t IterationFlags() const;
};

// One requested attribute class found on a class: the class whose own attributes carry it, and
// on request its instances.
class ManagedAttributeMatch
{
public:
    ManagedAttributeMatch() = default;
    ~ManagedAttributeMatch() { Reset(); }
    ManagedAttributeMatch(const ManagedAttributeMatch&) = delete;
    ManagedAttributeMatch& operator=(const ManagedAttributeMatch&) = delete;

    ScriptingClassPtr GetAttributeClass() const { return m_AttributeClass; }
    ScriptingClassPtr GetOwnerClass() const { return m_OwnerClass; }

    // Constructs the owner's attributes once and counts those of the requested class (or
    // derived from it). A failed construction leaves no instances.
    void EnsureInstances();
    int32_t GetInstanceCount() const { return m_InstanceCount; }
    // The n-th instance of the requested class in declaration order; null out of range.
    ScriptingObjectPtr GetInstance(int32_t n);
    // A field of the n-th instance; 0 or null when the instance or the field is missing.
    int32_t GetIntField(ScriptingFieldPtr field, int32_t n);
    ScriptingObjectPtr GetObjectField(ScriptingFieldPtr field, int32_t n);

private:
    friend class ManagedAttributeIterator;
    void Set(ScriptingClassPtr attributeClass, ScriptingClassPtr ownerClass, ScriptingCustomAttrInfo* info);
    void Reset();

    ScriptingClassPtr m_AttributeClass = nullptr;
    ScriptingClassPtr m_OwnerClass = nullptr;
    ScriptingCustomAttrInfo* m_Info = nullptr; // owned by the iterator
    ManagedGCHandle m_Instances;
    int32_t m_InstanceCount = 0;
    bool m_Constructed = false;
};

// The class attributes of the query found on one class, at most one match per requested class,
// in query order. Requested classes not valid on classes are skipped; inherited ones are looked
// for on the class and then its bases (below System.Object and System.ValueType), the others on
// the class itself.
class ManagedAttributeIterator
{
public:
    ManagedAttributeIterator(ScriptingClassPtr klass, const AttributeQuery& query);
    ~ManagedAttributeIterator();
    ManagedAttributeIterator(const ManagedAttributeIterator&) = delete;
    ManagedAttributeIterator& operator=(const ManagedAttributeIterator&) = delete;

    // The next match (valid until the following call), or null after the last.
    ManagedAttributeMatch* Next();

private:
    struct ClassAttributes
    {
        ScriptingClassPtr klass;
        ScriptingCustomAttrInfo* info;
    };
    ScriptingCustomAttrInfo* AttributesOf(ScriptingClassPtr klass);

    ScriptingClassPtr m_Class;
    const AttributeQuery& m_Query;
    int32_t m_Next = 0;
    dynamic_array<ClassAttributes> m_Fetched;
    ManagedAttributeMatch m_Match;
};

class ManagedAttributeManager
{
public:
    // Engine start and shutdown: the caches are cleared before the scripting domain unloads.
    static void Create();
    static void Destroy();
    static void ClearCaches();

    // Appends the classes named by the RequireComponent attributes of the class and its bases,
    // class first, each attribute's types in order (a class may appear more than once).
    static void GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out);
    // The highest class in the chain on which DisallowMultipleComponent is found; null when none.
    static ScriptingClassPtr GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass);
    // The order of the class's DefaultExecutionOrder attribute; 0 without one.
    static int32_t GetDefaultExecutionOrder(ScriptingClassPtr klass);
};
