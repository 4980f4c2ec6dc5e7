#include "Runtime/BaseClasses/EditorExtension.h"

VZ_DEFINE_OBJECT_CLASS(EditorExtension)

void EditorExtension::RegisterClass(const char* module)
{
    RegisterClassType(MakeObjectClassRegistration<EditorExtension>(18, "EditorExtension", module, true));
}
