/*
 * Registers EditorExtension as an abstract class, from the row passed in.
 */
#include "Runtime/BaseClasses/EditorExtension.h"

VZ_DEFINE_OBJECT_CLASS(EditorExtension)

void EditorExtension::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<EditorExtension>(row, true));
}
