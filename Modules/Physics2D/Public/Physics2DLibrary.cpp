#include "Modules/Physics2D/Public/Physics2DLibrary.h"
#include <iterator>
#include "Modules/Physics2D/Public/Physics2DSettings.h"
#include "Runtime/BaseClasses/ClassRegistration.h"

namespace
{
const ClassBinding kPhysics2DClasses[] = {
    {"Physics2DSettings", &Physics2DSettings::RegisterClass},
};
}

void RegisterPhysics2DLibrary()
{
    AddClassBindings(kPhysics2DClasses, std::size(kPhysics2DClasses));
}
