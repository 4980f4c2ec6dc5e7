#pragma once
// Whether the process ends once a managed method called through a scripting invocation has thrown.
// The platform layer above installs the answer; without one the process goes on and the
// invocation returns no result.

typedef bool (*ManagedExceptionEndsProcessQuery)();

// Installs the query (null removes it).
void SetManagedExceptionPolicy(ManagedExceptionEndsProcessQuery query);
ManagedExceptionEndsProcessQuery GetManagedExceptionPolicy();

// Asked by the invocation after a managed call has thrown and the exception has been reported:
// the installed query's answer, false without one.
bool ManagedExceptionEndsProcess();
