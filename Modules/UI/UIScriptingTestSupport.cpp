// The scripting tests of the UI and of the libraries above it that use it: the UI classes, module
// and calls bind in the static initialisation pass, before the tests' environment registers the
// classes and starts the runtime.
#include "Modules/UI/UIModule.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_UILibrary([](void*) { RegisterUILibrary(); }, nullptr, 0);
}
