// The scripting tests of text rendering and of the libraries above it that lay out text: the text
// classes, module and calls bind in the static initialisation pass, before the tests' environment
// registers the classes and starts the runtime.
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include "Runtime/Utilities/StaticInitCleanupRegistration.h"

namespace
{
StaticInitCleanupRegistration s_TextRenderingLibrary([](void*) { RegisterTextRenderingLibrary(); }, nullptr, 0);
}
