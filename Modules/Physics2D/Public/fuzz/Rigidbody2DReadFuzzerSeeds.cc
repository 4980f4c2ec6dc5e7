// Writes the seed corpus of the 2D rigid body reader's fuzz target: a kinematic, interpolating,
// continuous body with changed mass, drags, gravity scale and constraints, read in binary,
// tolerantly, and as data of versions 1 and 3 (before the constraints and the body types).
#include <vector>
#include "Modules/Physics2D/Public/Rigidbody2D.h"
#include "Runtime/Serialize/fuzz/StoredObjectFuzzSupport.h"
#include "Runtime/Testing/fuzz/FuzzSupport.h"

namespace
{
void RegisterClasses()
{
    Rigidbody2D::RegisterClass({"Physics2D", "Rigidbody2D", 50, ""});
}
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return 1;
    fuzz_support::StartObjectClasses(&RegisterClasses);
    fuzz_support::TemporaryObject<Rigidbody2D> rigidbody(VZ_NEW(Rigidbody2D, kMemTempAlloc)(kMemTempAlloc));
    rigidbody->Reset();
    rigidbody->m_BodyType = Rigidbody2D::kKinematic;
    rigidbody->m_Mass = 2.5f;
    rigidbody->m_LinearDrag = 0.3f;
    rigidbody->m_GravityScale = -2.0f;
    rigidbody->m_Interpolate = 1;
    rigidbody->m_SleepingMode = Rigidbody2D::kStartAsleep;
    rigidbody->m_CollisionDetection = 1;
    rigidbody->m_Constraints = Rigidbody2D::kFreezeRotation | Rigidbody2D::kFreezePositionY;
    rigidbody->m_UseFullKinematicContacts = true;
    const std::vector<uint8_t> stored = fuzz_support::WriteStored(*rigidbody);
    return fuzz_support::WriteSeedsOfEitherKind(argv[1], "body", stored, {1, 3}) ? 0 : 1;
}
