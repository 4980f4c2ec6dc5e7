// The scripting tests of the graphics libraries and the libraries above them: the graphics
// libraries' internal calls handed over before the tests' environment starts the runtime.
#include "Runtime/Camera/RenderingLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_GraphicsInternalCalls([](void*) { AddAllGraphicsInternalCallBindings(); }, nullptr, 0);
}
