#pragma once
// Executing script jobs. The reflection data of a script job type is made by the script bindings;
// this side runs, inside a job execution scope, its function compiled ahead of time by the Zizuz
// compiler for the job kind, or else its managed execute method, after filling the job data's
// thread-index fields and resolving its deferred array references. When compiled code aborts it
// unwinds to the scope.
//
// The managed method is reached through ExecuteManaged, which the scripting library's reflection
// data implements: this library knows no managed runtime.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

struct JobReflectionData
{
    // The entries a job type may have by kind; audio graph jobs use 0 to 2, output jobs 3 and 4.
    static constexpr int32_t kMaxJobKinds = 5;

    virtual ~JobReflectionData() = default;
    // Invokes the managed execute method with the prepared job data pointers, the two pointer
    // arguments, a null structure and -1. False, after an error report, when it could not run or
    // threw. Without a managed side (this base) there is nothing to invoke: an error.
    virtual bool ExecuteManaged(void* const* jobData, int32_t itemCount, void* argument0, void* argument1) const;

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

// Runs the first item's reflection data for jobKind with 1 to 3 items, then the two pointer
// arguments, a null pointer and -1: its compiled function when compiled jobs are enabled and it
// has one for the kind, else its managed execute method. False, after an error report, when the
// arguments are invalid or the managed method could not run.
bool ExecuteJobReflectionData(const JobReflectionItem* items, int32_t itemCount, int32_t jobKind, void* argument0, void* argument1);

// Called by compiled code on an exception it cannot propagate: logs it, then unwinds to the
// calling thread's compiled-job scope. Outside such a scope it only logs.
void ZizuzAbort(const char* exceptionTypeName, const char* message);
