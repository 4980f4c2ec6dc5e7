#include "Modules/TextRendering/TextRenderingLibrary.h"
#include <iterator>
#include "Modules/TextRendering/Public/Font.h"
#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
const ClassBinding kTextRenderingClasses[] = {
    {"Font", &TextRendering::Font::RegisterClass},
};
}

void RegisterTextRenderingLibrary()
{
    AddClassBindings(kTextRenderingClasses, std::size(kTextRenderingClasses));
}
