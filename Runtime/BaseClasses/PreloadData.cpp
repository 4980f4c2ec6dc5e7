#include "Runtime/BaseClasses/PreloadData.h"

VZ_DEFINE_OBJECT_CLASS(PreloadData)

void PreloadData::RegisterClass(const ClassRegistration& row)
{
    // Its list keeps nothing alive when unused assets are collected.
    static const TypeAttribute kAttributes[] = {{GetNoReferenceScanAttributeKind().GetAttributeType(), nullptr}};
    ClassTypeRegistration registration = MakeObjectClassRegistration<PreloadData>(row, false);
    registration.fields.attributes = kAttributes;
    registration.fields.attributeCount = 1;
    RegisterClassType(registration);
}
