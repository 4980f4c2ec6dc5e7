/*
 * Fills tables of managed classes and methods by name lookup and manages the records that hold
 * them. A build frees the old record, allocates a zeroed one, publishes it through the global and
 * then looks up the rows one by one. First use goes through the same build and registers it for
 * later scripting starts. Separately, a bit set remembers which empty method slots have been
 * reported as skipped calls.
 */
#include "Runtime/Scripting/ScriptingClassTable.h"

#include <cstring>
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Bootstrap/BootConfigData.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"

namespace
{
// The line of the generated sources every table record is attributed to.
constexpr int32_t kRecordAllocationLine = 21;

// The silent lookup of a row's kind.
ScriptingLookupKind SilentKind(ScriptingLookupKind kind)
{
    return kind == kLookupClassOrError ? kLookupClass : kind == kLookupMethodOrError ? kLookupMethod : kind;
}

void ReportUnprovidedRow(const char* assemblyName, const ScriptingClassRow& row)
{
    if (row.methodName == nullptr)
        VZ_REPORT(kModeLog, "Type [%s]%s.%s is not provided yet; its slot stays empty", assemblyName, row.nameSpace, row.className);
    else
        VZ_REPORT(
            kModeLog, "Method %s of [%s]%s.%s is not provided yet; its slot stays empty", row.methodName, assemblyName, row.nameSpace, row.className);
}
}

// The slot array must reach past the highest slot number among the rows, since each value is
// stored by the row's own number and not by its position.
void FillScriptingClassSlots(void** slots, const char* assemblyName, const ScriptingClassRow* rows, size_t rowCount)
{
    const bool reportUnprovided = BootConfig::Parameter<bool>(kReportUnprovidedScriptingClassesOption, false)[0];
    for (size_t i = 0; i < rowCount; ++i)
    {
        const ScriptingClassRow& row = rows[i];
        const bool later = row.provision == kRowProvidedLater;
        void* value = nullptr;
        switch (later ? SilentKind(row.kind) : row.kind)
        {
            case kLookupClass: value = LookupScriptingClass(assemblyName, row.nameSpace, row.className); break;
            case kLookupClassOrError: value = LookupScriptingClassOrError(assemblyName, row.nameSpace, row.className); break;
            case kLookupMethod: value = LookupScriptingMethod(assemblyName, row.nameSpace, row.className, row.methodName); break;
            case kLookupMethodOrError: value = LookupScriptingMethodOrError(assemblyName, row.nameSpace, row.className, row.methodName); break;
        }
        // A miss is stored as null too, so a refill cannot leave a stale pointer in the slot.
        slots[row.slot] = value;
        if (later && value == nullptr && reportUnprovided)
            ReportUnprovidedRow(assemblyName, row);
    }
}

void BuildScriptingClassRecord(void*& global, const char* source, const char* assemblyName, const ScriptingClassRow* rows, size_t rowCount)
{
    ReleaseScriptingClassRecord(global);
    const size_t size = rowCount * sizeof(void*);
    void** slots =
        static_cast<void**>(AllocateWithLabel(size, alignof(void*), kMemScriptManager, kAllocateOptionNone, source, kRecordAllocationLine));
    // Readers can reach the record while the lookups are still running, so unfilled slots must
    // read as null. Publishing it before the fill also makes a nested first-use access return this
    // record instead of starting another build.
    memset(slots, 0, size);
    global = slots;
    FillScriptingClassSlots(slots, assemblyName, rows, rowCount);
}

void ReleaseScriptingClassRecord(void*& global)
{
    if (global == nullptr)
        return;
    // The label must be the one the record was allocated with. Clearing the global afterwards
    // makes a second release do nothing and lets the next access build anew.
    FreeWithLabel(global, kMemScriptManager);
    global = nullptr;
}

void* GetOrBuildScriptingClassRecord(void*& global, void (*build)(), void (*release)())
{
    if (global != nullptr)
        return global;
    // The builder has to set this same global, because its value is what gets returned.
    build();
    RegisterScriptingClassesCallbacks(build, release);
    return global;
}

void ScriptingSkippedCallReports::Report(const char* assemblyName, const ScriptingClassRow& row)
{
    // A negative slot turns into a huge unsigned number here, so the one upper bound check rejects
    // it as well.
    const size_t slot = static_cast<size_t>(row.slot);
    if (row.kind != kLookupMethod || slot >= kMaxSlots)
        return;
    // One bit per slot, 64 to a word: slot 130 is bit 2 of word 2.
    const uint64_t bit = uint64_t(1) << (slot % 64);
    if ((m_Reported[slot / 64] & bit) != 0)
        return;
    // Marked before the report goes out, so a skipped call of the same slot during logging does
    // not report again.
    m_Reported[slot / 64] |= bit;
    VZ_REPORT(kModeError,
              "The managed method %s of [%s]%s.%s is missing; the engine's call of it was skipped",
              row.methodName != nullptr ? row.methodName : "",
              assemblyName,
              row.nameSpace,
              row.className);
}

void ScriptingSkippedCallReports::ForgetReportedSlots()
{
    memset(m_Reported, 0, sizeof m_Reported);
}
