#pragma once
// Executing script jobs compiled ahead of time by the Zizuz compiler. The reflection data of a
// script job type is made by the script bindings; this side runs its compiled function for a
// job kind inside a job execution scope, fills the job data's thread-index fields, resolves its
// deferred array references, and unwinds to the scope when the compiled code aborts.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct JobReflectionData
{
    static constexpr int32_t kMaxJobKinds = 4;

    // The compiled function per job kind, or null.
    void* zizuzFunctions[kMaxJobKinds] = {};
    // Byte offsets into the job data of int32 thread-index fields.
    dynamic_array<uint32_t> threadIndexOffsets;
    // Byte offsets into the job data of deferred array references (64-bit words).
    dynamic_array<uint32_t> deferredArrayOffsets;
};

// One job data block and its reflection data.
struct JobReflectionItem
{
    void* jobData;
    const JobReflectionData* reflection;
};

void SetZizuzCompiledJobsEnabled(bool enabled);
bool AreZizuzCompiledJobsEnabled();

// Runs the compiled function of the first item's reflection data for jobKind with 1 to 3
// items, then the two pointer arguments, a null pointer and -1. False, with nothing run, when
// there is no compiled function to run (compiled jobs disabled, or none for the kind).
bool ExecuteJobReflectionData(const JobReflectionItem* items, int32_t itemCount, int32_t jobKind, void* argument0, void* argument1);

// Called by compiled code on an exception it cannot propagate: logs it, then unwinds to the
// calling thread's compiled-job scope. Outside such a scope it only logs.
void ZizuzAbort(const char* exceptionTypeName, const char* message);
