/*
 * Runs a script job's compiled function, or its managed method, on the calling thread. Execution
 * checks the arguments, enters a job scope to get a slot, patches each data block for that slot
 * and then makes the call. The scope also holds the jump buffer: the compiled call arms it and an
 * abort inside that call jumps back to it, so the scope must be entered first. The switch for
 * compiled jobs is one process-wide atomic.
 */
#include "Runtime/Jobs/JobReflectionData.h"
#include <atomic>
#include <csetjmp>
#include <cstring>
#include "Runtime/Allocator/ManagedTempMemScope.h"
#include "Runtime/Jobs/JobExecutionScope.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/Word.h"

namespace
{
std::atomic<bool> s_ZizuzJobsEnabled{true};

// The signatures differ only in the number of leading data pointers; a function called through the
// wrong one would get its arguments shifted.
typedef void (*ZizuzFunction1)(void*, void*, void*, void*, int32_t);
typedef void (*ZizuzFunction2)(void*, void*, void*, void*, void*, int32_t);
typedef void (*ZizuzFunction3)(void*, void*, void*, void*, void*, void*, int32_t);

void PrepareJobData(const JobReflectionItem& item, int32_t slotIndex)
{
    uint8_t* data = static_cast<uint8_t*>(item.jobData);
    // The job sees slot + 1, so slot 0 is written as 1 and 0 is never written.
    const int32_t threadIndex = slotIndex + 1;
    for (uint32_t offset : item.reflection->threadIndexOffsets)
        memcpy(data + offset, &threadIndex, sizeof(threadIndex));
    // A deferred reference (bit 0 set) points at the 12 bytes (pointer, 32-bit length) it stands for.
    for (uint32_t offset : item.reflection->deferredArrayOffsets)
    {
        uint64_t stored;
        memcpy(&stored, data + offset, sizeof(stored));
        // The 12 bytes overwrite the reference in place, so the field needs that much room. Bit 0
        // is only a mark and is cleared to get the address; an unmarked word is left alone.
        if (stored & 1)
            memcpy(data + offset, reinterpret_cast<const void*>(static_cast<uintptr_t>(stored & ~uint64_t(1))), 12);
    }
}

// Arms the jump buffer and calls; a long jump back from ZizuzAbort skips the rest of the call.
// Nothing with a destructor lives in this frame.
void CallCompiledFunction(void* function, void* const* data, int32_t count, void* argument0, void* argument1)
{
    jmp_buf* jumpBuffer = JobExecutionScope::GetCurrentJumpBuffer();
    // The direct call returns 0 and goes on; a jump from ZizuzAbort comes back here with 1. The
    // buffer is valid only while this frame is live, so setjmp has to stay in the function that
    // makes the call.
    if (setjmp(*jumpBuffer) != 0)
        return;
    switch (count)
    {
        case 1: reinterpret_cast<ZizuzFunction1>(function)(data[0], argument0, argument1, nullptr, -1); break;
        case 2: reinterpret_cast<ZizuzFunction2>(function)(data[0], data[1], argument0, argument1, nullptr, -1); break;
        default: reinterpret_cast<ZizuzFunction3>(function)(data[0], data[1], data[2], argument0, argument1, nullptr, -1); break;
    }
}
}

void SetZizuzCompiledJobsEnabled(bool enabled)
{
    s_ZizuzJobsEnabled.store(enabled, std::memory_order_relaxed);
}

bool AreZizuzCompiledJobsEnabled()
{
    return s_ZizuzJobsEnabled.load(std::memory_order_relaxed);
}

bool JobReflectionData::ExecuteManaged(void* const*, int32_t, void*, void*) const
{
    ErrorString("A script job without a compiled function has no managed execute method to run");
    return false;
}

bool ExecuteJobReflectionData(const JobReflectionItem* items, int32_t itemCount, int32_t jobKind, void* argument0, void* argument1)
{
    VZ_CHECK_RETURN(itemCount >= 1 && itemCount <= 3, false, "A script job takes 1 to 3 job data items, not %d", itemCount);
    VZ_CHECK_RETURN(jobKind >= 0 && jobKind < JobReflectionData::kMaxJobKinds, false, "Invalid script job kind %d", jobKind);
    const JobReflectionData& reflection = *items[0].reflection;
    // The switch is read once, so the scope kind and the choice of call below cannot disagree.
    void* function = AreZizuzCompiledJobsEnabled() ? reflection.zizuzFunctions[jobKind] : nullptr;

    JobExecutionScope scope(function != nullptr ? JobExecutionScope::kKindZizuz : JobExecutionScope::kKindManaged);
    const int32_t slot = JobExecutionScope::GetCurrentSlotIndex();
    if (slot < 0)
        return false;
    void* data[3] = {};
    for (int32_t i = 0; i < itemCount; ++i)
    {
        PrepareJobData(items[i], slot);
        data[i] = items[i].jobData;
    }
    if (function == nullptr)
        return reflection.ExecuteManaged(data, itemCount, argument0, argument1);
    {
        // Temporary memory the compiled code leaves behind, also when it aborts, is freed here.
        ManagedTempMemScope temporaryMemory;
        CallCompiledFunction(function, data, itemCount, argument0, argument1);
    }
    // Also reached after an abort: true means that the compiled function was started, not that it
    // finished.
    return true;
}

void ZizuzAbort(const char* exceptionTypeName, const char* message)
{
    {
        // This block ends before the jump, because longjmp would skip the string's destructor.
        const core::string text = Format(
            "%s: %s\nThis Exception was thrown from a job compiled with Zizuz, which has limited exception support. Turn off Zizuz (Jobs -> Enable "
            "Zizuz Compiler) to inspect full exceptions & stacktraces.",
            exceptionTypeName,
            message);
        LogEntryData entry;
        entry.message = text.c_str();
        entry.strippedStacktrace = "";
        entry.stacktrace = "";
        entry.file = "";
        entry.line = -1;
        entry.column = -1;
        entry.mode = kScriptingException | kDontExtractStacktrace | kStacktraceIsPostprocessed;
        LogEntry(entry);
    }
    // Both bits are required: in a plain or managed scope no compiled call has armed the buffer
    // for this job, so there is nowhere to jump and the function returns to its caller.
    if ((JobExecutionScope::GetCurrentScopeWord() & (JobExecutionScope::kInsideScope | JobExecutionScope::kKindZizuz)) ==
        (JobExecutionScope::kInsideScope | JobExecutionScope::kKindZizuz))
        longjmp(*JobExecutionScope::GetCurrentJumpBuffer(), 1);
}
