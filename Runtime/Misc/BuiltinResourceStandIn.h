#pragma once
// A stand-in for an engine class a test executable or benchmark does not have yet: an object
// without fields under the real class's name and ID, registered once from the static
// initialisation pass (or before the classes are numbered).
#include "Runtime/BaseClasses/ObjectDefines.h"

template<ClassID kClassID, typename Base>
class BuiltinResourceStandIn : public Base
{
    VZ_DECLARE_OBJECT_CLASS(BuiltinResourceStandIn, Base)

    explicit BuiltinResourceStandIn(MemLabelId label)
        : Base(label)
    {
    }
};

template<ClassID kClassID, typename Base>
ClassType BuiltinResourceStandIn<kClassID, Base>::s_ClassType;

template<ClassID kClassID, typename Base>
void BuiltinResourceStandIn<kClassID, Base>::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<BuiltinResourceStandIn>(row, false));
}
