#pragma once
// The managed runtime of the physics tests, started once per process (the runtime starts only
// once) with the core and physics modules and the tests' script callers, and shut down after the
// last test.
#include <initializer_list>
#include <string>
#include "Runtime/BaseClasses/ScriptingTypes.h"

namespace physics_test
{
void EnsureManagedRuntime();
// Calls the static method of ScriptingTests.PhysicsBindingChecks with the objects (floats after
// them); its text answer, "<exception>" when it raised (a test failure) or "<null>".
std::string CallChecks(const char* method, std::initializer_list<ScriptingObjectPtr> objects, std::initializer_list<float> numbers = {});
} // namespace physics_test
