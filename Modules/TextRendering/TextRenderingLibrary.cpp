/*
 * Binds the font class, the text rendering module and the script calls to their names in the
 * engine's tables, all through one function that has to run before the classes are registered.
 */
#include "Modules/TextRendering/TextRenderingLibrary.h"
#include <iterator>
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/Misc/ModuleRegistry.h"
#include "Runtime/Scripting/Bindings/InternalCallsTextRendering.gen.h"

namespace
{
const ClassBinding kTextRenderingClasses[] = {
    {"Font", &TextRendering::Font::RegisterClass},
};

// Holds only the function's address; binding does not run it.
const ModuleBinding kTextRenderingModules[] = {
    {"TextRendering", &RegisterModule_TextRendering},
};
}

void RegisterTextRenderingLibrary()
{
    AddClassBindings(kTextRenderingClasses, std::size(kTextRenderingClasses));
    AddModuleBindings(kTextRenderingModules, std::size(kTextRenderingModules));
    AddTextRenderingBindings();
}
