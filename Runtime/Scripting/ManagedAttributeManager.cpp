/*
 * Answers which attributes a managed class carries and caches the answers that components need:
 * required types, the owner of the multiple-inclusion ban and the execution order.
 * SetupAttributeUsageFields comes first, because AttributeQuery::Add reads each attribute's usage
 * through the fields it finds. A ManagedAttributeIterator then walks the class and its bases for
 * each attribute in the query and hands out its one ManagedAttributeMatch, which constructs the
 * attribute objects on demand. The manager's getters run these steps on a cache miss; the caches
 * hold class pointers and are emptied before the domain unloads.
 */
#include "Runtime/Scripting/ManagedAttributeManager.h"

#include <map>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/ScriptingBackend/ScriptingApi.h"
#include "Runtime/Utilities/RuntimeStatic.h"

// ---- AttributeUsage ---------------------------------------------------------------------------

namespace
{
// The field names of System.AttributeUsageAttribute in the core libraries the engine knows:
// target, inherited, allow-multiple.
const char* const kAttributeUsageFieldNames[][3] = {
    {"m_attributeTarget", "m_inherited", "m_allowMultiple"},
    {"valid_on", "inherited", "allow_multiple"},
    {"_attributeTarget", "_inherited", "_allowMultiple"},
};

// All null until a complete field set is found; ReadUsage takes a null validOn to mean that usages
// can't be read.
AttributeUsageFields s_UsageFields = {};

template<typename T>
T ReadField(ScriptingObjectPtr object, ScriptingFieldPtr field)
{
    // The offset counts from the start of the object. Neither null nor the type is checked here,
    // so callers test both pointers first and T has to match the size of the managed field.
    return *reinterpret_cast<const T*>(reinterpret_cast<const char*>(object) + ScriptingFieldGetOffset(field));
}

// Not multiple, inherited, and a target mask of -1: with all bits set, it passes every target
// test.
constexpr AttributeUsage kDefaultUsage = {false, true, -1};
}

void SetupAttributeUsageFields()
{
    // Cleared first, so a repeated setup that fails leaves nulls and not the fields of an earlier
    // run.
    s_UsageFields = {};
    ScriptingClassPtr usage = ScriptingGetCorlibClass("System", "AttributeUsageAttribute");
    if (usage != nullptr)
    {
        for (const auto& names : kAttributeUsageFieldNames)
        {
            AttributeUsageFields fields = {
                ScriptingClassGetField(usage, names[0]), ScriptingClassGetField(usage, names[1]), ScriptingClassGetField(usage, names[2])};
            // A set counts only when all three names exist, so fields from two naming schemes are
            // never mixed.
            if (fields.validOn != nullptr && fields.inherited != nullptr && fields.allowMultiple != nullptr)
            {
                s_UsageFields = fields;
                return;
            }
        }
    }
    // Reached both when the class is missing and when no field set matches.
    ErrorString("System.AttributeUsageAttribute has none of the known field sets (target, inherited, allow multiple): attribute usages cannot "
                "be read and every attribute counts as valid on all targets, inherited and single.");
}

const AttributeUsageFields& GetAttributeUsageFields()
{
    return s_UsageFields;
}

// ---- AttributeQuery ---------------------------------------------------------------------------

bool AttributeQuery::Add(ScriptingClassPtr attributeClass)
{
    // A refused class leaves the query as it was; callers have to test the result before they
    // iterate.
    if (attributeClass == nullptr || count == kMaxClasses)
        return false;
    classes[count] = attributeClass;
    // The usage goes into the slot at the old count, which becomes visible only with the
    // increment.
    ReadUsage(count);
    ++count;
    return true;
}

void AttributeQuery::ReadUsage(int32_t index)
{
    ScriptingClassPtr attributeClass = classes[index];
    ScriptingClassPtr usageClass = GetCommonScriptingClasses().attributeUsage;
    // The usage attribute's own usage is filled in directly, without constructing an instance of
    // it to describe itself.
    if (attributeClass == usageClass)
    {
        usage[index] = {false, true, kAttributeTargetsClass};
        return;
    }
    // Stored up front, so the early return and a walk that finds nothing both leave a valid usage.
    usage[index] = kDefaultUsage;
    const AttributeUsageFields& fields = GetAttributeUsageFields();
    if (usageClass == nullptr || fields.validOn == nullptr)
        return;
    ScriptingClassPtr attributeBase = GetCommonScriptingClasses().attribute;
    // The nearest declared usage wins. If attribute B derives from A and only A declares one, the
    // walk finds nothing on B and takes A's. It ends before the common attribute base, whose own
    // usage is not consulted.
    for (ScriptingClassPtr current = attributeClass; current != nullptr && current != attributeBase; current = ScriptingClassGetParent(current))
    {
        ScriptingCustomAttrInfo* info = ScriptingCustomAttrsFromClass(current);
        ScriptingObjectPtr instance = ScriptingCustomAttrsGetAttribute(info, usageClass);
        // Freed before the null test, so both outcomes release it.
        ScriptingCustomAttrsFree(info);
        if (instance == nullptr)
            continue;
        // Managed booleans take one byte in the object, hence uint8_t; a wider read would take in
        // neighbouring fields.
        usage[index] = {ReadField<uint8_t>(instance, fields.allowMultiple) != 0,
                        ReadField<uint8_t>(instance, fields.inherited) != 0,
                        ReadField<int32_t>(instance, fields.validOn)};
        return;
    }
}

