#pragma once
// The mechanism every managed class table follows: a record of pointer-sized slots in a fixed
// order, one per row {namespace, class, method or null, lookup kind}, filled by name lookups once
// per scripting start and read by slot afterwards. A slot whose lookup found nothing is null.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ScriptingTypes.h"

enum ScriptingLookupKind : int32_t
{
    kLookupClass,         // class, silent when missing
    kLookupClassOrError,  // class, one error entry when missing
    kLookupMethod,        // method, silent when missing
    kLookupMethodOrError, // method, one error entry when the class or the method is missing
};

// Whether the engine's managed code already declares a row's class or method.
enum ScriptingRowProvision : int32_t
{
    kRowProvided,      // expected now: an error row reports its miss
    kRowProvidedLater, // comes with a subsystem not built yet: a miss is no error
};

// The boot option (or "-" + it on the command line) under which a build reports, once each, the
// rows provided later that it left empty.
inline constexpr const char* kReportUnprovidedScriptingClassesOption = "report-unprovided-scripting-classes";

struct ScriptingClassRow
{
    int32_t slot;
    ScriptingLookupKind kind;
    const char* nameSpace;
    // Nested classes as the path of simple names from the outermost, separated by '/'.
    const char* className;
    const char* methodName; // null for a class row
    ScriptingRowProvision provision = kRowProvided;
};

// True when every row sits at its own slot number, so a slot name always names its row.
template<size_t N>
constexpr bool ScriptingClassRowsAreInSlotOrder(const ScriptingClassRow (&rows)[N])
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].slot != static_cast<int32_t>(i) || (rows[i].methodName == nullptr) != (rows[i].kind <= kLookupClassOrError))
            return false;
    return true;
}

// Looks every row up in slot order and stores the result; never stops early. A row provided later
// is looked up silently whatever its kind; under the boot option its miss is logged (not as an
// error).
void FillScriptingClassSlots(void** slots, const char* assemblyName, const ScriptingClassRow* rows, size_t rowCount);

// Builds a table record behind the global: slots x 8 bytes under label ScriptManager, attributed to
// the table's generated source, every slot null and the record published before the first lookup;
// then every row is looked up. A record the global still holds (built by an access between a
// scripting shutdown and the next start) is freed first, not leaked.
void BuildScriptingClassRecord(void*& global, const char* source, const char* assemblyName, const ScriptingClassRow* rows, size_t rowCount);
// Frees the record and clears the global; nothing when there is none.
void ReleaseScriptingClassRecord(void*& global);
// The record behind the global; when there is none, builds it and registers the builder and the
// release function (each once).
void* GetOrBuildScriptingClassRecord(void*& global, void (*build)(), void (*release)());

// Makes a call skipped through an empty method slot cost one error entry per slot and build: rows
// that report their miss while building have had theirs; silent rows report here, once per slot
// until ForgetReportedSlots.
class ScriptingSkippedCallReports
{
public:
    static constexpr size_t kMaxSlots = 384;
    void Report(const char* assemblyName, const ScriptingClassRow& row);
    void ForgetReportedSlots();

private:
    uint64_t m_Reported[kMaxSlots / 64] = {};
};

// The slots of one table, named by the table's slot enumeration.
template<typename Slot, int32_t SlotCount>
struct ScriptingClassTable
{
    static constexpr int32_t kSlotCount = SlotCount;

    ScriptingClassPtr Class(Slot slot) const { return static_cast<ScriptingClassPtr>(m_Slots[slot]); }
    ScriptingMethodPtr Method(Slot slot) const { return static_cast<ScriptingMethodPtr>(m_Slots[slot]); }

    void* m_Slots[SlotCount];
};
