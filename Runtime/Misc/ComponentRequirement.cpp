/*
 * Builds sets of required and conflicting classes, one of each per runtime type index, and a
 * single set of classes that may repeat. A query goes through GetTables, which builds from the
 * default sources when there are no tables, and SetOf then picks the set of the class. Rules of a
 * base class are copied into the sets of its derived classes during the build, so a query reads
 * one set and walks no bases. References returned by the queries point into s_Tables and dangle
 * after a clean-up or a new build.
 */
#include "Runtime/Misc/ComponentRequirement.h"
#include <algorithm>
#include <iterator>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
typedef dynamic_array<const ClassType*> ClassSet;

// Rules between classes, by name; a rule naming a class this build does not register has no effect.
constexpr ComponentConflictRule kConflictRules[] = {
    {"MeshFilter", "SpriteRenderer"},
    {"MeshRenderer", "SpriteRenderer"},
    {"SpriteRenderer", "MeshFilter"},
    {"SpriteRenderer", "MeshRenderer"},
    {"Rigidbody", "Rigidbody2D"},
    {"Collider", "Rigidbody2D"},
    {"Rigidbody2D", "Rigidbody"},
    {"Rigidbody2D", "Collider"},
};
// These names go in without their derived classes, unlike the conflict rules, so a derived class
// that may repeat needs its own entry.
constexpr const char* kMultipleAllowed[] = {"AudioSource", "VideoPlayer", "MonoBehaviour", "BoxCollider", "MeshCollider"};

// The sets of every class, by runtime type index.
struct RequirementTables
{
    RequirementTables()
        : required(kMemResource)
        , conflicting(kMemResource)
        , multipleAllowed(kMemResource)
    {
    }

    dynamic_array<ClassSet> required;
    dynamic_array<ClassSet> conflicting;
    ClassSet multipleAllowed;
};

// Null means not built; the next query then builds from the default sources.
RequirementTables* s_Tables = nullptr;

// The tables are indexed by runtime type index, so a type without one has no place in them. The
// null test serves lookups by name that find nothing.
bool IsRegistered(const ClassType* type)
{
    return type != nullptr && type->HasRuntimeTypeIndex();
}

const ClassType* FindRegisteredClass(const char* name)
{
    const ClassType* type = GetTypeManager().FindByName(name);
    return IsRegistered(type) ? type : nullptr;
}

// Duplicate-free, sorted by the address of the records.
void InsertSorted(ClassSet& set, const ClassType* type)
{
    // std::less gives a total order over unrelated pointers, which the plain operator does not
    // promise. AllowsMultipleComponents must search with the same order.
    auto position = std::lower_bound(set.begin(), set.end(), type, std::less<const ClassType*>());
    if (position == set.end() || *position != type)
        set.insert(position, type);
}

// Adds the entry to the sets of type and of every class derived from it, abstract ones included.
void InsertForClassAndDerived(dynamic_array<ClassSet>& sets, const ClassType& type, const ClassType* entry)
{
    ClassSet derived(kMemTempAlloc);
    // The result holds the class itself too, so its own set gets the entry. The index is used
    // unchecked below, so it must lie within the table size taken in BuildComponentRequirements.
    GetTypeManager().FindAllDerivedClasses(type, derived, false);
    for (const ClassType* each : derived)
        InsertSorted(sets[each->runtimeTypeIndex], entry);
}

const ClassSet& EmptySet()
{
    // One shared set for classes without an entry. It lies outside the tables, so a reference to
    // it survives a clean-up.
    static const ClassSet empty(kMemResource);
    return empty;
}

const RequirementTables& GetTables()
{
    if (s_Tables == nullptr)
        BuildComponentRequirements(GetDefaultComponentRequirementSources());
    return *s_Tables;
}

const ClassSet& SetOf(const dynamic_array<ClassSet>& sets, const ClassType& type)
{
    // Covers types without an index and those whose index lies past the end of the tables, such as
    // a class given its index after the build.
    if (!type.HasRuntimeTypeIndex() || type.runtimeTypeIndex >= sets.size())
        return EmptySet();
    return sets[type.runtimeTypeIndex];
}

StaticInitCleanupRegistration s_CleanupRegistration(
    nullptr, [](void*) { CleanupComponentRequirements(); }, 0);
}

ComponentRequirementSources GetDefaultComponentRequirementSources()
{
    const dynamic_array<const ComponentRequirementList*>& tables = GetModuleRegistry().GetComponentRequirementLists();
    ComponentRequirementSources sources;
    // The sources only point into the registry's array and the constant rules; nothing is copied.
    sources.requirementTables = tables.data();
    sources.requirementTableCount = tables.size();
    sources.conflicts = kConflictRules;
    sources.conflictCount = std::size(kConflictRules);
    sources.multipleAllowed = kMultipleAllowed;
    sources.multipleAllowedCount = std::size(kMultipleAllowed);
    return sources;
}

void BuildComponentRequirements(const ComponentRequirementSources& sources)
{
    CleanupComponentRequirements();
    RequirementTables* tables = VZ_NEW(RequirementTables, kMemResource)();
    const size_t typeCount = size_t(GetTypeManager().GetRuntimeTypes().count);
    tables->required.reserve(typeCount);
    tables->conflicting.reserve(typeCount);
    // One empty set for each index, so that later steps can address a set directly by type index.
    for (size_t i = 0; i < typeCount; ++i)
    {
        tables->required.push_back(ClassSet(kMemResource));
        tables->conflicting.push_back(ClassSet(kMemResource));
    }

    for (size_t t = 0; t < sources.requirementTableCount; ++t)
    {
        const ComponentRequirementList& table = *sources.requirementTables[t];
        for (uint64_t i = 0; i < table.count; ++i)
        {
            const ComponentRequirement& pair = table.entries[i];
            // A pair is dropped when either side is unregistered, so the sets hold registered
            // classes only.
            if (IsRegistered(pair.type) && IsRegistered(pair.requiredType))
                InsertForClassAndDerived(tables->required, *pair.type, pair.requiredType);
        }
    }

    for (size_t i = 0; i < sources.conflictCount; ++i)
    {
        // A rule works in one direction. Mutual exclusion needs a second rule with the names
        // swapped, as the default rules have for "Rigidbody" and "Rigidbody2D".
        const ClassType* type = FindRegisteredClass(sources.conflicts[i].type);
        const ClassType* excluded = FindRegisteredClass(sources.conflicts[i].excludedType);
        if (type != nullptr && excluded != nullptr)
            InsertForClassAndDerived(tables->conflicting, *type, excluded);
    }

    for (size_t i = 0; i < sources.multipleAllowedCount; ++i)
        if (const ClassType* type = FindRegisteredClass(sources.multipleAllowed[i]))
            InsertSorted(tables->multipleAllowed, type);

    // Assigned last, so a filled set of tables is all that s_Tables ever points to.
    s_Tables = tables;
}

const dynamic_array<const ClassType*>& FindRequiredComponents(const ClassType& type)
{
    return SetOf(GetTables().required, type);
}

const dynamic_array<const ClassType*>& FindConflictingComponents(const ClassType& type)
{
    return SetOf(GetTables().conflicting, type);
}

bool AllowsMultipleComponents(const ClassType& type)
{
    const ClassSet& set = GetTables().multipleAllowed;
    return std::binary_search(set.begin(), set.end(), &type, std::less<const ClassType*>());
}

void CleanupComponentRequirements()
{
    if (s_Tables != nullptr)
        VZ_DELETE(s_Tables, kMemResource);
    // Leads the next query to a new build and makes a repeated clean-up do nothing.
    s_Tables = nullptr;
}