// Only clears bits that flags already has and adds none. If every attribute in the query is valid
// on classes alone, the method search is dropped; a single one with mask -1 keeps both, and an
// empty query loses both.
int32_t AttributeQuery::IterationFlags() const
{
    int32_t targets = 0;
    for (int32_t i = 0; i < count; ++i)
        targets |= usage[i].validOn;
    int32_t result = flags;
    if ((targets & kAttributeTargetsClassLike) == 0)
        result &= ~kSearchClass;
    if ((targets & kAttributeTargetsMethodOrConstructor) == 0)
        result &= ~kSearchMethods;
    return result;
}

// ---- Matches and the iterator ---------------------------------------------------------------

void ManagedAttributeMatch::Set(ScriptingClassPtr attributeClass, ScriptingClassPtr ownerClass, ScriptingCustomAttrInfo* info)
{
    // Has to come before the assignments: it releases the previous match's array and would null
    // the new values.
    Reset();
    m_AttributeClass = attributeClass;
    m_OwnerClass = ownerClass;
    m_Info = info;
}

void ManagedAttributeMatch::Reset()
{
    m_Instances.Release();
    m_Instances.m_Object = nullptr;
    m_AttributeClass = nullptr;
    m_OwnerClass = nullptr;
    // Only forgotten, not freed: the iterator owns the attribute info and may use it for further
    // matches.
    m_Info = nullptr;
    m_InstanceCount = 0;
    m_Constructed = false;
}

// Constructs the attribute objects on first use, so a caller that only asks whether a match exists
// doesn't pay for them. The instance count stays 0 until this has run.
void ManagedAttributeMatch::EnsureInstances()
{
    if (m_Constructed)
        return;
    // Set before constructing, so a null answer is not tried again.
    m_Constructed = true;
    ScriptingArrayPtr all = ScriptingCustomAttrsConstruct(m_Info);
    if (all == nullptr)
        return;
    // The strong handle keeps the array, and through it the attribute objects, from being
    // collected while the match is in use.
    m_Instances.AcquireStrong(reinterpret_cast<ScriptingObjectPtr>(all));
    const int32_t length = ScriptingArrayGetLength(all);
    for (int32_t i = 0; i < length; ++i)
    {
        ScriptingObjectPtr instance = *ScriptingArrayObjectSlot(all, i);
        // The array holds all attributes of the class, so only those of the wanted class or
        // derived from it are counted.
        if (instance != nullptr && ScriptingClassIsSubclassOfNoInterfaces(ScriptingObjectGetClass(instance), m_AttributeClass))
            ++m_InstanceCount;
    }
}

// The index n counts matching instances, not array slots. For an array of X, A and B, where B
// derives from A and A is wanted, the count is 2 and GetInstance(1) returns B.
ScriptingObjectPtr ManagedAttributeMatch::GetInstance(int32_t n)
{
    EnsureInstances();
    ScriptingArrayPtr all = reinterpret_cast<ScriptingArrayPtr>(m_Instances.m_Object);
    if (all == nullptr || n < 0 || n >= m_InstanceCount)
        return nullptr;
    const int32_t length = ScriptingArrayGetLength(all);
    for (int32_t i = 0; i < length; ++i)
    {
        ScriptingObjectPtr instance = *ScriptingArrayObjectSlot(all, i);
        // The decrement stands last, so only a matching instance uses up a step of n.
        if (instance != nullptr && ScriptingClassIsSubclassOfNoInterfaces(ScriptingObjectGetClass(instance), m_AttributeClass) && n-- == 0)
            return instance;
    }
    return nullptr;
}

