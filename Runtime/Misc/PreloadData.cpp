/*
 * Defines the PreloadData object class and registers it for a given module.
 */
#include "Runtime/Misc/PreloadData.h"

VZ_DEFINE_OBJECT_CLASS(PreloadData)

void PreloadData::RegisterClass(const char* module)
{
    RegisterClassType(MakeObjectClassRegistration<PreloadData>(150, "PreloadData", module, false));
}
