#include "Runtime/BaseClasses/PPtr.h"
#include <cstring>
#include <set>
#include <tuple>
#include "Runtime/Allocator/MemLabelAllocator.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/LogMessageOnce.h"
#include "Runtime/Serialize/TransferFunctions/ReferenceRemapTransfer.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Utilities/RuntimeStatic.h"
#include "Runtime/Utilities/Word.h"

namespace
{
// The references resolved on use (on the main thread) already met with an object of another
// class, by the reference's address, the object and the class the reference holds: each is
// looked for among the registered objects once.
class ResolvedMisfits
{
public:
    explicit ResolvedMisfits(MemLabelId) {}

    // True, recording it, when the reference has not met the object before.
    bool Insert(const PPtrBase& reference, InstanceID found, const ClassType& expected)
    {
        return m_Met.emplace(reinterpret_cast<uintptr_t>(&reference), found, &expected).second;
    }

private:
    typedef std::tuple<uintptr_t, InstanceID, const ClassType*> Key;
    std::set<Key, std::less<Key>, MemLabelAllocator<Key, kMemUtilityId>> m_Met;
};

RuntimeStatic<ResolvedMisfits> s_ResolvedMisfits(kMemUtility, 16, "Object", "ResolvedMisfitReferences");

// Collects the paths of the fields that hold a reference of one type to one object, as a
// remapping pass that tracks paths visits them.
class MisfitFieldFinder : public GenerateIDFunctor
{
public:
    MisfitFieldFinder(const ReferenceRemapTransfer& walk, InstanceID found, const char* typeName)
        : m_Walk(walk)
        , m_Found(found)
        , m_TypeName(typeName)
    {
    }

    InstanceID GenerateInstanceID(InstanceID id, int32_t) override
    {
        const char* typeName = m_Walk.GetReferenceTypeName();
        if (id == m_Found && typeName != nullptr && std::strcmp(typeName, m_TypeName) == 0)
            fields.push_back(m_Walk.GetFieldPath());
        return id;
    }

    dynamic_array<core::string> fields{kMemTempAlloc};

private:
    const ReferenceRemapTransfer& m_Walk;
    InstanceID m_Found;
    const char* m_TypeName;
};

// Reports each field of holder that holds a reference of the type to found; false when none does.
bool ReportMisfitFieldsOf(Object& holder, const Object& found, const ClassType& expected, const char* typeName)
{
    // A pass that changes nothing and runs no script's serialization callback.
    ReferenceRemapTransfer walk(kTransferNoSerializationCallbacks, false);
    walk.TrackFieldPaths();
    MisfitFieldFinder finder(walk, found.GetInstanceID(), typeName);
    walk.SetGenerateIDFunctor(&finder);
    holder.VirtualRedirectTransfer(walk);
    for (const core::string& field : finder.fields)
        ReportReferenceOfAnotherClass(&holder, field.c_str(), found, expected.className);
    return !finder.fields.empty();
}

bool Contains(const Object& object, const void* address)
{
    const char* begin = reinterpret_cast<const char*>(&object);
    const char* at = static_cast<const char*>(address);
    const int32_t size = object.GetClassType()->size;
    return size > 0 && at >= begin && at < begin + size;
}
}

void ReportReferenceOfAnotherClass(const Object* holder, const char* field, const Object& found, const char* expected)
{
    // "Class 'name': reference field", or without the holder "Reference field"; "a reference"
    // without the field.
    const char* article = holder != nullptr ? (field != nullptr ? "reference " : "a reference") : (field != nullptr ? "Reference " : "A reference");
    const core::string subject =
        holder != nullptr ? FormatToString("%s '%s': ", holder->GetClassType()->className, holder->GetName()) : core::string();
    const core::string text = FormatToString("%s%s%s reads as null, its object is a %s, not a %s",
                                             subject.c_str(),
                                             article,
                                             field != nullptr ? field : "",
                                             found.GetClassType()->className,
                                             expected);
    LogMessageOnce(text.c_str(), kModeError, holder != nullptr ? holder->GetInstanceID() : found.GetInstanceID());
}

void ReportResolvedReferenceOfAnotherClass(const PPtrBase& reference, const Object& found, const ClassType& expected, const char* typeName)
{
    // The registered objects are main-thread data: elsewhere the reference is reported alone.
    if (!CurrentThreadIsMainThread())
    {
        ReportReferenceOfAnotherClass(nullptr, nullptr, found, expected.className);
        return;
    }
    if (!s_ResolvedMisfits->Insert(reference, found.GetInstanceID(), expected))
        return;
    dynamic_array<Object*> objects(kMemTempAlloc);
    FindObjectsOfType(Object::GetClassTypeStatic(), objects, false);
    // A reference that is a field of its holder lies inside it; others (in an array's storage,
    // or a copy) are looked for in every holder.
    for (Object* holder : objects)
        if (Contains(*holder, &reference) && ReportMisfitFieldsOf(*holder, found, expected, typeName))
            return;
    bool reported = false;
    for (Object* holder : objects)
        if (!holder->HoldsNoObjectReferences())
            reported = ReportMisfitFieldsOf(*holder, found, expected, typeName) || reported;
    if (!reported)
        ReportReferenceOfAnotherClass(nullptr, nullptr, found, expected.className);
}
