/*
 * Keeps a joint entered with at most one scene at a time, and remembers that scene so that a later
 * change or the destructor can take the joint out again.
 */
#include "Modules/Physics2D/Public/Joint2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ObjectDefines.h"

VZ_DEFINE_OBJECT_CLASS(Joint2D)

void Joint2D::RegisterClass(const ClassRegistration& row)
{
    RegisterClassType(MakeObjectClassRegistration<Joint2D>(row, true));
}

Joint2D::~Joint2D()
{
    SetBreakable(nullptr);
}

void Joint2D::SetBreakable(PhysicsScene2D* scene)
{
    // The old scene is left first, even when it is the new one too.
    if (m_BreakScene != nullptr)
        m_BreakScene->RemoveBreakableJoint(*this);
    m_BreakScene = scene;
    if (scene != nullptr)
        scene->AddBreakableJoint(*this);
}
