#include "Runtime/BaseClasses/PreloadData.h"

VZ_DEFINE_OBJECT_CLASS(PreloadData)

void PreloadData::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<PreloadData>(row, false));
}