// A missing instance or field gives 0, which the caller can't tell from a stored 0.
int32_t ManagedAttributeMatch::GetIntField(ScriptingFieldPtr field, int32_t n)
{
    ScriptingObjectPtr instance = GetInstance(n);
    return instance != nullptr && field != nullptr ? ReadField<int32_t>(instance, field) : 0;
}

ScriptingObjectPtr ManagedAttributeMatch::GetObjectField(ScriptingFieldPtr field, int32_t n)
{
    ScriptingObjectPtr instance = GetInstance(n);
    return instance != nullptr && field != nullptr ? ReadField<ScriptingObjectPtr>(instance, field) : nullptr;
}

ManagedAttributeIterator::ManagedAttributeIterator(ScriptingClassPtr klass, const AttributeQuery& query)
    : m_Class(klass)
    , m_Query(query)
    , m_Fetched(kMemTempAlloc)
{
}

ManagedAttributeIterator::~ManagedAttributeIterator()
{
    // The match still points to an info that the loop frees, so it is cleared first.
    m_Match.Reset();
    for (const ClassAttributes& fetched : m_Fetched)
        ScriptingCustomAttrsFree(fetched.info);
}

// Fetches the info of a class once per iterator, so several attributes in one query share it
// during their walks. A linear search is enough for the few classes of a hierarchy.
ScriptingCustomAttrInfo* ManagedAttributeIterator::AttributesOf(ScriptingClassPtr klass)
{
    for (const ClassAttributes& fetched : m_Fetched)
        if (fetched.klass == klass)
            return fetched.info;
    ScriptingCustomAttrInfo* info = ScriptingCustomAttrsFromClass(klass);
    m_Fetched.push_back(ClassAttributes{klass, info});
    return info;
}

// Yields at most one match per attribute class of the query, found on the nearest class that has
// it. The result points to m_Match, so the following call or the iterator's end invalidates it.
ManagedAttributeMatch* ManagedAttributeIterator::Next()
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    while (m_Next < m_Query.count)
    {
        // Advanced before the search, so the next call goes on with the following attribute
        // whatever happens here.
        const int32_t index = m_Next++;
        ScriptingClassPtr attributeClass = m_Query.classes[index];
        const AttributeUsage& usage = m_Query.usage[index];
        if ((usage.validOn & kAttributeTargetsClassLike) == 0 || m_Class == nullptr)
            continue;
        for (ScriptingClassPtr current = m_Class; current != nullptr; current = ScriptingClassGetParent(current))
        {
            // The walk ends at the system roots without asking them for attributes.
            if (current == common.systemObject || current == common.valueType)
                break;
            ScriptingCustomAttrInfo* info = AttributesOf(current);
            if (ScriptingCustomAttrsHasAttribute(info, attributeClass))
            {
                m_Match.Set(attributeClass, current, info);
                return &m_Match;
            }
            // An attribute that isn't inherited counts only on the class itself, so the bases are
            // not searched.
            if (!usage.inherited)
                break;
        }
    }
    m_Match.Reset();
    return nullptr;
}

// ---- The manager ------------------------------------------------------------------------------

namespace
{
template<typename V>
using ClassMap = std::map<ScriptingClassPtr, V, std::less<ScriptingClassPtr>,
                          MemLabelAllocator<std::pair<const ScriptingClassPtr, V>, kMemScriptingNativeRuntimeId>>;

// Each map stores negative answers too: an empty list, a null owner or order 0 saves the next
// search as well.
struct ManagedAttributeCaches
{
    ClassMap<dynamic_array<ScriptingClassPtr>> requiredComponents;
    ClassMap<ScriptingClassPtr> disallowMultipleOwner;
    ClassMap<int32_t> defaultExecutionOrder;
};

RuntimeStatic<ManagedAttributeCaches> s_Caches(kMemScriptingNativeRuntime, 16, "Scripting", "ManagedAttributeCaches", true);

// The field of the core module's attribute class, reported when the class lacks it.
ScriptingFieldPtr AttributeField(ScriptingClassPtr attributeClass, const char* name)
{
    ScriptingFieldPtr field = ScriptingClassGetField(attributeClass, name);
    if (field == nullptr)
        VZ_REPORT(kModeError, "The attribute class %s has no field %s", ScriptingClassGetName(attributeClass), name);
    return field;
}

// Whether an iterator over the class finds the attribute.
bool FindsAttribute(ScriptingClassPtr klass, const AttributeQuery& query)
{
    ManagedAttributeIterator iterator(klass, query);
    return iterator.Next() != nullptr;
}

// A named function, so that Create and Destroy refer to the callback by the same pointer.
void ClearCachesCallback()
{
    ManagedAttributeManager::ClearCaches();
}
}

