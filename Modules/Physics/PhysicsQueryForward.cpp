#include "Modules/Physics/PhysicsQueryForward.h"

namespace
{
PhysicsQueryForward s_Forward;
}

void SetPhysicsQueryForward(const PhysicsQueryForward* functions)
{
    s_Forward = functions != nullptr ? *functions : PhysicsQueryForward();
}

const PhysicsQueryForward& GetPhysicsQueryForward()
{
    return s_Forward;
}
