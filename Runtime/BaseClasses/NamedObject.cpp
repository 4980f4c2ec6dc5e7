/*
 * Stores an object's name, taking null as empty; the comparison before assigning also covers a
 * caller passing back the object's own GetName pointer.
 */
#include "Runtime/BaseClasses/NamedObject.h"
#include <cstring>

VZ_DEFINE_OBJECT_CLASS(NamedObject)

void NamedObject::SetName(const char* name)
{
    if (name == nullptr)
        name = "";
    const char* current = m_Name.c_str();
    if (current != nullptr && strcmp(current, name) == 0)
        return;
    m_Name.assign(name, GetMemoryLabel());
}

void NamedObject::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<NamedObject>(row, true));
}