void ManagedAttributeManager::Create()
{
    GlobalCallbacks::EventArray& event = GlobalCallbacks::Get().beforeDomainUnload;
    // Lets Create run repeatedly without registering the callback twice.
    if (!event.IsRegistered(ClearCachesCallback))
        event.Register(ClearCachesCallback);
}

void ManagedAttributeManager::Destroy()
{
    GlobalCallbacks::Get().beforeDomainUnload.Unregister(ClearCachesCallback);
    ClearCaches();
}

void ManagedAttributeManager::ClearCaches()
{
    ManagedAttributeCaches& caches = *s_Caches;
    caches.requiredComponents.clear();
    caches.disallowMultipleOwner.clear();
    caches.defaultExecutionOrder.clear();
}

// Appends to out without clearing it, and doesn't remove duplicates.
void ManagedAttributeManager::GetRequiredComponents(ScriptingClassPtr klass, dynamic_array<ScriptingClassPtr>& out)
{
    auto& cache = s_Caches->requiredComponents;
    auto found = cache.find(klass);
    if (found == cache.end())
    {
        dynamic_array<ScriptingClassPtr> required(kMemScriptingNativeRuntime);
        AttributeQuery query;
        ScriptingClassPtr requireComponent = GetCoreScriptingClasses().Class(kCore_RequireComponent);
        // With a null class or without the attribute class the list stays empty, and that is
        // cached too.
        if (klass != nullptr && query.Add(requireComponent))
        {
            const ScriptingFieldPtr typeFields[] = {AttributeField(requireComponent, "m_Type0"),
                                                    AttributeField(requireComponent, "m_Type1"),
                                                    AttributeField(requireComponent, "m_Type2")};
            // The iterator stops at the nearest class with the attribute, so this loop restarts it
            // at each base to collect the requirements declared higher up. When the usage is
            // inherited, a class without its own attribute finds its base's, so a type can be
            // listed more than once.
            for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
            {
                ManagedAttributeIterator iterator(current, query);
                while (ManagedAttributeMatch* match = iterator.Next())
                {
                    // Needed before the loop, since GetInstanceCount doesn't construct anything
                    // itself.
                    match->EnsureInstances();
                    for (int32_t n = 0; n < match->GetInstanceCount(); ++n)
                        for (ScriptingFieldPtr field : typeFields)
                            if (ScriptingClassPtr type = ScriptingClassFromSystemType(match->GetObjectField(field, n)))
                                required.push_back(type);
                }
            }
        }
        found = cache.emplace(klass, std::move(required)).first;
    }
    for (ScriptingClassPtr type : found->second)
        out.push_back(type);
}

// Returns the class nearest the root that has the attribute, or null. Each hit on the way up
// overwrites the last: for C deriving from B deriving from A, with the attribute on A and C, the
// owner is A.
ScriptingClassPtr ManagedAttributeManager::GetParentTypeDisallowingMultipleInclusion(ScriptingClassPtr klass)
{
    auto& cache = s_Caches->disallowMultipleOwner;
    auto found = cache.find(klass);
    if (found != cache.end())
        return found->second;
    ScriptingClassPtr owner = nullptr;
    AttributeQuery query;
    if (klass != nullptr && query.Add(GetCoreScriptingClasses().Class(kCore_DisallowMultipleComponent)))
        for (ScriptingClassPtr current = klass; current != nullptr; current = ScriptingClassGetParent(current))
            if (FindsAttribute(current, query))
                owner = current;
    cache.emplace(klass, owner);
    return owner;
}

// Unlike the owner search above, the nearest declaration wins here. With an inherited usage and 50
// declared on the base, a derived class gets 50, or its own value if it declares one.
int32_t ManagedAttributeManager::GetDefaultExecutionOrder(ScriptingClassPtr klass)
{
    auto& cache = s_Caches->defaultExecutionOrder;
    auto found = cache.find(klass);
    if (found != cache.end())
        return found->second;
    int32_t order = 0;
    AttributeQuery query;
    ScriptingClassPtr orderClass = GetCoreScriptingClasses().Class(kCore_DefaultExecutionOrder);
    if (klass != nullptr && query.Add(orderClass))
    {
        ManagedAttributeIterator iterator(klass, query);
        while (ManagedAttributeMatch* match = iterator.Next())
        {
            match->EnsureInstances();
            // An attribute can be present while construction yields no instance; the order then
            // stays 0.
            if (match->GetInstanceCount() > 0)
            {
                order = match->GetIntField(AttributeField(orderClass, "m_Order"), 0);
                break;
            }
        }
    }
    cache.emplace(klass, order);
    return order;
}
